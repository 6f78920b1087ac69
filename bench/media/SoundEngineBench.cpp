// The sound engine's update goal: Update with 256 playing instances (64 of
// them managed, in 8 events) on the null output in under 0.25 ms. The
// counters give the limiter's share and the layer's own update per Update.

#include "BenchSound.h"

#include "media/SoundInstance.h"
#include "support/audio/SoundProjectBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace audio;

namespace
{
// 8 x 24 plain and 8 x 8 managed instances make the 256 in the benchmark's name; a change here has
// to keep that sum or rename it.
constexpr int kPlainEvents = 8;
constexpr int kPlainPerEvent = 24;
constexpr int kManagedEvents = 8;
constexpr int kManagedPerEvent = 8;

// Both sets of events share one sample and differ in category, cap and the "managed" property. The
// caps, 64 and 16, lie above the 24 and 8 instances started per event.
SoundProjectBuilder EngineBenchProject()
{
    SoundProjectBuilder project("bench");
    project.Category("ambient");
    project.Category("weapon");
    const uint32_t tone = project.Sample("tone", SOUND_FORMAT_PCM16, 1, 8000, 16000);
    for (int e = 0; e < kPlainEvents; ++e)
    {
        const uint32_t event = project.Event("plain/e" + std::to_string(e), {tone}, "weapon");
        project.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
        project.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 64.0f);
        project.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 50.0f);
    }
    for (int e = 0; e < kManagedEvents; ++e)
    {
        const uint32_t event = project.Event("managed/e" + std::to_string(e), {tone}, "ambient");
        project.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
        project.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 16.0f);
        project.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 50.0f);
        // The 1 travels in the numeric last argument; the string argument stays empty for this
        // integer property.
        project.Project().AddEventProperty(event, "managed", USERPROPERTY_INT, "", 1.0f);
    }
    return project;
}

void UpdateWith256Instances(benchmark::State& state)
{
    CBenchSound bench;
    {
        CSoundEngine engine(bench.Setup());
        engine.Init();
        engine.LoadSoundBank(EngineBenchProject().Register(bench.files), false);
        std::vector<std::unique_ptr<CSoundInstance>> instances;
        auto add = [&](const std::string& name, int index, bool managed) {
            auto instance = std::make_unique<CSoundInstance>(engine);
            instance->Init(name);
            // Half the 8 instances each managed event receives, and set before Play.
            if (managed)
                instance->maxPlaybacks = 4;
            // Lays the instances on a spiral: 0.7 rad further per index, with a radius that grows
            // by 1 and restarts at 40. Index 10 sits at 7 rad and radius 10, about (7.5, 0, 6.6).
            const float angle = float(index) * 0.7f;
            instance->SetPosition(Vec3{std::cos(angle) * float(index % 40), 0, std::sin(angle) * float(index % 40)});
            instance->Play();
            instances.push_back(std::move(instance));
        };
        for (int e = 0; e < kPlainEvents; ++e)
            for (int i = 0; i < kPlainPerEvent; ++i)
                add("bench/plain/e" + std::to_string(e), e * kPlainPerEvent + i, false);
        // The index starts again at 0, so the 64 managed instances share the positions of the
        // first 64 plain ones.
        for (int e = 0; e < kManagedEvents; ++e)
            for (int i = 0; i < kManagedPerEvent; ++i)
                add("bench/managed/e" + std::to_string(e), e * kManagedPerEvent + i, true);
        double limiter = 0.0, layer = 0.0;
        int64_t updates = 0;
        float x = 0.0f;
        for (auto _ : state)
        {
            bench.Advance();
            // Keeps the listener between 0 and 20, one lap in about 200 frames; 19.95 wraps to
            // 0.05.
            x = std::fmod(x + 0.1f, 20.0f);
            engine.Update(1.0f / 60.0f, Quaternion::Identity(), Vec3{x, 0, 0});
            // Both getters report the last Update, so they are summed after each one and averaged
            // once timing ends.
            limiter += engine.GetLastLimiterSeconds();
            layer += engine.GetLastLayerUpdateSeconds();
            ++updates;
        }
        state.counters["instances"] = double(engine.GetInstances().size());
        // Mean per Update, from seconds to milliseconds: 0.5 s over 10,000 updates gives 0.05. The
        // test avoids dividing by zero when no update ran.
        state.counters["limiter_ms"] = updates ? limiter / double(updates) * 1000.0 : 0.0;
        state.counters["layer_update_ms"] = updates ? layer / double(updates) * 1000.0 : 0.0;
        // Destroys the instances before the engine they refer to, and after the count above was
        // taken.
        instances.clear();
    }
}
BENCHMARK(UpdateWith256Instances)->Unit(benchmark::kMillisecond);
} // namespace
