// The entity kinds from scripts: their creation natives (one table over
// every kind), the kinds' accessors bound to their members (one table of
// calls checked on the stored field or its effect), and the lightning's
// bolt effects.
#include "ScriptApiFixture.h"
#include "ScriptSourceFile.h"

#include "entities/EffectContext.h"
#include "entities/EntityCable.h"
#include "entities/EntityEnvMap.h"
#include "entities/EntityFlare.h"
#include "entities/EntityFogVolume.h"
#include "entities/EntityLight.h"
#include "entities/EntityLightning.h"
#include "entities/EntityMirror.h"
#include "entities/EntityOccluder.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/EntityRainBox.h"
#include "entities/ParticleEmitterEvents.h"
#include "entities/EntityRig.h"
#include "script/api/ScriptApiState.h"
#include "support/WorldAreaFakes.h"
#include "world/EntityCamera.h"

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace
{
// Drives entity kinds through script natives and compares the outcome with the C++ objects in a
// real world. The fixture hands the script API that world and the contexts the drawing kinds need;
// Made then runs a creation expression, leaves the wrapper in the root slot q_E and returns the
// engine's entity behind it. Most tests are tables whose rows pair script text with a check on the
// entity, so later script text in a row can go on using q_E. The last test runs a whole level
// description through a gameplay script and compares the returned ids, in order, with the expected
// entities.
class ScriptApiEntityKindsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The API gets a function, not a pointer: the world is read from the rig at the time of
        // the call. The base SetUp has to come first, as it does in the other script fixtures.
        m_api.SetWorld([this] { return rig.world.get(); });
        // Only addresses are handed over; the rig, effects and events stay owned by the fixture.
        // Creation natives of the drawing kinds return null when these are absent, as the end of
        // the creation test shows.
        m_api.GetState().entityKinds = SScriptEntityKindServices{&rig.context, &effects, &events};
    }
    void TearDown() override
    {
        // The world is withdrawn before the base tears the script side down, so a wrapper still
        // held in a root slot such as q_E resolves to nothing from here on.
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
    }
    // The entity the script value q_E names.
    CEntity* Made(const std::string& expr)
    {
        // The slot is overwritten by each call, so script text that needs an earlier entity must
        // first copy it, as the master emitter row does with q_M.
        Run("q_E <- " + expr);
        // A native that makes nothing gives a plain null, on which GetId could not be called; it
        // is turned into nullptr here.
        if (Eval("q_E == null").ToBool())
            return nullptr;
        // Going through the id gives the world's own pointer rather than one taken from the
        // wrapper. The lookup also finds entities that are not attached yet, which the empty
        // emitter row depends on.
        return rig.world->GetEntity(Eval("q_E.GetId()").ToInteger());
    }

    CEntityRig rig;
    CEffectContext effects;
    CParticleEmitterEvents events;
};

// The tolerance is absolute, so it suits the small values used here. A NaN on either side makes
// the comparison false and the check fail.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Each component is held to the tolerance by itself; this is not a distance between the points.
bool Near(const Vec3& a, const Vec3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
} // namespace

