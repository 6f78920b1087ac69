// The water surface generator: waves from material parameters, the surface
// against its formula, the water areas, the particles' state machines and
// custom particles, and the patch centre.
#include "core/CrtRandom.h"
#include "render/draw/WaterGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using Params = std::map<std::string, Vec4>;

// The parameter lookup handed to ReadWaves. The pointer must really be a Params, as the cast is
// unchecked. A missing name gives false and leaves the value alone, which lets the caller use its
// default.
bool Find(const void* material, const char* name, Vec4& value)
{
    const auto& params = *static_cast<const Params*>(material);
    auto it = params.find(name);
    if (it == params.end())
        return false;
    value = it->second;
    return true;
}

// Records in call order what the generator would have the scripts do, so a test can see both that
// something happened and for which id.
struct CRecordingScripts : IWaterScripts
{
    std::vector<Vec3> spawned;
    std::vector<int32_t> activated;
    void SpawnWaveParticle(float x, float y, float z) override { spawned.emplace_back(x, y, z); }
    void ActivateById(int32_t id) override { activated.push_back(id); }
};
} // namespace

TEST(WaterGeneratorTest, WavesComeFromTheMaterialWithDefaults)
{
    CWaterGenerator water;
    // In a wave's vector x and y are the direction, z the speed and w the amplitude. Wave 1 is
    // left out on purpose, to show its defaults.
    const Params params = {{"fWaterGeomWave0", Vec4(0.5f, 0.5f, 2.0f, 0.3f)},
                           {"fWaterGeomWave3", Vec4(0, 1, 3, 0.2f)},
                           {"fWaterGeomWave1FunctionParam", Vec4(1, 2, 3, 4)}};
    // Waves 0 and 1 run without being named here; wave 3 needs its word as well as its parameter,
    // and wave 2, which is not named, stays off.
    water.ReadWaves(&params, &Find, "USE_WATER_GEOM_WAVE_3 USE_WATER_GEOM_WAVE_FUNCTION_MODIFICATION");
    EXPECT_EQ(water.GetWave(0).amplitude, 0.3f);
    EXPECT_EQ(water.GetWave(1).speed, 1.27f);   // default
    EXPECT_FALSE(water.IsWaveOn(2));
    EXPECT_TRUE(water.IsWaveOn(3));
    EXPECT_EQ(water.GetWave(3).speed, 3.0f);
    EXPECT_TRUE(water.IsFunctionModified());
    // The sum takes in just the waves that are on: 0.3 from the material, the default 0.05 of wave
    // 1 and 0.2 of wave 3.
    EXPECT_FLOAT_EQ(water.AmplitudeSum(), 0.3f + 0.05f + 0.2f);
    // Without custom parameters: waves 2 and 3 off, the function setting kept.
    water.ReadWaves(&params, &Find, nullptr);
    EXPECT_FALSE(water.IsWaveOn(3));
    EXPECT_TRUE(water.IsFunctionModified());
    water.ReadWaves(&params, &Find, "");
    EXPECT_FALSE(water.IsFunctionModified());
}

TEST(WaterGeneratorTest, SurfaceFollowsTheWaveFormula)
{
    CWaterGenerator water;
    water.SetWaterParams(true, 2.0f, String("water_ss"), Vec3(0.005f, 0.005f, 0), Vec3(3, 3, 0));
    // The direction has length 5, so a formula that mixes up the raw and the unit direction gives
    // wrong normals.
    const Params params = {{"fWaterGeomWave0", Vec4(3.0f, 4.0f, 1.5f, 0.2f)}};
    water.ReadWaves(&params, &Find, "");
    // The second point comes in with z 9, which must not matter: the height is built from the
    // water level and replaces it.
    for (const Vec3& at : {Vec3(0, 0, 0), Vec3(1.5f, -2.0f, 9.0f), Vec3(100, 40, 0)})
    {
        const float t = 3.25f;
        Vec3 point = at, normal;
        water.EvaluateSurface(point, normal, t);
        // The phase uses the direction as given, 3 and 4, so a longer direction also means shorter
        // waves.
        const float p0 = 3 * at.x + 4 * at.y + 1.5f * t;
        const float p1 = 0 * at.x + 1 * at.y + 1.27f * t;
        EXPECT_NEAR(point.z, 2.0f + 0.2f * std::sin(p0) + 0.05f * std::sin(p1), 1e-5f);
        // The slope uses the unit direction, 3 / 5 = 0.6 and 4 / 5 = 0.8. The second wave runs
        // along y and so adds nothing to x.
        const Vec3 n(-0.2f * std::cos(p0) * 0.6f, -0.2f * std::cos(p0) * 0.8f - 0.05f * std::cos(p1), 1.0f);
        EXPECT_NEAR(normal.x, n.x / n.Length(), 1e-5f);
        EXPECT_NEAR(normal.y, n.y / n.Length(), 1e-5f);
        EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
        EXPECT_EQ(point.x, at.x);
    }
}

