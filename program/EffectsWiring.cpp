/*
 * Joins the particle, particle light, rain map and water renderers to the main renderer, the
 * current world and the console variables. The wiring holds the state, and its nested classes are
 * thin faces onto it: one for start-up and shutdown, one for the world's calls in each frame, and
 * others for the water's geometry, surface queries and debug drawing. TickWater has to run before
 * the emitters update, since it sets their wind, and it stores the game time that surface queries
 * use. The drawing calls fetch camera and world anew and add to the totals that Report prints.
 */
#include "program/EffectsWiring.h"

#include "app/System.h"
#include "console/definitions/RendererVars.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace
{
constexpr uint32_t kSimulatedBoxColour = 0xFF008000;
} // namespace

// The hooks get a function that holds a reference to the world service and not to a world, so they
// follow level changes. The service must outlive this object.
CEffectsWiring::CEffectsWiring(CRenderer& renderer, CShaderResManager& shaders, CLineRender& drawer, CWorldService& world,
                               CCrtRandom& random)
    : m_renderer(renderer), m_drawer(drawer), m_world(world), m_random(random), m_lights(renderer),
      m_particles(renderer, &shaders), m_hooks([&world] { return world.GetWorld(); })
{
    m_water.SetGeometrySource(&m_waterGeometry);
}

void CEffectsWiring::SetEmitterEvents(CParticleEmitterEvents* events)
{
    // Null detaches the events, after which TickWater sets no wind.
    m_emitterEvents = events;
    if (events != nullptr)
        events->SetRainMap(&m_rain);
}

void CEffectsWiring::LoadRainMap(CFileSystem& files)
{
    // Needs the world to exist already, since the level's name picks the map. Without a world
    // nothing is loaded and the present map stays. The hooks let the map ask for the boxes of the
    // area geometry.
    const CWorld* world = m_world.GetWorld();
    if (world != nullptr)
        m_rain.Load(files, world->GetLevelName(), m_hooks);
}

String CEffectsWiring::CWaterGeometry::GetLevelPath()
{
    const CWorld* world = m_owner.m_world.GetWorld();
    return world != nullptr ? world->GetLevelName() : String();
}

CGeometryRes* CEffectsWiring::CWaterGeometry::GetGeometry(const String& path)
{
    CWorld* world = m_owner.m_world.GetWorld();
    // The geometry manager is reached through the world's services, so either a missing world or a
    // missing manager gives null.
    CResourceManager<CGeometryRes>* geometries = world != nullptr ? world->GetServices().geometry : nullptr;
    return geometries != nullptr ? geometries->Get(CPath(path)) : nullptr;
}

void CEffectsWiring::CService::InitParticleLights()
{
    m_owner.m_lights.Init();
}

void CEffectsWiring::CService::InitParticleRenderer(int spriteVertices, int meshInstances, int chainsPerPattern)
{
    // A negative count would wrap when made unsigned, -1 becoming 4294967295, so anything below 1
    // turns into 0.
    auto count = [](int value) { return value > 0 ? uint32_t(value) : 0u; };
    m_owner.m_particles.Init(count(spriteVertices), count(meshInstances), count(chainsPerPattern));
}

void CEffectsWiring::CService::ShutdownWaterGenerator()
{
    // SetWaterParams takes all the settings together, so the present material name and both scales
    // are read and passed back unchanged while the first two go to false and 0.
    m_owner.m_water.SetWaterParams(false, 0.0f, m_owner.m_water.GetMaterialName(), m_owner.m_water.GetScale(0),
                                   m_owner.m_water.GetScale(1));
    m_owner.m_water.Shutdown();
}

void CEffectsWiring::CService::ShutdownParticleRenderer()
{
    m_owner.m_particles.Release();
}

void CEffectsWiring::CService::ShutdownParticleLights()
{
    m_owner.m_lights.Release();
}

void CEffectsWiring::CWorldPart::ResetRainMap()
{
    m_owner.m_rain.Clear();
}