// Each row goes through the whole life of one entity: created, inspected, found again by its
// class's lookup, then deleted from script.
TEST_F(ScriptApiEntityKindsTest, EveryKindIsCreatedRegisteredAndAttachedAsItsNativeSays)
{
    // A new kind needs a row with the values its native really stores. Natives without a distance
    // argument are expected to store -1, and the panel -2; an empty viewDistance states that the
    // entity must not be renderable at all.
    const struct
    {
        const char* call;
        uint32_t flag;
        EScriptEntityKind kind;
        bool attached;
        uint32_t layer;
        std::optional<float> viewDistance;  // renderables only
    } kinds[] = {
        // Lights live in layers 0 and 2: layer 1 is stored as 0.
        {"CEntityLight.Create(1, 50.0)", TYPE_LIGHT, EScriptEntityKind::Light, true, 0, 50.0f},
        {"CEntityLight.Create(2, 50.0)", TYPE_LIGHT, EScriptEntityKind::Light, true, 2, 50.0f},
        {"CEntityFlare.CreateFlare(1, 20.0)", TYPE_FLARE, EScriptEntityKind::Flare, true, 1, 20.0f},
        {"CEntityLightning.CreateLightning()", TYPE_LIGHTNING, EScriptEntityKind::Lightning, true, 0, -1.0f},
        {"CEntityCable.CreateCable()", TYPE_CABLE, EScriptEntityKind::Cable, true, 0, -1.0f},
        {"CEntityRainBox.CreateRainBox()", TYPE_RAIN_BOX, EScriptEntityKind::RainBox, true, 0, -1.0f},
        {"CEntityFogVolume.CreateFogVolume()", TYPE_FOG_VOLUME, EScriptEntityKind::FogVolume, true, 0, -1.0f},
        {"CEntityOccluder.CreateOccluder()", TYPE_OCCLUDER, EScriptEntityKind::Occluder, true, 0, std::nullopt},
        {"CEntityMirror.CreateMirror()", TYPE_MIRROR, EScriptEntityKind::Mirror, true, 0, std::nullopt},
        {"CEntityEnvMap.CreateEnvMap()", TYPE_ENVMAP, EScriptEntityKind::EnvMap, true, 0, std::nullopt},
        // The empty emitter waits for its own Create to join the world.
        {"CEntityParticleEmitter.CreateEmptyEmitter(2)", TYPE_PARTICLE_EMITTER, EScriptEntityKind::ParticleEmitter,
         false, 2, -1.0f},
        // The panel's layer is stored as a byte; it is never distance-faded.
        {"CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 258)", TYPE_ANIMATIX, EScriptEntityKind::Animatix,
         true, 2, -2.0f},
    };
    for (const auto& k : kinds)
    {
        // The counter runs on across rows, so only its growth is compared: the second light row
        // starts from the count the first one left.
        const uint32_t before = m_api.GetState().entityKindCounts.Get(k.kind);
        CEntity* entity = Made(k.call);
        ASSERT_NE(entity, nullptr) << k.call;
        // Only the kind's bit is tested, so an entity may carry further type flags.
        EXPECT_NE(entity->GetTypeFlags() & k.flag, 0u) << k.call;
        EXPECT_EQ(entity->IsAttached(), k.attached) << k.call;
        // The stored layer counts, not the argument: a light asked for layer 1 reports 0, and the
        // panel's 258 keeps its low byte, 258 - 256 = 2.
        EXPECT_EQ(entity->GetRenderLayer(), k.layer) << k.call;
        EXPECT_EQ(entity->IsRenderable(), k.viewDistance.has_value()) << k.call;
        if (k.viewDistance)
        {
            // The cast relies on the table giving a distance to renderable kinds only. Exact
            // equality works because 50, 20, -1 and -2 are all exact as floats.
            EXPECT_EQ(static_cast<CEntityRenderable*>(entity)->GetViewDistance(), *k.viewDistance) << k.call;
        }
        EXPECT_EQ(m_api.GetState().entityKindCounts.Get(k.kind), before + 1) << k.call;
        // The instance is of the kind's own class: its lookup by id finds it.
        const std::string cls = std::string(k.call).substr(0, std::string(k.call).find('.'));
        // The class name is the call's text up to the first dot, so "CEntityLight.Create(1, 50.0)"
        // gives "CEntityLight". Every call in the table must therefore begin with its class.
        EXPECT_TRUE(Eval(cls + ".GetById(q_E.GetId()).GetId() == q_E.GetId()").ToBool()) << k.call;
        // Delete leaves the world at once (the entity goes at the tick's end).
        EXPECT_EQ(ErrorOf(cls + ".Delete(q_E)"), "") << k.call;
        // The pointer from Made is read once more after Delete. That depends on the object lasting
        // until the tick's end; the loop runs no tick.
        EXPECT_FALSE(entity->IsAttached()) << k.call;
    }
    // Without the contexts the drawing kinds draw through, nothing is made.
    m_api.GetState().entityKinds = SScriptEntityKindServices();
    // The world is still set, so the nulls come from the emptied services alone. Cable, rain box,
    // fog volume, occluder and mirror are left out of the list because they are not among the
    // kinds that need them.
    for (const char* call : {"CEntityLight.Create(0, 1.0)", "CEntityFlare.CreateFlare(0, 1.0)",
                             "CEntityLightning.CreateLightning()", "CEntityEnvMap.CreateEnvMap()",
                             "CEntityParticleEmitter.CreateEmptyEmitter(0)",
                             "CEntityAnimatix.Create(\"screen\", \"\", \"\", false, 0)"})
        EXPECT_EQ(Made(call), nullptr) << call;
    // Cables take no template; lightnings read theirs.
    EXPECT_EQ(ErrorOf("CEntityCable.SetTemplate(CEntityCable.CreateCable(), { x = 1 })"), "");
}

