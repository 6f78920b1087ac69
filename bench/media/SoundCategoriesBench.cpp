// The update goal of the engine's category half: the category volumes with
// 12 categories, 8 category rules and 32 instances with "#duck" rules; the
// occlusion step of 64 occludable instances on a scripted ray; 100 audio
// volumes of 16 points against the listener. Together under 0.1 ms per
// Update on the null output (the "all" run).

#include "BenchSound.h"

#include "media/AudioVolume.h"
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
// Rule r names categories c(r) and c(r+1), so eight rules reach up to c8 and kRules has to stay
// below kCategories. The event caps in the bench project are sized to the instance counts here and
// should grow with them.
constexpr int kCategories = 12;
constexpr int kRules = 8;
constexpr int kDuckingInstances = 32;
constexpr int kOccludable = 64;
constexpr int kVolumes = 100;
constexpr int kVolumePoints = 16;

// Bit flags: a run's argument is a mask tested with &, so loads can be combined, as in 1 | 2 | 4 =
// 7.
enum ELoad
{
    LOAD_CATEGORIES = 1,
    LOAD_OCCLUSION = 2,
    LOAD_VOLUMES = 4,
};

// Overrides HasWorld alone; the other entity queries keep the interface's own behaviour.
class CBenchWorld : public ISoundEntities
{
public:
    bool HasWorld() override { return true; }
};

// A wall across x from 4 to 4.5: the rays from the emitters (x < 4) to the
// listener (x > 4.5) cross it.
class CWallRays : public ISoundRays
{
public:
    // Works on x alone, so the wall has no end in y or z, and ignores the filter. On a miss, hit
    // is left untouched.
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) override
    {
        // A ray with no x movement cannot cross a face and would divide by zero below.
        if (from.x == to.x)
            return false;
        // The face met first depends on the direction. From x = 0 to 5 it is 4.0 and t = 0.8; from
        // 5 to 0 it is 4.5 and t = 0.1.
        const float face = from.x < to.x ? 4.0f : 4.5f;
        const float t = (face - from.x) / (to.x - from.x);
        // The face lies behind the start or past the end, as for a ray from x = 0 to 3, where t =
        // 1.33.
        if (t < 0.0f || t > 1.0f)
            return false;
        hit = from + (to - from) * t;
        return true;
    }
};

SoundProjectBuilder GlobalWithRules()
{
    SoundProjectBuilder global("global");
    for (int c = 0; c < kCategories; ++c)
        global.Category("c" + std::to_string(c));
    const uint32_t group = global.Group("category_ducking");
    // Chains neighbouring categories: rule0 is "c0, c1, -6, 0.5, 1, 2" and rule7 joins c7 to c8.
    for (int r = 0; r < kRules; ++r)
        global.Project().AddGroupProperty(group, "rule" + std::to_string(r), USERPROPERTY_STRING,
                                          "c" + std::to_string(r) + ", c" + std::to_string(r + 1) +
                                              ", -6, 0.5, 1, 2",
                                          0.0f);
    return global;
}

// Declares just c0 and c1, the categories its events sit in; the "#duck" rules name c2 and c3,
// which come from the global project. The playback caps of 64 and 128 are twice the instances
// started on each event.
SoundProjectBuilder CategoriesBenchProject()
{
    SoundProjectBuilder project("bench");
    project.Category("c0");
    project.Category("c1");
    const uint32_t tone = project.Sample("tone", SOUND_FORMAT_PCM16, 1, 8000, 16000);
    const uint32_t ducking = project.Event("sfx/ducking", {tone}, "c0");
    project.Set(ducking, EVENTPROPERTY_MAX_PLAYBACKS, 64.0f);
    project.Project().AddEventProperty(ducking, "#duck1", USERPROPERTY_STRING, "c2, -6, 0.1, 0, 0.5", 0.0f);
    project.Project().AddEventProperty(ducking, "#duck2", USERPROPERTY_STRING, "c3, -12, 0.1, 0, 0.5", 0.0f);
    const uint32_t occluded = project.Event("sfx/occluded", {tone}, "c1");
    project.Set(occluded, EVENTPROPERTY_MODE, float(MODE_3D));
    project.Set(occluded, EVENTPROPERTY_MAX_PLAYBACKS, 128.0f);
    project.Set(occluded, EVENTPROPERTY_3D_MAXDISTANCE, 50.0f);
    return project;
}