TEST(WaterGeneratorTest, AreasKeepEveryRegistrationInKeyOrder)
{
    CWaterGenerator water;
    int volumes[2];
    // A quarter turn about z swaps the x and y extents.
    const float h = 0.70710677f;
    water.RegisterWaterArea(&volumes[1], Vec3(0, 0, 0), Quaternion(h, 0, 0, h), Vec3(4, 1, 2));
    water.RegisterWaterArea(&volumes[0], Vec3(10, 0, 0), Quaternion(), Vec3(1, 1, 1));
    // The same key a second time makes another entry instead of replacing the first. Entries are
    // ordered by the volume's address, which is why the two volumes come from one array: there the
    // first is sure to have the lower address.
    water.RegisterWaterArea(&volumes[1], Vec3(5, 5, 5), Quaternion(), Vec3(1, 1, 1));
    ASSERT_EQ(water.GetAreas().Count(), 3u);
    EXPECT_EQ(water.GetAreas()[0].volume, &volumes[0]);
    // The sizes passed in are half extents: the half size of 4 along x becomes the box's y maximum
    // after the turn.
    EXPECT_NEAR(water.GetAreas()[1].box.max.x, 1.0f, 1e-5f);
    EXPECT_NEAR(water.GetAreas()[1].box.max.y, 4.0f, 1e-5f);
    EXPECT_EQ(water.GetAreas()[2].box.min, Vec3(4, 4, 4));   // after the equal key
    // Each call takes out one entry, so a volume registered twice has to be unregistered twice;
    // the third call finds none, although the other volume is still there.
    EXPECT_TRUE(water.UnregisterWaterArea(&volumes[1]));
    EXPECT_EQ(water.GetAreas().Count(), 2u);
    EXPECT_TRUE(water.UnregisterWaterArea(&volumes[1]));
    EXPECT_FALSE(water.UnregisterWaterArea(&volumes[1]));
}

TEST(WaterGeneratorTest, WaterParticlesRideOnlyInsideWater)
{
    CWaterGenerator water;
    water.SetWaterParams(true, 0.0f, String("water_ss"), Vec3(), Vec3());
    water.SetWaterParticleParams(true, 0.5f, 1.0f);
    CRecordingScripts scripts;
    CCrtRandom random(3);
    // No areas: 0 -> 3 -> ... -> 0.
    water.Tick(true, true, 0.0f, 0.1f, random, scripts);
    for (uint32_t i = 0; i < water_generator::kWaterParticleCount; ++i)
    {
        EXPECT_EQ(water.GetWaterParticles()[i].state, 3);
        EXPECT_GE(water.GetWaterParticles()[i].timer, 0.5f);
        EXPECT_LE(water.GetWaterParticles()[i].timer, 1.0f);
    }
    // The bound of 20 ends the loop should a particle never leave its waiting state.
    int ticks = 0;
    while (water.GetWaterParticles()[0].state != 0 && ticks < 20)
    {
        water.Tick(true, true, 0.0f, 0.1f, random, scripts);
        ++ticks;
    }
    // One second is ten ticks of 0.1; the eleventh allows for rounding in the timer.
    EXPECT_LE(ticks, 11);   // the delay is at most 1 second

    // With water everywhere around the centre the particles ride and a crest
    // passing makes one spawn each.
    int volume;
    // Registered after the particles are back in state 0, so that the next tick finds water under
    // them and moves them to state 1.
    water.RegisterWaterArea(&volume, Vec3(0, 0, 0), Quaternion(), Vec3(100, 100, 10));
    water.Tick(true, true, 0.0f, 0.1f, random, scripts);
    EXPECT_EQ(water.GetWaterParticles()[0].state, 1);
    float t = 0.0f;
    // At most 200 ticks of 0.05, which is 10 seconds of waves, so a failure ends the test instead
    // of hanging it.
    for (int i = 0; i < 200 && scripts.spawned.empty(); ++i)
        water.Tick(true, true, t += 0.05f, 0.05f, random, scripts);
    ASSERT_FALSE(scripts.spawned.empty());
    // Nothing while disabled, the map state inactive or the variable off.
    const size_t spawned = scripts.spawned.size();
    // This one never gets its water parameters, so it stays disabled and its particles do not
    // leave state 0, even though they are switched on.
    CWaterGenerator off;
    off.SetWaterParticleParams(true, 0.0f, 1.0f);
    off.Tick(true, true, 0.0f, 0.1f, random, scripts);
    EXPECT_EQ(off.GetWaterParticles()[0].state, 0);
    water.Tick(false, true, 100.0f, 0.1f, random, scripts);
    EXPECT_EQ(scripts.spawned.size(), spawned);
}