// Each row makes a fresh entity, runs one or more setters on it from script and reads the result
// from the C++ object.
TEST_F(ScriptApiEntityKindsTest, AccessorsReachTheMembersTheyBind)
{
    using Check = std::function<bool(CEntity&)>;
    // Expected values are what the setter stores, which often differs from the argument: clip box
    // angles of 180 and 90 degrees become 3.1415927 and 1.5707964 radians, and a flare's fade
    // speed of 0.99 is kept while 0.995 turns into 100.
    const struct
    {
        const char* make;
        // The text is appended to "q_E.", so the first call is written without a receiver and any
        // statement after it has to name q_E itself.
        const char* call;
        // Receives the entity that make returned, even when the call has since put another one
        // into q_E.
        Check check;
    } rows[] = {
        {"CEntityLight.Create(0, -1.0)", "SetClipBoxAngle(180.0, 0.0, 90.0)",
         [](CEntity& e) { return Near(static_cast<CEntityLight&>(e).GetClipBoxAngles(), Vec3(3.1415927f, 0, 1.5707964f)); }},
        {"CEntityLight.Create(0, -1.0)", "SetRange(8.0, 2.0)",
         [](CEntity& e) {
             auto& l = static_cast<CEntityLight&>(e);
             return Near(l.GetRange(), 8.0f) && Near(l.GetInnerRange(), 2.0f);
         }},
        {"CEntityLight.Create(0, -1.0)", "SetColor(1.0, 0.5, 0.25); q_E.SetIntensity(2.0)",
         [](CEntity& e) { return Near(static_cast<CEntityLight&>(e).GetScaledColor(), Vec3(2.0f, 1.0f, 0.5f)); }},
        {"CEntityLight.Create(0, -1.0)", "SetLightType(1)",
         [](CEntity& e) { return static_cast<CEntityLight&>(e).GetLightType() == 1; }},
        {"CEntityLight.Create(0, -1.0)", "SetCastShadows(true)",
         [](CEntity& e) { return static_cast<CEntityLight&>(e).CastsShadowMaps(); }},
        {"CEntityLight.Create(0, -1.0)", "Unload()",
         [](CEntity& e) { return !static_cast<CEntityLight&>(e).IsLoaded(); }},
        {"CEntityLight.Create(0, -1.0)", "SetPosition(1.0, 2.0, 3.0)",
         [](CEntity& e) { return Near(e.GetPosition(), Vec3(1, 2, 3)); }},
        {"CEntityEnvMap.CreateEnvMap()", "SetEnvMapSize(64)",
         [](CEntity& e) { return static_cast<CEntityEnvMap&>(e).GetCaptureSize() == 64; }},
        {"CEntityEnvMap.CreateEnvMap()", "SetAreaModifierName(\"wet\")",
         [](CEntity& e) { return static_cast<CEntityEnvMap&>(e).GetAreaModifierName() == String("wet"); }},
        {"CEntityEnvMap.CreateEnvMap()", "SetEnabled(true)",
         [](CEntity& e) { return static_cast<CEntityEnvMap&>(e).IsEnabled(); }},
        {"CEntityFlare.CreateFlare(0, -1.0)", "SetOcclusionFadeSpeed(0.99)",
         [](CEntity& e) { return Near(static_cast<CEntityFlare&>(e).GetFadeSpeed(), 0.99f); }},
        {"CEntityFlare.CreateFlare(0, -1.0)", "SetOcclusionFadeSpeed(0.995)",
         [](CEntity& e) { return Near(static_cast<CEntityFlare&>(e).GetFadeSpeed(), 100.0f); }},
        {"CEntityFogVolume.CreateFogVolume()", "SetDensity(0.3); q_E.SetColor(0.1, 0.2, 0.3)",
         [](CEntity& e) {
             auto& f = static_cast<CEntityFogVolume&>(e);
             return Near(f.GetDensity(), 0.3f) && Near(f.GetColor(), Vec3(0.1f, 0.2f, 0.3f));
         }},
        {"CEntityFogVolume.CreateFogVolume()", "SetHeightFogEnable(true)",
         [](CEntity& e) { return static_cast<CEntityFogVolume&>(e).IsHeightFogEnabled(); }},
        {"CEntityRainBox.CreateRainBox()", "SetSizeY(3.0); q_E.SetFallTextureTileY(2.0)",
         [](CEntity& e) {
             // Setting one axis must leave the others alone: the half extents keep 5 in x and z,
             // and the tile keeps 0.5 in x, which are the values a new rain box starts with.
             auto& r = static_cast<CEntityRainBox&>(e);
             return Near(r.GetHalfExtents(), Vec3(5, 3, 5)) && Near(r.GetFallTextureTile()[0], 0.5f) &&
                    Near(r.GetFallTextureTile()[1], 2.0f);
         }},
        {"CEntityRainBox.CreateRainBox()", "SetSplashIntensity(0.4); q_E.SetSplashTextureTileX(3.0)",
         [](CEntity& e) {
             auto& r = static_cast<CEntityRainBox&>(e);
             return Near(r.GetSplashIntensity(), 0.4f) && Near(r.GetSplashTextureTile()[0], 3.0f);
         }},
        {"CEntityOccluder.CreateOccluder()", "SetPosition(4.0, 5.0, 6.0)",
         [](CEntity& e) { return Near(e.GetPosition(), Vec3(4, 5, 6)); }},
        {"CEntityMirror.CreateMirror()", "SetPosition(1.0, 0.0, 0.0)",
         [](CEntity& e) { return Near(e.GetPosition(), Vec3(1, 0, 0)); }},
        {"CEntityLightning.CreateLightning()", "SetSegmentFxGap(4); q_E.SetArmAngle(0.1, 0.2)",
         [](CEntity& e) {
             // The two arguments become the minimum and maximum in that order and are stored as
             // given, without the degree conversion of the clip box and velocity cone angles.
             auto& l = static_cast<CEntityLightning&>(e);
             return l.GetSegmentFxGap() == 4 && Near(l.GetArmAngle().min, 0.1f) &&
                    Near(l.GetArmAngle().max, 0.2f);
         }},
        {"CEntityLightning.CreateLightning()", "SetEndPosTrace(true, false); q_E.SetActive(true)",
         [](CEntity& e) {
             // The two flags are given opposite values so that swapping them in the binding would
             // fail the check.
             auto& l = static_cast<CEntityLightning&>(e);
             return l.GetEndFxTrace() && !l.GetEndFxTraceFromStart() && l.IsActive();
         }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetColorBase(0x80FF0000)",
         [](CEntity& e) {
             // The integer holds alpha in its top byte, then red, green and blue: 0x80FF0000 gives
             // red 255/255 = 1, green and blue 0, and alpha 128/255 = 0.50196.
             const Vec4 c = static_cast<CEntityParticleEmitter&>(e).GetColorBase();
             return Near(c.x, 1.0f) && Near(c.y, 0.0f) && Near(c.z, 0.0f) && Near(c.w, 0.50196f);
         }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetParticlesMax(5)",
         [](CEntity& e) {
             // The limit and the allocated room are separate numbers: a limit of 5 is kept as 5
             // while the capacity becomes 8. A later row shows that a limit of 0 is raised to 1.
             auto& p = static_cast<CEntityParticleEmitter&>(e);
             return p.GetParticlesMax() == 5 && p.GetCapacity() == 8;
         }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetSoftnessStartDistance(2.0)",
         [](CEntity& e) { return Near(static_cast<CEntityParticleEmitter&>(e).GetSoftnessStartDistance(), 0.25f); }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetScreenSizeClamp(3.0)",
         [](CEntity& e) { return Near(static_cast<CEntityParticleEmitter&>(e).GetScreenSizeClamp(), 6.0f); }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetSpawnType(3); q_E.SetAcceleration(1.0, 2.0, 3.0)",
         [](CEntity& e) { return Near(static_cast<CEntityParticleEmitter&>(e).GetAcceleration(), Vec3(0, 0, 0)); }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetVelocityConeMax(180.0)",
         [](CEntity& e) { return Near(static_cast<CEntityParticleEmitter&>(e).GetVelocityConeMax(), 3.1415927f); }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetSingleParticleDeadFireEvent(true)",
         [](CEntity& e) { return (static_cast<CEntityParticleEmitter&>(e).GetEventFlags() & 2u) != 0u; }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetParticlesMax(0)",
         [](CEntity& e) { return static_cast<CEntityParticleEmitter&>(e).GetParticlesMax() == 1; }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "Create()", [](CEntity& e) { return e.IsAttached(); }},
        // Setters that change what the world ticks refresh the entity's lists.
        {"CEntityLight.Create(0, -1.0)", "SetAnimType(1, 0)",
         [](CEntity& e) { return e.GetListPosition(WL_POST_TICK_JOB) != -1; }},
        {"CEntityLight.Create(0, -1.0)", "SetAnimType(1, 0); q_E.SetAnimType(0, 0)",
         [](CEntity& e) { return e.GetListPosition(WL_POST_TICK_JOB) == -1; }},
        {"CEntityFlare.CreateFlare(0, -1.0)", "SetAnimParams(1, 6.0, 0.1)",
         [](CEntity& e) { return e.GetListPosition(WL_POST_TICK_JOB) != -1; }},
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)", "SetSpawnMultiplierInternal(4.0); q_E.Create(); q_E.SetEmitterRotationSpeed(1.0)",
         [](CEntity& e) { return e.GetListPosition(WL_PRE_TICK_JOB) != -1; }},
        // The master of an emitter is the emitter of that world index.
        {"CEntityParticleEmitter.CreateEmptyEmitter(0)",
         "SetMasterEmitterEntityId(CEntityLight.Create(0, 1.0).GetId()); q_M <- q_E;"
         "q_E = CEntityParticleEmitter.CreateEmptyEmitter(0); q_E.SetMasterEmitterEntityId(q_M.GetId())",
         [this](CEntity&) {
             // By now q_E names the second emitter, so the first is fetched through q_M. It
             // becomes a master because the second one named its id; the light's id given to it
             // beforehand belongs to no emitter.
             auto* master = static_cast<CEntityParticleEmitter*>(rig.world->GetEntity(Eval("q_M.GetId()").ToInteger()));
             return master->IsMaster();
         }},
    };
    for (const auto& row : rows)
    {
        // Nothing removes the entities of earlier rows, so they gather in the one world; each
        // check therefore looks at its own row's entities and not at world totals.
        CEntity* entity = Made(row.make);
        ASSERT_NE(entity, nullptr) << row.make;
        Run(std::string("q_E.") + row.call);
        // Some emitter setters also transform or drop their input: a softness distance of 2.0
        // reads back as 0.25, a screen size clamp of 3.0 as 6.0, and an acceleration set after
        // spawn type 3 stays zero.
        EXPECT_TRUE(row.check(*entity)) << row.make << " then " << row.call;
    }
}

