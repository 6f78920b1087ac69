// Arbitrary bytes as a sound bank file. The reader must end with a verdict
// without reading outside the input; every sample it accepts lies within the
// file and reads through a sample source to its last frame.

#include "platform/audio/SampleSource.h"
#include "platform/audio/SoundFileFormat.h"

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
        std::unique_ptr<audio::ISampleSource> source = audio::CreateSampleSource(sample);
        if (!source)
            continue;
        std::vector<float> frames(size_t(record.channels) * 64);
        for (uint32_t at = 0; at < record.frames; at += 64)
            if (source->ReadFrames(at, 64, frames.data()) == 0)
                std::abort();
    }
    return 0;
}