TEST(WaterGeneratorTest, CustomParticlesKeepEqualIdsAndActivateNearTheCentre)
{
    CWaterGenerator water;
    water.SetWaterParams(true, 0.0f, String("water_ss"), Vec3(), Vec3());
    // Added as 5, 2, 5 and kept as 2, 5, 5: sorted by id, with equal ids in the order they were
    // added.
    water.AddWaterCustomParticle(5, Vec3(1, 0, 0), 0.0f);
    water.AddWaterCustomParticle(2, Vec3(100, 0, 0), 0.0f);   // beyond 48 units
    water.AddWaterCustomParticle(5, Vec3(2, 0, 0), 0.0f);
    ASSERT_EQ(water.GetCustomParticles().Count(), 3u);
    EXPECT_EQ(water.GetCustomParticles()[0].id, 2);
    EXPECT_EQ(water.GetCustomParticles()[2].position.x, 2.0f);   // after the equal id
    EXPECT_EQ(water.GetCustomParticles()[1].state, 1);
    CRecordingScripts scripts;
    CCrtRandom random(1);
    float t = 0.0f;
    // The second flag is off here and on in the test before. It holds back the water particles,
    // not the custom ones, which still activate.
    for (int i = 0; i < 200; ++i)
        water.Tick(true, false, t += 0.05f, 0.05f, random, scripts);
    ASSERT_FALSE(scripts.activated.empty());
    // Id 2 is too far from the centre, so it must not turn up even once in the 10 seconds.
    for (int32_t id : scripts.activated)
        EXPECT_EQ(id, 5);
    EXPECT_TRUE(water.RemoveWaterCustomParticle(5));
    EXPECT_EQ(water.GetCustomParticles().Count(), 2u);
    EXPECT_TRUE(water.RemoveWaterCustomParticle(5));
    EXPECT_FALSE(water.RemoveWaterCustomParticle(5));
}

// A particle placed later in the game sits on the surface as it is then,
// not as it was when the game started.
TEST(WaterGeneratorTest, ACustomParticleStartsOnTheSurfaceOfItsTime)
{
    CWaterGenerator water;
    water.SetWaterParams(true, 2.0f, String("water_ss"), Vec3(), Vec3());
    for (float time : {0.0f, 1.0f, 7.25f})
    {
        // The ids come out as 0, 100 and 725. They rise, so in the sorted list the newest particle
        // is the last one.
        water.AddWaterCustomParticle(int32_t(time * 100.0f), Vec3(0.5f, 0.25f, 0), time);
        Vec3 surface(0.5f, 0.25f, 0);
        Vec3 normal;
        water.EvaluateSurface(surface, normal, time);
        EXPECT_FLOAT_EQ(water.GetCustomParticles().Back().position.z, surface.z) << time;
    }
}

TEST(WaterGeneratorTest, PatchCentreLeadsTheCameraAndTruncates)
{
    CWaterGenerator water;
    water.SetWaterParams(true, 3.0f, String("water_ss"), Vec3(0.5f, 0.25f, 2.0f), Vec3(1, 1, 1));
    // The third vector points backwards from the camera, so the patch moves 24 units the other
    // way: y 20 - 24 = -4. Its z is the water level, not the camera's.
    water.UpdatePatchCentre(Vec3(10, 20, 5), Vec3(0, 1, 0));   // looking along -y
    EXPECT_EQ(water.GetPatchCentre(), Vec3(10, -4, 3));
    // Looking down leaves no horizontal direction to lead in, so the centre stays under the
    // camera.
    water.UpdatePatchCentre(Vec3(-0.5f, 7.75f, 5), Vec3(0, 0, 1));   // straight down
    EXPECT_EQ(water.GetPatchCentre(), Vec3(-0.5f, 7.75f, 3));
    // Cut towards zero: -0.5 becomes 0, where rounding down would give -1.
    EXPECT_EQ(water.GetIntegerCentre(0), 0);
    EXPECT_EQ(water.GetIntegerCentre(1), 7);
    float constants[12];
    water.SurfaceConstants(constants);
    // The integer centre times the texture scale; the leftover fractions, -0.5 and 0.75, follow
    // separately from index 8. Index 2 is the scale's z times the water level, 2 x 3 = 6.
    EXPECT_EQ(constants[1], 7 * 0.25f);
    EXPECT_EQ(constants[2], 6.0f);
    EXPECT_EQ(constants[8], -0.5f);
    EXPECT_EQ(constants[9], 0.75f);
}
