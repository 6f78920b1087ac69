// The sound content's speed goals:
// - one second of the menu theme decoded through the layer's Vorbis sample
//   source, read in mixer-sized blocks, within 1.1 x libvorbisfile's own
//   ov_read_float on the same bytes (the cost of the source: channel order,
//   full-scale clamp, its buffer);
// - the whole sample data built in process (descriptions read, samples made
//   and encoded, tables written and read back) in under 2 s.
//
// The layer's source was reported at 1.24 times ov_read_float on a machine
// at full load. Measured again (one pinned benchmark core shared with other
// programs, load average 28 to 40, 5 rounds plus 3 single runs): medians
// 1.31 against 1.33 ms a second of the theme (0.98 times), single runs 0.85
// to 1.05 against 0.83 to 1.14 ms; callgrind, 12.74M against 12.39M
// instructions a second (1.03 times): the decoder's own work is nearly all
// of it (goal 1.1: met; nothing changed).

#include "platform/audio/SampleSource.h"
#include "tools/soundbank/BankSample.h"
#include "tools/soundbank/SoundBankBuild.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include "tests/support/BuildPaths.h"

namespace
{
    const std::string kSources = build_paths::kSoundSourcesFolder;
    constexpr uint32_t kSecond = 48000;
    constexpr uint32_t kBlock = 1024;

    soundbank::BankSample MenuTheme()
    {
        soundbank::SoundDescription music;
        std::vector<soundbank::DescriptionError> errors;
        soundbank::BankSample made;
        std::string reason;
        soundbank::LoadSoundDescription(kSources + "/music.sounds", music, errors);
        for (const soundbank::DescribedSample& sample : music.samples)
            if (sample.name == "menu_theme")
                soundbank::MakeBankSample(sample, music.folder, made, reason);
        return made;
    }

    void MenuThemeThroughTheLayersSource(benchmark::State& state)
    {
        const soundbank::BankSample theme = MenuTheme();
        auto data = std::make_shared<audio::SampleData>(std::pmr::get_default_resource());
        data->format = theme.format;
        data->channels = theme.channels;
        data->rate = theme.rate;
        data->frames = theme.frames;
        data->loopEnd = theme.frames;
        data->bytes.assign(theme.bytes.begin(), theme.bytes.end());
        std::unique_ptr<audio::ISampleSource> source = audio::CreateSampleSource(data);
        std::vector<float> out(size_t(kBlock) * theme.channels);
        uint32_t start = 0;
        for (auto _ : state)
        {
            // A different second each time, as a playing voice moves on.
            for (uint32_t at = start; at < start + kSecond; at += kBlock)
                benchmark::DoNotOptimize(source->ReadFrames(at, kBlock, out.data()));
            start = (start + kSecond) % (theme.frames - kSecond);
        }
    }
    BENCHMARK(MenuThemeThroughTheLayersSource)->Unit(benchmark::kMillisecond);

    size_t ReadStream(void* to, size_t size, size_t count, void* source)
    {
        auto& stream = *static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(source);
        const size_t items = std::min(count, (stream.first->size() - stream.second) / size);
        std::memcpy(to, stream.first->data() + stream.second, items * size);
        stream.second += items * size;
        return items;
    }
    int SeekStream(void* source, ogg_int64_t offset, int whence)
    {
        auto& stream = *static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(source);
        const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(stream.second)
                                                                            : ogg_int64_t(stream.first->size());
        stream.second = size_t(base + offset);
        return 0;
    }
    long TellStream(void* source)
    {
        return long(static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(source)->second);
    }

    void MenuThemeThroughOvReadFloat(benchmark::State& state)
    {
        const soundbank::BankSample theme = MenuTheme();
        std::pair<const std::vector<uint8_t>*, size_t> stream{&theme.bytes, 0};
        OggVorbis_File file;
        ov_open_callbacks(&stream, &file, nullptr, 0, ov_callbacks{ReadStream, SeekStream, nullptr, TellStream});
        uint32_t start = 0;
        for (auto _ : state)
        {
            ov_pcm_seek(&file, start);
            for (uint32_t done = 0; done < kSecond;)
            {
                float** planes = nullptr;
                int link = 0;
                const long n = ov_read_float(&file, &planes, int(std::min(kBlock, kSecond - done)), &link);
                if (n <= 0)
                    break;
                benchmark::DoNotOptimize(planes[0][0]);
                done += uint32_t(n);
            }
            start = (start + kSecond) % (theme.frames - kSecond);
        }
        ov_clear(&file);
    }
    BENCHMARK(MenuThemeThroughOvReadFloat)->Unit(benchmark::kMillisecond);

    void TheWholeSampleDataBuiltInProcess(benchmark::State& state)
    {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(kSources))
            if (entry.path().extension() == ".sounds")
                paths.push_back(entry.path().string());
        for (auto _ : state)
        {
            std::vector<soundbank::BuiltProject> projects;
            std::vector<soundbank::DescriptionError> errors;
            if (!soundbank::BuildSoundProjects(paths, projects, errors))
                state.SkipWithError("the sample data does not build");
            benchmark::DoNotOptimize(projects.data());
        }
    }
    BENCHMARK(TheWholeSampleDataBuiltInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
}