// Covers the per-bolt rows, whose first argument is a zero-based bolt index.
TEST_F(ScriptApiEntityKindsTest, LightningBoltEffectsThroughTheirRows)
{
    CEntity* entity = Made("CEntityLightning.CreateLightning()");
    ASSERT_NE(entity, nullptr);
    auto& lightning = static_cast<CEntityLightning&>(*entity);
    // The number of bolts is set before Create, after which the list holds two, with indices 0 and
    // 1.
    Run("q_E.SetLightningsNumber(2); q_E.Create()");
    // Must stop the test on failure, since GetBolt(1) below needs the second bolt to exist.
    ASSERT_EQ(lightning.GetBoltCount(), 2u);
    Run("q_E.SetStartFx(1, 11); q_E.SetEndFx(1, 12); q_E.AddSegmentFx(1, 13); q_E.AddSegmentFx(1, 14)");
    // The reference is kept across the following script calls, which change the bolt's effects but
    // never the number of bolts. A Create or a new bolt count in between could leave it dangling.
    CEntityLightning::CLightning& bolt = lightning.GetBolt(1);
    EXPECT_EQ(bolt.startFx, 11);
    EXPECT_EQ(bolt.endFx, 12);
    // Segment effects add up, here 13 and 14, whereas a bolt has a single slot for its start
    // effect and one for its end effect.
    EXPECT_EQ(bolt.segmentFx.Count(), 2u);
    Run("q_E.ClearStartFx(1); q_E.ClearEndFx(1); q_E.ClearSegmentFx(1)");
    // Zero is the value of an empty start or end slot.
    EXPECT_EQ(bolt.startFx, 0);
    EXPECT_EQ(bolt.endFx, 0);
    EXPECT_EQ(bolt.segmentFx.Count(), 0u);
    // A bolt outside the list changes nothing and raises nothing.
    EXPECT_EQ(ErrorOf("q_E.AddSegmentFx(2, 1); q_E.ClearStartFx(-1)"), "");
    // With two bolts, index 5 is out of range and the query answers false instead of raising.
    EXPECT_FALSE(Eval("q_E.IsHidden(5)").ToBool());
}

