/*
 * Connects the agents manager to the running program and owns both the manager and the environment
 * it asks. Every environment call that needs the world, physics or sound asks its source function
 * again, so a service that comes or goes between calls is noticed, and a missing one gives a
 * neutral answer instead of an error. The character host is the exception: it is made once and
 * stays bound to its first physics world. The service fills in the manager's after-physics tick
 * with the level's work, and hands out the animation adapter and voice players that lean on the
 * same manager.
 */
#include "program/AgentsService.h"

#include "agents/AgentVoicePlayer.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "program/ProgramReport.h"
#include "world/World.h"

#include <cstdio>

// ---- Environment

bool CProgramAgentsEnvironment::IsLevelStaticRayClear(const Vec3& a, const Vec3& b)
{
    // Two ways to have no world: the function was never set, or it answers null. Calling an empty
    // std::function would throw, hence the first test.
    CPhysicsWorld* world = physics ? physics() : nullptr;
    if (world == nullptr)
        return true;
    CPhysicsContactInfo hit;
    // Layer 3: EPL_LevelStatic.
    world->Trace(kit::Vector4(a.x, a.y, a.z), kit::Vector4(b.x, b.y, b.z), LayerBit(3), hit, false);
    // With no physics world the ray counts as clear, so callers see an unobstructed level rather
    // than a blocked one.
    return !hit.hit;
}

kit::World* CProgramAgentsEnvironment::GetPhysicsWorld()
{
    CPhysicsWorld* world = physics ? physics() : nullptr;
    return world != nullptr ? world->GetKitWorld() : nullptr;
}

CPhysicsWorld* CProgramAgentsEnvironment::GetCharacterPhysics()
{
    CPhysicsWorld* world = physics ? physics() : nullptr;
    // Stricter than GetPhysicsWorld: a world that exists but is not up is withheld too, and so
    // GetCharacterHost makes no host over it.
    return world != nullptr && world->IsUp() ? world : nullptr;
}

IPhysicsCharacterHost* CProgramAgentsEnvironment::GetCharacterHost()
{
    CPhysicsWorld* world = GetCharacterPhysics();
    if (system == nullptr || world == nullptr)
        return nullptr;
    if (m_characterHost == nullptr)
    {
        // The listener is asked once, here, so the host is built with whatever it answers at this
        // moment, null included.
        m_characterHost = std::make_unique<CPhysicsCharacterHost>(*world, *system, listener ? listener() : nullptr);
        // Kept only to compare addresses below; it is not read through.
        m_characterHostWorld = world;
    }
    // Characters keep the host: a second physics world gets none.
    return world == m_characterHostWorld ? m_characterHost.get() : nullptr;
}

void CProgramAgentsEnvironment::Warning(const char* text) { std::fprintf(stderr, "agents: %s\n", text); }

uint64_t CProgramAgentsEnvironment::PlaySound(const SAgentSoundRequest& request)
{
    CSoundEngine* engine = sound ? sound() : nullptr;
    if (engine == nullptr)
        return 0;
    const std::string name = request.eventName.c_str();
    // An offset of zero or less takes the plain start; only a positive one starts the sound part
    // way in.
    CSoundInstance* instance = request.startOffset > 0.0f
                                   ? engine->PlayFromTime(name, request.startOffset, &request.position)
                                   : engine->PlayAndForget(name, &request.position);
    // Zero is the answer for no sound, both here and without an engine.
    if (instance == nullptr)
        return 0;
    if (request.follow != nullptr)
        instance->SetEntity(int32_t(request.follow->GetId()));
    if (request.volume != 1.0f)
        instance->SetVolume(request.volume);
    if (request.pitch != 0.0f)
        instance->SetPitch(request.pitch);
    // The event's "Range": the instance's roll-off range, the rest of its
    // properties as they are.
    CSoundInstanceProperties properties;
    // Reads the current properties first and changes one field, so writing them back keeps the
    // others. If they can't be read, nothing is written.
    if (request.propertyValue > 0.0f && instance->GetSoundProperties(properties))
    {
        properties.fRolloffRange = request.propertyValue;
        instance->SetSoundProperties(properties);
    }
    return instance->GetId();
}

bool CProgramAgentsEnvironment::IsPlayingById(uint64_t id)
{
    CSoundEngine* engine = sound ? sound() : nullptr;
    return engine != nullptr && engine->IsPlayingById(id);
}

void CProgramAgentsEnvironment::StopSoundById(uint64_t id)
{
    if (CSoundEngine* engine = sound ? sound() : nullptr)
        engine->StopSoundById(id);
}

