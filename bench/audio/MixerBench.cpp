// The mixer's speed goals (one core):
// - 64 3D voices with the reverb on: one second mixed in at most 5% of a
//   second ("share_of_real_time" at most 0.05);
// - 64 2D stereo voices at the output rate: within 2 x a plain multiply-add
//   loop over the same samples (compare MixStereoVoices with
//   PlainMultiplyAdd).
//
// Measured (2 pinned cores of a busy shared machine, medians of 5, the old
// and new programs run by turns): MixStereoVoices 9.05 and 14.0 ms against
// 5.86 and 5.36 ms, 1.5 to 2.6 x. Over half of the mix was the voices'
// reverb send (the baseline has none): a loop over any channel count with a
// per-frame ramp, which did not vectorise. A steady send of a mono or
// stereo voice now runs in its own loop with the same sums and products:
// 7.62 and 7.50 ms against 5.49 and 5.72 ms, 1.3 to 1.4 x.
//
// On a quiet machine (2 pinned cores, nothing else running, medians of 7, two
// runs): MixStereoVoices 7.60 and 9.03 ms against PlainMultiplyAdd 5.98 and
// 5.57 ms, 1.27 and 1.62 x (goal 2: met); the 64 3D voices with reverb
// share_of_real_time 0.042 and 0.047 (goal 0.05: met).
//
// Reported at 0.056 on a machine at full load. Measured again on one pinned
// benchmark core shared with other programs (load average 28 to 40 on 15
// cores, 5 rounds plus 3 single runs): share_of_real_time 0.021 to 0.032,
// median 0.030, best 0.026 (goal 0.05: met with room; nothing changed).

#include "support/audio/AudioTestSystem.h"
#include "support/audio/SignalAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace audio;

namespace
{
    constexpr int kVoices = 64;
    constexpr int kRate = 48000;

    AudioTestSetup CaptureSetup()
    {
        AudioTestSetup setup;
        setup.capture = true;
        return setup;
    }

    std::vector<float> StereoFrames(int voice, int frames)
    {
        return signal_analysis::Tones({200.0 + voice * 7.0, 300.0 + voice * 11.0}, {0.01, 0.01}, kRate, size_t(frames));
    }

    void Mix3DVoicesWithReverb(benchmark::State& state)
    {
        AudioTestSystem audio(CaptureSetup());
        SoundProjectBuilder builder("bench3d");
        for (int v = 0; v < kVoices; ++v)
        {
            std::string name = "v" + std::to_string(v);
            uint32_t sample = builder.SampleOf(name, SOUND_FORMAT_PCM16, 2, 44100,
                                               signal_analysis::Tones({150.0 + v, 400.0 + v}, {0.01, 0.01}, 44100, 44100));
            uint32_t event = builder.Event("sfx/" + name, {sample});
            builder.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
            builder.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 100.0f);
        }
        audio.Load(builder);
        REVERB_PROPERTIES hall = REVERB_PRESET_OFF;
        hall.Room = -1000;
        hall.DecayTime = 2.0f;
        hall.Reverb = 0;
        hall.Reflections = -1200;
        hall.Diffusion = 100.0f;
        hall.Density = 100.0f;
        audio.Events().setReverbProperties(&hall);
        for (int v = 0; v < kVoices; ++v)
        {
            Event event;
            audio.Events().getEvent(("bench3d/sfx/v" + std::to_string(v)).c_str(), EVENT_DEFAULT, &event);
            float angle = float(v) * 0.3f;
            VECTOR position{10.0f * std::sin(angle), 0.0f, 10.0f * std::cos(angle)};
            audio.Events().set3DAttributes(event, &position, nullptr, nullptr);
            audio.Events().set3DOcclusion(event, float(v % 4) * 0.2f, 0.0f);
            audio.Events().start(event);
        }
        audio.Step(0.1);
        for (auto _ : state)
        {
            audio.Capture()->Clear();
            audio.Step(1.0);
        }
        state.counters["share_of_real_time"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["voices_mixed"] = audio.Events().getReport().voicesMixed;
    }
    BENCHMARK(Mix3DVoicesWithReverb)->Unit(benchmark::kMillisecond);

    void MixStereoVoices(benchmark::State& state)
    {
        AudioTestSystem audio(CaptureSetup());
        SoundProjectBuilder builder("bench2d");
        for (int v = 0; v < kVoices; ++v)
            builder.Event("sfx/v" + std::to_string(v),
                          {builder.SampleOf("v" + std::to_string(v), SOUND_FORMAT_PCMFLOAT, 2, kRate, StereoFrames(v, kRate))});
        audio.Load(builder);
        for (int v = 0; v < kVoices; ++v)
            audio.Play(("bench2d/sfx/v" + std::to_string(v)).c_str());
        audio.Step(0.1);
        for (auto _ : state)
        {
            audio.Capture()->Clear();
            audio.Step(1.0);
        }
        state.SetItemsProcessed(state.iterations() * kVoices * kRate);
    }
    BENCHMARK(MixStereoVoices)->Unit(benchmark::kMillisecond);

    // The baseline: the same samples times a gain added into a block, block
    // after block, for one second.
    void PlainMultiplyAdd(benchmark::State& state)
    {
        std::vector<std::vector<float>> samples;
        for (int v = 0; v < kVoices; ++v)
            samples.push_back(StereoFrames(v, kRate));
        std::vector<float> block(2048);
        std::vector<float> out(size_t(kRate) * 2);
        for (auto _ : state)
        {
            for (size_t at = 0; at < size_t(kRate) * 2; at += block.size())
            {
                size_t count = std::min(block.size(), size_t(kRate) * 2 - at);
                std::fill(block.begin(), block.begin() + ptrdiff_t(count), 0.0f);
                for (int v = 0; v < kVoices; ++v)
                {
                    const float* from = samples[size_t(v)].data() + at;
                    for (size_t i = 0; i < count; ++i)
                        block[i] += from[i] * 0.5f;
                }
                std::copy(block.begin(), block.begin() + ptrdiff_t(count), out.begin() + ptrdiff_t(at));
            }
            benchmark::DoNotOptimize(out.data());
        }
        state.SetItemsProcessed(state.iterations() * kVoices * kRate);
    }
    BENCHMARK(PlainMultiplyAdd)->Unit(benchmark::kMillisecond);
}