// Runs the gameplay script on one description holding a good and a bad entry per list, then checks
// the entities it reports.
TEST_F(ScriptApiEntityKindsTest, TheLevelEntityScriptMakesTheDescriptionsKindsWhereTheyStand)
{
    // Installed before the script runs, so that props come out as CTestStaticMesh, the type the
    // first check casts to.
    rig.fixture.kinds.makeMesh = [](CWorld& world) { return new CTestStaticMesh(world); };
    // The camera must exist before the description's StartCamera can place it; the last line of
    // the test reads it back.
    rig.world->CreateCamera();
    // Defines MakeLevelEntities, which is called below.
    Run(ScriptSource("gameplay/levels/LevelEntities.nut"));
    // Each list holds one good entry; the bad ones are skipped.
    Run("q_Level <- {"
        " Props = [{ Mesh = \"props/a\", Position = [1, 2, 3] }, { Position = [1] }],"
        " FogVolumes = [{ Position = [0, 0, 0] }, { Position = [2, 0, 0], Scale = [1, 2, 3], Color = [1, 1, 1],"
        "   Density = 0.5 }],"
        " Occluders = [{ Polygons = [] }, { Name = \"wall\", Polygons = [[[0, 0, 0], [0, 1, 0], [0, 1, 1]]] }],"
        " ParticleEmitters = [{ Position = [3, 0, 0], ParticlesMax = 8, Rate = 4.0 }, { Rate = 1.0 }],"
        " StartCamera = { Position = [5, 6, 7], Orientation = [0, 0, 0, 1] },"
        " Lights = [{ Type = 1, Position = [4, 0, 0], Color = [1, 0, 0], Range = 4.0, CastShadows = true },"
        "   { Type = 0, Position = [0, 0, 0] }],"
        " EnvMaps = [{ Name = \"probe\", Position = [5, 0, 0], ClipBoxSize = [1, 2, 3] }, { Position = [0, 0, 0] }],"
        " Lightnings = [{ Position = [6, 0, 0], Start = [0, 0, 0], End = [0, 1, 0],"
        "   Template = { lightningsNumber = 2 } }, { Position = [0, 0, 0] }],"
        " Flares = [{ Position = [7, 0, 0], Texture = \"glow\", Flicker = [1, 6.0, 0.1],"
        "   Beam = { Size = [0.5, 1.0] } }, { Position = \"here\" }] }");
    // The result is an array of entity ids, one for each entity made. The start camera adds no id,
    // because it only moves the existing camera.
    Run("q_Made <- MakeLevelEntities(q_Level)");
    // Rows stand in the order in which the script reports its entities, as they are matched by
    // index: prop, fog volume, occluder, emitter, light, environment map, lightning, flare.
    const struct
    {
        uint32_t flag;
        Vec3 position;
        std::function<bool(CEntity&)> check;
    } made[] = {
        {TYPE_MESH, Vec3(1, 2, 3),
         [](CEntity& e) { return static_cast<CTestStaticMesh&>(e).GetMeshPath() == String("props/a"); }},
        {TYPE_FOG_VOLUME, Vec3(2, 0, 0),
         [](CEntity& e) { return Near(static_cast<CEntityFogVolume&>(e).GetDensity(), 0.5f); }},
        {TYPE_OCCLUDER, Vec3(0, 0, 0),
         [](CEntity& e) {
             // The good occluder has one polygon of three points and no position, hence the
             // expected origin; the entry with an empty polygon list yields no entity.
             auto& o = static_cast<CEntityOccluder&>(e);
             return o.GetName() == String("wall") && o.GetPolygonCount() == 1 && o.GetPolygon(0).GetCount() == 3;
         }},
        {TYPE_PARTICLE_EMITTER, Vec3(3, 0, 0),
         [](CEntity& e) {
             // An empty emitter is not attached by its creation native, so being attached shows
             // that the script also called Create. Rate ends up as the spawn multiplier.
             auto& p = static_cast<CEntityParticleEmitter&>(e);
             return p.IsAttached() && p.GetParticlesMax() == 8 && Near(p.GetSpawnMultiplierInternal(), 4.0f);
         }},
        {TYPE_LIGHT, Vec3(4, 0, 0),
         [](CEntity& e) {
             auto& l = static_cast<CEntityLight&>(e);
             return l.GetLightType() == 1 && Near(l.GetRange(), 4.0f) && l.CastsShadowMaps();
         }},
        {TYPE_ENVMAP, Vec3(5, 0, 0),
         [](CEntity& e) {
             // The description says nothing about enabling, so the script has to switch the probe
             // on itself.
             auto& p = static_cast<CEntityEnvMap&>(e);
             return p.IsEnabled() && p.GetName() == String("probe");
         }},
        {TYPE_LIGHTNING, Vec3(6, 0, 0),
         [](CEntity& e) {
             // The bolt count comes from the Template table. The end position reads back as the
             // (0, 1, 0) of the description, not shifted by the entity's own position at x = 6.
             auto& l = static_cast<CEntityLightning&>(e);
             return l.GetBoltCount() == 2 && l.IsActive() && Near(l.GetEndPosition(), Vec3(0, 1, 0));
         }},
        {TYPE_FLARE, Vec3(7, 0, 0), [](CEntity& e) { return e.GetListPosition(WL_POST_TICK_JOB) != -1; }},
    };
    // Eight lists with two entries each must give eight ids. A bad entry let through, or a good
    // one dropped, would shift the indices, so the test stops here on a mismatch.
    ASSERT_EQ(Eval("q_Made.len()").ToInteger(), int64_t(std::size(made)));
    for (size_t i = 0; i < std::size(made); ++i)
    {
        CEntity* entity = rig.world->GetEntity(Eval("q_Made[" + std::to_string(i) + "]").ToInteger());
        ASSERT_NE(entity, nullptr) << i;
        EXPECT_NE(entity->GetTypeFlags() & made[i].flag, 0u) << i;
        EXPECT_TRUE(entity->IsAttached()) << i;
        EXPECT_TRUE(Near(entity->GetPosition(), made[i].position)) << i;
        // For the flare, being in the post-tick list is the sign that Flicker was applied, the
        // same effect SetAnimParams has in the accessor table.
        EXPECT_TRUE(made[i].check(*entity)) << i;
    }
    EXPECT_TRUE(Near(rig.world->GetCamera()->GetPosition(), Vec3(5, 6, 7)));
}
