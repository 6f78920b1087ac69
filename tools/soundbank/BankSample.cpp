/*
 * Makes the stored bytes of one bank sample from either a generator or a sample file. Both sources
 * first become interleaved float frames, which supply the channels, rate and frame count and are
 * then converted to the format asked for. The exception is an Ogg file stored as Vorbis: it is
 * decoded only to prove that it is whole and to learn its shape, and its own bytes go into the
 * bank. Each step reports through one reason text and ends the work at the first failure, so the
 * output counts only when the result is true.
 */
#include "tools/soundbank/BankSample.h"

#include "platform/audio/VorbisSample.h"
#include "tools/soundbank/SampleGenerators.h"
#include "tools/soundbank/VorbisEncoder.h"
#include "tools/soundbank/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace soundbank
{
namespace
{
    constexpr uint32_t kDefaultRate = 48000;

    // The same name always gives the same stream serial, so the same
    // description makes the same bytes.
    uint32_t SerialOf(const std::string& name)
    {
        // The unsigned product wraps modulo 2^32, which is well defined, so the result does not
        // depend on the platform.
        uint32_t hash = 2166136261u;
        for (unsigned char c : name)
            hash = (hash ^ c) * 16777619u;
        return hash;
    }

    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return !file.bad();
    }

    // Every frame of an Ogg Vorbis file through the layer's own decoder.
    bool DecodeOgg(const std::vector<uint8_t>& bytes, SampleFrames& out, std::string& reason)
    {
        audio::VorbisShape shape;
        if (!audio::InspectVorbisStream(bytes.data(), bytes.size(), shape, reason))
            return false;
        // The product is taken in 64 bits and checked before the output is allocated, so a large
        // frame count can neither wrap nor ask for huge memory.
        if (uint64_t(shape.frames) * shape.channels > kMaxSampleValues)
            return reason = "more sample data than the tool takes", false;
        auto data = std::make_shared<audio::SampleData>(std::pmr::get_default_resource());
        data->format = audio::SOUND_FORMAT_VORBIS;
        data->channels = shape.channels;
        data->rate = shape.rate;
        data->frames = shape.frames;
        // This is a copy: the caller still needs the original bytes if the file goes into the bank
        // unchanged.
        data->bytes.assign(bytes.begin(), bytes.end());
        std::unique_ptr<audio::ISampleSource> source = audio::CreateSampleSource(data);
        if (!source)
            return reason = "Vorbis headers that do not open", false;
        out.channels = shape.channels;
        out.rate = shape.rate;
        out.values.assign(size_t(shape.frames) * shape.channels, 0.0f);
        constexpr uint32_t kChunk = 65536;
        for (uint32_t at = 0; at < shape.frames;)
        {
            // A stream of 150000 frames is read as 65536, 65536 and 18928. A short read counts as
            // a damaged stream, which also keeps the loop from standing still when nothing comes
            // back.
            const uint32_t want = std::min(kChunk, shape.frames - at);
            const uint32_t got = source->ReadFrames(at, want, out.values.data() + size_t(at) * shape.channels);
            if (got != want)
                return reason = "an Ogg Vorbis stream that does not decode whole", false;
            at += got;
        }
        return true;
    }

    bool ReadSampleFile(const DescribedSample& sample, const std::string& folder, SampleFrames& frames,
                        std::vector<uint8_t>& bytes, bool& ogg, std::string& reason)
    {
        const std::string path = folder + sample.file;
        if (!ReadFile(path, bytes))
            return reason = "the sample file \"" + sample.file + "\" cannot be read", false;
        // The first four bytes decide the type, not the file's extension. The size is tested first
        // so that a shorter file is not read past its end.
        ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
        const bool wav = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
        if (!ogg && !wav)
            return reason = "the sample file \"" + sample.file + "\" is neither WAV nor Ogg Vorbis", false;
        std::string why;
        if (ogg ? !DecodeOgg(bytes, frames, why) : !ReadWav(bytes.data(), bytes.size(), frames, why))
            return reason = "the sample file \"" + sample.file + "\": " + why, false;
        return true;
    }
}

std::vector<int16_t> ToPcm16(const std::vector<float>& values)
{
    std::vector<int16_t> pcm(values.size());
    // Full scale is not symmetric: 0.5 gives 16384 and -1.0 gives -32768, but 1.0 would give 32768
    // and is clamped to 32767. Clamping comes before the narrowing cast, so loud input saturates
    // instead of wrapping.
    for (size_t i = 0; i < values.size(); ++i)
        pcm[i] = int16_t(std::clamp(std::lround(double(values[i]) * 32768.0), -32768L, 32767L));
    return pcm;
}

bool MakeBankSample(const DescribedSample& sample, const std::string& folder, BankSample& out, std::string& reason)
{
    SampleFrames frames;
    std::vector<uint8_t> fileBytes;
    bool ogg = false;
    // A generator takes precedence over a file name.
    if (sample.generator)
    {
        const uint32_t rate = sample.rate ? sample.rate : kDefaultRate;
        // Tones take their channel count from their frequencies, so a different count in the
        // description is refused rather than ignored. A count of 0 means none was given.
        if (sample.generator->kind == GeneratorKind::Tones && sample.channels &&
            sample.channels != sample.generator->frequencies.size())
            return reason = "tones make one channel per frequency: " + std::to_string(sample.channels) +
                            " channels asked for " + std::to_string(sample.generator->frequencies.size()) +
                            " frequencies",
                   false;
        if (!GenerateSamples(*sample.generator, sample.channels ? sample.channels : 1, rate, frames, reason))
            return false;
    }
    else if (!sample.file.empty())
    {
        if (sample.channels || sample.rate)
            return reason = "channels and rate are given to generated samples only (a file has its own)", false;
        if (!ReadSampleFile(sample, folder, frames, fileBytes, ogg, reason))
            return false;
    }
    else
        return reason = "a sample without a source (file or generate)", false;

    // A named format wins. Without one, an Ogg file stays Vorbis and everything else becomes
    // PCM16.
    out.format = sample.format ? *sample.format : ogg ? audio::SOUND_FORMAT_VORBIS : audio::SOUND_FORMAT_PCM16;
    out.channels = frames.channels;
    out.rate = frames.rate;
    out.frames = frames.Frames();
    if (ogg && out.format == audio::SOUND_FORMAT_VORBIS)
    {
        if (sample.quality)
            return reason = "an Ogg Vorbis file is kept as it is: no quality applies", false;
        out.bytes = std::move(fileBytes);
        return true;
    }
    switch (out.format)
    {
    case audio::SOUND_FORMAT_PCM16:
    {
        const std::vector<int16_t> pcm = ToPcm16(frames.values);
        out.bytes.resize(pcm.size() * 2);
        std::memcpy(out.bytes.data(), pcm.data(), out.bytes.size());
        break;
    }
    case audio::SOUND_FORMAT_PCMFLOAT:
        out.bytes.resize(frames.values.size() * 4);
        std::memcpy(out.bytes.data(), frames.values.data(), out.bytes.size());
        break;
    case audio::SOUND_FORMAT_VORBIS:
        if (!EncodeVorbis(frames, sample.quality ? *sample.quality : kDefaultVorbisQuality, SerialOf(sample.name),
                          out.bytes, reason))
            return false;
        break;
    default:
        return reason = "a sample format the tool does not write", false;
    }
    // Checked after the conversion, so this refusal can come with the output already filled.
    if (sample.quality && out.format != audio::SOUND_FORMAT_VORBIS)
        return reason = "a quality for a sample that is not Vorbis", false;
    return true;
}

} // namespace soundbank