void CEffectsWiring::CWorldPart::UpdateRainMap()
{
    CEffectsWiring& o = m_owner;
    SDrawCamera camera;
    const bool haveCamera = o.GetCamera(camera);
    CWorld* world = o.m_world.GetWorld();
    const bool rainEnable = r_rain_enable.GetInt() != 0;
    // The map ticks without a camera too, with the origin as its position, so that changes of the
    // enable and lock variables still reach it.
    o.m_rain.Tick(haveCamera ? camera.GetPosition() : Vec3(0.0f, 0.0f, 0.0f), rainEnable, r_rain_lock.GetInt() != 0,
                  o.m_hooks);
    // Rain placed where a level put it (a rain-map emitter that is not the
    // map's effect, which follows the camera) pauses with the rain all the
    // same.
    if (world != nullptr && o.m_rain.IsUsed())
    {
        // Either switch pauses the rain: with r_rain_enable at 1 but the map disabled, paused is
        // true. The map's state is read after its Tick, so it is this frame's.
        const bool paused = !rainEnable || !o.m_rain.IsEnabled();
        const CWorld::TEntityList& renderables = world->GetList(WL_RENDERABLES);
        for (uint32_t i = 0; i < renderables.Count(); ++i)
            if (renderables[i]->GetTypeFlags() & TYPE_PARTICLE_EMITTER)
            {
                auto* emitter = static_cast<CEntityParticleEmitter*>(renderables[i]);
                // Report counts spawn type 3 as rain emitters too. SetPaused is called only when
                // the state differs, so an emitter already in the wanted state is left alone.
                if (emitter->GetSpawnType() == 3 && emitter->GetPaused() != paused)
                    emitter->SetPaused(paused);
            }
    }
}

void CEffectsWiring::CWorldPart::AddRainMapFrameData()
{
    SDrawCamera camera;
    if (!m_owner.GetCamera(camera))
        return;
    // The variable governs the debug view alone; the emitters below are drawn either way.
    if (r_show_rain_map.GetInt() != 0)
        m_owner.m_rain.DrawDebug(m_owner.m_drawer, camera.GetPosition());
    // All visible emitters enter the frame through this call, not just the rain, so leaving out
    // this method would remove every particle drawn by DrawEmitters.
    m_owner.DrawEmitters(camera);
}

void CEffectsWiring::CWorldPart::TickWater(float gameDelta)
{
    CEffectsWiring& o = m_owner;
    // The scene's wind for this frame's emitter updates (which run later in
    // the tick).
    if (o.m_emitterEvents != nullptr && o.m_scene != nullptr)
        o.m_emitterEvents->SetWind(o.m_scene->GetValues().windVector[0], o.m_scene->GetValues().windVector[1]);
    o.m_gameDelta = gameDelta;
    const CWorld* world = o.m_world.GetWorld();
    // Without a world the last game time is kept, so time stands still for the water and does not
    // jump back to 0.
    if (world != nullptr)
        o.m_gameTime = world->GetSystem().GetClock().GetGameTime();
    // The water ticks without a world as well, and is then told that the layer has no water. Any
    // particle setting above 0 turns the particles on here, while AddWaterFrameData adds their
    // debug view only at exactly 2.
    o.m_water.Tick(world != nullptr && world->IsCurrentLayerWaterEnabled(), r_draw_water_ss_particles.GetInt() > 0, o.m_gameTime,
                   gameDelta, o.m_random, *o.m_waterScripts);
}

void CEffectsWiring::CWorldPart::AddWaterFrameData()
{
    CEffectsWiring& o = m_owner;
    SDrawCamera camera;
    SWaterDrawContext context;
    context.list = &o.m_renderer.GetMainFrame().GetRenderList(0);
    context.findShader = [](void* owner, uint16_t handle) -> const SShaderProgram* {
        return static_cast<CEffectsWiring*>(owner)->m_renderer.FindShader(handle);
    };
    // Both callbacks capture nothing and cast this pointer back to CEffectsWiring, so it must be
    // the wiring itself and not one of the nested parts.
    context.owner = &o;
    context.drawSurface = r_draw_water_ss.GetInt() != 0;
    const CWorld* world = o.m_world.GetWorld();
    context.mapStateActive = world != nullptr && world->IsCurrentLayerWaterEnabled();
    context.hasCamera = o.GetCamera(camera);
    // PrepareRender is called even without a camera; hasCamera tells it whether the position and
    // back vector were filled in.
    if (context.hasCamera)
    {
        context.cameraPosition = camera.GetPosition();
        context.cameraBack = camera.world.GetRow(2);
    }
    // The lights through the world's query, as the emitters' hooks ask.
    context.getLights = [](void* owner, uint32_t list, const AABB& box, uint8_t block[240]) {
        // The render layer is fixed at 0 for the water, whereas callers of the hook pass their
        // own.
        return static_cast<CEffectsWiring*>(owner)->m_hooks.GetLightsForBounds(list, block, box, 0);
    };
    const uint32_t records = o.m_water.PrepareRender(context);
    o.m_surfaceRecords += records;
    // A frame counts once however many records it added: frames with 3, 0 and 2 records give 5
    // records in 2 frames.
    o.m_surfaceFrames += records != 0 ? 1 : 0;
    if (o.m_water.AreParticlesOn() && r_draw_water_ss_particles.GetInt() == 2)
        o.m_water.DrawDebug(o.m_waterDebug);
}