float CProgramAgentsEnvironment::GetOcclusionToListener(const Vec3& point)
{
    CSoundEngine* engine = sound ? sound() : nullptr;
    return engine != nullptr ? engine->GetOcclusionToListener(point) : 0.0f;
}

void CProgramAgentsEnvironment::Trace(const Vec3& a, const Vec3& b, uint32_t layerMask, CPhysicsContactInfo& out)
{
    // Without a world, out is left exactly as the caller passed it, so it should arrive freshly
    // constructed.
    if (CPhysicsWorld* world = physics ? physics() : nullptr)
        world->Trace(kit::Vector4(a.x, a.y, a.z), kit::Vector4(b.x, b.y, b.z), layerMask, out, false);
}

bool CProgramAgentsEnvironment::TraceWater(const Vec3& a, const Vec3& b, CPhysicsContactInfo& out)
{
    CPhysicsWorld* world = physics ? physics() : nullptr;
    return world != nullptr && world->TraceWater(kit::Vector4(a.x, a.y, a.z), kit::Vector4(b.x, b.y, b.z), out);
}

// ---- The service

CAgentsService::CAgentsService(PathLib::CPathfindManager& pathfinder) : m_manager(m_environment, pathfinder) {}

CAgentsService::~CAgentsService()
{
    // Members end in reverse order of declaration: the manager goes after this body but before the
    // environment, so whatever it still asks finds an environment that answers null.
    m_environment.world = nullptr;
    m_environment.physics = nullptr;
    m_environment.sound = nullptr;
    m_environment.listener = nullptr;
}

std::unique_ptr<IAgentVoicePlayer> CAgentsService::NewVoicePlayer()
{
    return std::make_unique<CAgentVoicePlayer>(m_environment, m_manager.GetRandom());
}

IAnimationAgents& CAgentsService::GetAnimationAgents(IAnimationAgents* fallback)
{
    // A second call destroys the earlier adapter, so a reference from the first call must no
    // longer be used.
    m_animationAgents = std::make_unique<CAnimationAgentsAdapter>(m_manager, fallback);
    return *m_animationAgents;
}

void CAgentsService::CProgramManager::PostPhysicsStep()
{
    // The manager's own tick comes first, so the level's work sees its results for this step.
    CAgentsManager::PostPhysicsStep();
    if (levelScriptWork)
        levelScriptWork();
}

namespace
{
uint32_t CountGridObjects(const CMapObjectGrid& grid)
{
    // Sums the cells, so an object listed in two cells would count twice.
    uint32_t count = 0;
    for (uint32_t j = 0; j < grid.GetCellCountY(); ++j)
        for (uint32_t i = 0; i < grid.GetCellCountX(); ++i)
            count += grid.GetCell(i, j).Count();
    return count;
}
}

void CAgentsService::Report(CReportWriter& out) const
{
    uint32_t agents = 0;
    uint32_t creatures = 0;
    // GetWorld is not const, so the const report casts that away to ask it.
    if (CWorld* world = const_cast<CProgramAgentsEnvironment&>(m_environment).GetWorld())
        for (uint32_t i = 0; i < world->GetAgentCount(); ++i)
            if (const auto* agent = dynamic_cast<const CMoveAgent*>(world->GetAgentAt(i)))
            {
                // Agents that are not CMoveAgent are left out of both counts. Props are the
                // remainder: 5 move agents with 3 creatures print as props 2.
                ++agents;
                creatures += agent->GetBehavior()->IsKind(KIND_CREATURE) ? 1u : 0u;
            }
    CAgentsManager& manager = const_cast<CProgramManager&>(m_manager);
    out.Line("agents %u (creatures %u, props %u), moving %u, registered creatures %u, zones default %u moveable %u "
             "passive %u flyer %u, zone events %llu, physics triggers %u, controllers %u, grid objects %u",
             agents, creatures, agents - creatures, manager.GetMovingAgents().Count(), manager.GetCreatures().Count(),
             manager.CountZones(TRIGGER_TYPE_DEFAULT), manager.CountZones(TRIGGER_TYPE_MOVEABLE),
             manager.CountZones(TRIGGER_TYPE_PASSIVE), manager.CountZones(TRIGGER_TYPE_FLYER),
             (unsigned long long)manager.GetZoneEventCount(), manager.GetPhysicsTriggers().GetCount(),
             manager.GetPhysicsSystemControllers()->Count(), CountGridObjects(*manager.GetMapObjectGrid()));
}
