// Arbitrary bytes as a sound bank file. The reader must end with a verdict
// without reading outside the input; every sample it accepts lies within the
// file and reads through a sample source to its last frame. Vorbis data goes
// through the check the layer runs as it loads, and what passes is decoded
// from the start and at other places (a stream may still break inside, and
// then reads short: silence).

#include "platform/audio/SampleSource.h"
#include "platform/audio/SoundFileFormat.h"
#include "platform/audio/VorbisSample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audio::SoundBankData bank;
    audio::MemorySoundFileInput input(data, size);
    std::string reason;
    if (!audio::ReadSoundBank(input, size, bank, reason))
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    for (const audio::SampleRecord& record : bank.samples)
    {
        if (uint64_t(record.offset) + record.size > size)
            std::abort();
        auto sample = std::make_shared<audio::SampleData>(std::pmr::get_default_resource());
        sample->format = audio::SOUND_FORMAT(record.format);
        sample->channels = record.channels;
        sample->rate = record.rate;
        sample->frames = record.frames;
        sample->bytes.assign(data + record.offset, data + record.offset + record.size);
        const bool vorbis = record.format == audio::SOUND_FORMAT_VORBIS;
        if (vorbis &&
            !audio::CheckVorbisSample(sample->bytes.data(), sample->bytes.size(),
                                      audio::VorbisShape{record.channels, record.rate, record.frames}, reason))
        {
            if (reason.empty())
                std::abort();
            continue;
        }
        std::unique_ptr<audio::ISampleSource> source = audio::CreateSampleSource(sample);
        if (!source)
        {
            // Data that passed the load check always opens.
            if (vorbis)
                std::abort();
            continue;
        }
        std::vector<float> frames(size_t(record.channels) * 64);
        // A stream's last page may claim more frames than it holds: reads
        // stop at the first short one.
        const uint32_t last = vorbis ? std::min<uint32_t>(record.frames, 1u << 20) : record.frames;
        for (uint32_t at = 0; at < last; at += 64)
        {
            const uint32_t got = source->ReadFrames(at, 64, frames.data());
            if (got == 0 && !vorbis)
                std::abort();
            if (got < 64 && vorbis)
                break;
        }
        if (vorbis)
            for (uint32_t at : {record.frames / 2, record.frames / 3, 0u, record.frames - 1})
                source->ReadFrames(at, 64, frames.data());
    }
    return 0;
}