void CEffectsWiring::CWaterDebugDraw::WireSphere(const Vec3& centre, float radius, uint32_t colour)
{
    constexpr uint32_t kOpaqueList = 19;
    m_owner.m_drawer.DrawWireSphereAt(colour, centre, radius, kOpaqueList);
}

void CEffectsWiring::CWaterDebugDraw::Label(const Vec3& point, uint32_t colour, const char* text)
{
    constexpr int kTextList = 41;
    // The font manager is optional: without one the labels are dropped, while the spheres are
    // still drawn.
    if (m_owner.m_fonts != nullptr)
        m_owner.m_fonts->DrawText3D(point, colour, text, String("generic"), 0, Vec2(0.0f, 0.0f), kTextList);
}

void CEffectsWiring::CWaterSurface::RegisterWaterArea(const void* volume, const Vec3& position,
                                                      const Quaternion& rotation, const Vec3& halfExtents)
{
    m_owner.m_water.RegisterWaterArea(volume, position, rotation, halfExtents);
}

void CEffectsWiring::CWaterSurface::UnregisterWaterArea(const void* volume)
{
    // The volume pointer is all that names the area here, so it must be the one given to
    // RegisterWaterArea.
    m_owner.m_water.UnregisterWaterArea(volume);
}

bool CEffectsWiring::CWaterSurface::HasWaves()
{
    return m_owner.m_water.IsEnabled();
}

void CEffectsWiring::CWaterSurface::EvaluateSurface(const Vec3& point, Vec3& surfacePoint, Vec3& normal)
{
    // surfacePoint carries the query point into the water's evaluation and the result out of it,
    // so it must be set first.
    surfacePoint = point;
    if (!m_owner.m_water.IsEnabled())
    {
        // Water that is off answers as a level plane through the point: the point comes back
        // unchanged, with the normal along +Z.
        normal = Vec3(0.0f, 0.0f, 1.0f);
        return;
    }
    // The time is the one TickWater stored, so all queries between two ticks see the same waves.
    m_owner.m_water.EvaluateSurface(surfacePoint, normal, m_owner.m_gameTime);
}

bool CEffectsWiring::GetCamera(SDrawCamera& camera) const
{
    const CEntityCamera* entity = m_world.GetCamera();
    if (entity == nullptr)
        return false;
    // The inverted view gives the camera's axes and position in world space; AddWaterFrameData
    // relies on this when it takes row 2 as the back vector.
    camera = SDrawCamera::Make(MatrixRigidInverse(entity->GetView()), entity->GetProjection(0, 2), entity->GetFar());
    return true;
}

// Reads the console variables into one context, which DrawEmitters makes once per pass, so that
// all emitters of a pass are drawn under the same settings.
SParticleDrawContext CEffectsWiring::MakeDrawContext(const SDrawCamera& camera)
{
    SParticleDrawContext context;
    // Only the address is kept, so the camera must live as long as the context is in use.
    context.camera = &camera;
    context.hooks = &m_hooks;
    context.offscreenEnable = r_offscreen_enable.GetInt() != 0;
    context.offscreenForceOn = r_offscreen_force_on.GetInt() != 0;
    context.offscreenMinDistance = r_offscreen_min_distance.GetFloat();
    context.drawFogVolumes = r_draw_fog_volumes.GetInt() != 0;
    context.showParticles = r_show_particles.GetInt();
    context.drawMeshParticles = r_draw_mesh_particles.GetInt() != 0;
    context.backBufferWidth = m_renderer.GetOutputWidth();
    context.backBufferHeight = m_renderer.GetOutputHeight();
    return context;
}

void CEffectsWiring::DrawEmitters(const SDrawCamera& camera)
{
    CWorld* world = m_world.GetWorld();
    if (world == nullptr)
        return;
    const SParticleDrawContext context = MakeDrawContext(camera);
    const CWorld::TEntityList& renderables = world->GetList(WL_RENDERABLES);
    for (uint32_t i = 0; i < renderables.Count(); ++i)
    {
        if ((renderables[i]->GetTypeFlags() & TYPE_PARTICLE_EMITTER) == 0)
            continue;
        auto* emitter = static_cast<CEntityParticleEmitter*>(renderables[i]);
        // The boxes of the emitters simulated this frame.
        if (r_show_sim_particles.GetInt() > 0 &&
            (emitter->GetEmitterAlwaysSimulateValue() || emitter->IsVisibleThisFrame()))
            m_drawer.DrawBox3D(kSimulatedBoxColour, emitter->GetBoundingBox(), particle_renderer::kListTranslucent);
        // This test comes after the box, because an emitter that is always simulated gets its box
        // even when it is not visible.
        if (!emitter->IsVisibleThisFrame())
            continue;
        const SParticleDrawResult result = emitter->Draw(m_particles, m_lights, m_renderer.GetMainFrame().GetRenderList(0),
                                                         context, emitter->GetTime());
        // A result with mesh records is counted as mesh only, even if added is set too.
        if (result.meshRecords > 0)
        {
            m_meshRecords += result.meshRecords;
            m_meshInstances += result.meshInstances;
        }
        else if (result.added)
        {
            ++m_spriteRecords;
            // A sprite is two triangles, so a result of 200 triangles adds 100 sprites.
            m_spritesDrawn += result.triangles / 2;
        }
    }
}