void CategoryHalfUpdate(benchmark::State& state)
{
    const int load = int(state.range(0));
    CBenchSound bench;
    CBenchWorld world;
    CWallRays rays;
    // The setup carries raw pointers to the clock, world and rays, and an output factory that
    // captures bench. All of them are therefore declared outside the engine's scope and outlive
    // it.
    SSoundEngineSetup setup = bench.Setup();
    setup.entities = &world;
    setup.rays = &rays;
    GlobalWithRules().Register(bench.files);
    {
        CSoundEngine engine(std::move(setup));
        engine.Init();
        engine.LoadSoundBank(CategoriesBenchProject().Register(bench.files), false);
        std::vector<std::unique_ptr<CSoundInstance>> instances;
        std::vector<std::unique_ptr<CAudioVolume>> volumes;
        if ((load & LOAD_CATEGORIES) != 0)
            for (int i = 0; i < kDuckingInstances; ++i)
            {
                auto instance = std::make_unique<CSoundInstance>(engine);
                instance->Init("bench/sfx/ducking");
                instance->Play();
                instances.push_back(std::move(instance));
            }
        if ((load & LOAD_OCCLUSION) != 0)
            for (int i = 0; i < kOccludable; ++i)
            {
                auto instance = std::make_unique<CSoundInstance>(engine);
                instance->Init("bench/sfx/occluded");
                instance->SetOccludable(1.0f);
                // Eight columns 0.4 apart and eight rows 1 apart: i = 63 lands at (2.8, 7). With x
                // at most 2.8, the emitters stay on the near side of the wall.
                instance->SetPosition(Vec3{float(i % 8) * 0.4f, float(i / 8), 0});
                instance->Play();
                instances.push_back(std::move(instance));
            }
        if ((load & LOAD_VOLUMES) != 0)
            for (int v = 0; v < kVolumes; ++v)
            {
                auto volume = std::make_unique<CAudioVolume>(engine, 3.0f);
                // A 10 x 10 grid with centres 12 apart; v = 37 is centred on (84, 36). The
                // outlines have radius 5, so neighbours leave a gap of 2.
                const float cx = float(v % 10) * 12.0f, cy = float(v / 10) * 12.0f;
                for (int p = 0; p < kVolumePoints; ++p)
                {
                    const float angle = float(p) * 6.2831853f / float(kVolumePoints);
                    // Points are 22.5 degrees apart, and each fourth one gets 1 as its last value:
                    // 4 of the 16.
                    volume->AddPoint(cx + 5.0f * std::cos(angle), cy + 5.0f * std::sin(angle), 0.0f, p % 4 == 0 ? 1.0f : 0.0f);
                }
                volumes.push_back(std::move(volume));
            }
        float x = 5.0f;
        for (auto _ : state)
        {
            // Moves the clocks by the same 1/60 s that Update is given, so elapsed time and frame
            // delta agree.
            bench.Advance();
            // Sweeps the listener from 5 to just past 60 in steps of 0.1, then back to 5. It never
            // drops below 5, so the rays keep crossing the wall, and at y = 3 the path cuts
            // through the grid's first row of volumes.
            x = x > 60.0f ? 5.0f : x + 0.1f;
            engine.Update(1.0f / 60.0f, Quaternion::Identity(), Vec3{x, 3.0f, 1.0f});
        }
        // Read before the clearing below, so the report shows what the chosen load really left in
        // the engine.
        state.counters["instances"] = double(engine.GetInstances().size());
        state.counters["volumes"] = double(engine.GetAudioVolumes().size());
        state.counters["ducking_instances"] = double(engine.GetDuckingInstances().size());
        // Volumes and instances were built on the engine, so they go while it still exists.
        volumes.clear();
        instances.clear();
    }
}
// Times each part by itself, then all three together.
BENCHMARK(CategoryHalfUpdate)
    ->ArgName("load")
    ->Arg(LOAD_CATEGORIES)
    ->Arg(LOAD_OCCLUSION)
    ->Arg(LOAD_VOLUMES)
    ->Arg(LOAD_CATEGORIES | LOAD_OCCLUSION | LOAD_VOLUMES)
    ->Unit(benchmark::kMicrosecond);
} // namespace
