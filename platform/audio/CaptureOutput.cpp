/*
 * Gathers the mixed blocks in one growing buffer and can store them as a 32-bit float WAV file.
 * Open has to succeed first, since it sets the channel count by which Write sizes each block and
 * the rate that the header states. WriteWav builds the header in memory, then writes it and the
 * samples to disk; the buffer stays as it was.
 */
#include "platform/audio/CaptureOutput.h"

#include <cstdio>
#include <cstring>

namespace audio
{
namespace
{
    void Put16(std::vector<uint8_t>& out, uint32_t value)
    {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    }
    void Put32(std::vector<uint8_t>& out, uint32_t value)
    {
        Put16(out, value & 0xFFFF);
        Put16(out, value >> 16);
    }
    void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

    // The speakers of our layouts as WAV channel-mask bits, in output order.
    uint32_t ChannelMask(int channels)
    {
        constexpr uint32_t FL = 0x1, FR = 0x2, C = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, SL = 0x200, SR = 0x400;
        switch (channels)
        {
        case 1:
            return C;
        case 2:
            return FL | FR;
        case 4:
            return FL | FR | BL | BR;
        case 6:
            return FL | FR | C | LFE | BL | BR;
        case 8:
            return FL | FR | C | LFE | BL | BR | SL | SR;
        }
        // No speakers assigned, for a channel count without a layout here.
        return 0;
    }
}

RESULT CaptureOutput::Open(int id, SPEAKERMODE mode, int sampleRate, uint32_t blockFrames, IMixSource* source)
{
    RESULT result = NullOutput::Open(id, mode, sampleRate, blockFrames, source);
    // A refused open keeps the earlier samples with the format they were mixed in.
    if (result == OK)
    {
        m_channels = SpeakerModeChannels(mode);
        m_rate = sampleRate;
        m_samples.clear();
    }
    return result;
}

void CaptureOutput::Write(const float* samples, uint32_t frames)
{
    m_samples.insert(m_samples.end(), samples, samples + size_t(frames) * size_t(m_channels));
}

bool CaptureOutput::WriteWav(const std::string& path) const
{
    // The limit leaves room for the header's bytes, so the 32-bit RIFF size below can't wrap.
    if (m_channels <= 0 || m_samples.size() * 4 > 0xFFFFFF00u)
        return false;
    const bool extensible = m_channels > 2;
    const uint32_t dataBytes = uint32_t(m_samples.size() * 4);
    std::vector<uint8_t> header;
    PutTag(header, "RIFF");
    // Counts what follows this field: "WAVE", the fmt chunk, the data chunk's head and the
    // samples. One stereo frame gives 4 + 24 + 8 + 8 = 44.
    Put32(header, 4 + (8 + (extensible ? 40 : 16)) + 8 + dataBytes);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put32(header, extensible ? 40 : 16);
    Put16(header, extensible ? 0xFFFE : 3); // IEEE float
    Put16(header, uint32_t(m_channels));
    Put32(header, uint32_t(m_rate));
    Put32(header, uint32_t(m_rate * m_channels * 4));
    Put16(header, uint32_t(m_channels * 4));
    Put16(header, 32);
    if (extensible)
    {
        // Bytes of extension after this field: 2 for the valid bits, 4 for the mask and 16 for the
        // subformat. With the 16 common bytes and this field itself that makes the 40 stated
        // above.
        Put16(header, 22);
        Put16(header, 32);
        Put32(header, ChannelMask(m_channels));
        // The IEEE float subformat.
        const uint8_t subformat[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        header.insert(header.end(), subformat, subformat + 16);
    }
    PutTag(header, "data");
    Put32(header, dataBytes);

    // Written beside the target and renamed into place, so a failure never
    // leaves half a file under the name.
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    // Floats as they are in memory: the machines we build for are
    // little-endian, as WAV is.
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                   std::fwrite(m_samples.data(), 4, m_samples.size(), file) == m_samples.size();
    // fclose comes first in the test so that the file is closed even after a failed write; its own
    // failure counts too, as buffered data may reach the disk only here.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0)
    {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

} // namespace audio