// Mixes two kinds of figures: the record and instance totals grow from frame to frame, while the
// emitter figures are summed afresh from the world's present renderables.
void CEffectsWiring::Report(CReportWriter& out)
{
    out.Line("particle renderer initialised %s, shader keys %u, sprite records %u, sprites drawn %u",
             m_particles.IsInitialised() ? "yes" : "no", m_particles.GetShaderReferences(), m_spriteRecords,
             m_spritesDrawn);
    out.Line("mesh particle records %u, mesh particle instances %u", m_meshRecords, m_meshInstances);
    // A buffer handle other than 0 is taken as the sign that the lights were initialised.
    out.Line("particle lights initialised %s, lights this frame %u", m_lights.GetBuffer() != 0 ? "yes" : "no",
             m_renderer.GetMainFrame().particleLightCount);
    const AABB& rainBox = m_rain.GetRainBounds();
    const AABB& geometry = m_rain.GetGeometryBounds();
    out.Line("rain map used %s, enabled %s, grid %ux%u from \"%s\", box (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f) "
             "in the geometry's (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)",
             m_rain.IsUsed() ? "yes" : "no", m_rain.IsEnabled() ? "yes" : "no", m_rain.GetWidth(), m_rain.GetHeight(),
             m_rain.GetPath().GetText(), double(rainBox.min.x), double(rainBox.min.y), double(rainBox.min.z),
             double(rainBox.max.x), double(rainBox.max.y), double(rainBox.max.z), double(geometry.min.x),
             double(geometry.min.y), double(geometry.min.z), double(geometry.max.x), double(geometry.max.y),
             double(geometry.max.z));
    const CRainMap::SQueries& queries = m_rain.GetQueries();
    uint32_t rainEmitters = 0, drops = 0, pausedEmitters = 0;
    uint32_t emitters = 0, particles = 0;
    unsigned long long spawned = 0, died = 0, collisions = 0;
    // Without a world the emitter sums are printed as 0, and the other lines still appear.
    if (const CWorld* world = m_world.GetWorld())
    {
        const CWorld::TEntityList& renderables = world->GetList(WL_RENDERABLES);
        for (uint32_t i = 0; i < renderables.Count(); ++i)
            if (renderables[i]->GetTypeFlags() & TYPE_PARTICLE_EMITTER)
            {
                const auto* emitter = static_cast<const CEntityParticleEmitter*>(renderables[i]);
                if (emitter->GetSpawnType() == 3)
                {
                    // Rain emitters are a part of the whole: they are counted here and again in
                    // the totals below, so the two lines must not be added together.
                    ++rainEmitters;
                    drops += emitter->GetParticleCount();
                    pausedEmitters += emitter->GetPaused() ? 1 : 0;
                }
                ++emitters;
                particles += emitter->GetParticleCount();
                // The spawned, died and collision totals are kept by each emitter, so the printed
                // sums can fall when an emitter leaves the list.
                spawned += emitter->GetSpawnedTotal();
                died += emitter->GetRemovedTotal();
                collisions += emitter->GetCollisionTotal();
            }
    }
    // The emitter records are the same counter as the sprite records in the first line; mesh
    // records are not in it.
    out.Line("particle emitters %u, particles %u, spawned %llu, died %llu, emitter records %u, collisions %llu",
             emitters, particles, spawned, died, m_spriteRecords, collisions);
    out.Line("rain emitters %u (paused %u), rain drops %u; rain map queries: drops asked %llu, placed %llu, "
             "in the rain asked %llu, answered yes %llu",
             rainEmitters, pausedEmitters, drops, static_cast<unsigned long long>(queries.dropsAsked.load()),
             static_cast<unsigned long long>(queries.dropsPlaced.load()),
             static_cast<unsigned long long>(queries.rainingAsked.load()),
             static_cast<unsigned long long>(queries.rainingYes.load()));
    out.Line("water areas %u, water surface %s", m_water.GetAreas().Count(), m_water.IsEnabled() ? "on" : "off");
    out.Line("water surface mesh %s, surface records %u in %u frames",
             m_water.GetGeometry() != nullptr ? "loaded" : "none", m_surfaceRecords, m_surfaceFrames);
}
