/*
 * Turns the machine entries of a level description into skinned meshes in the world, gives those
 * that no move agent drives an agent with a blend-tree controller, and removes them again. A load
 * clears the previous set first, then fills two lists in step, mesh ids and blend-tree tables, so
 * one index serves both. The remembered world decides whether the ids may still be looked up;
 * clearing, mesh access and the report each check it.
 */
#include "program/LevelMachines.h"

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "program/AnimationAgentsStandIn.h"
#include "program/LevelAnimatedMeshes.h"
#include "program/ProgramReport.h"
#include "program/SkinnedMeshStandIn.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <string>


namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;
} // namespace

CLevelMachines::~CLevelMachines() { ClearLevelCreatures(); }

// Ids in m_meshes mean something only in the world that issued them, so a world that is gone or
// has been replaced by another gives null, and the callers then skip their entity lookups.
CWorld* CLevelMachines::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

void CLevelMachines::ClearLevelCreatures()
{
    CWorld* world = LiveWorld();
    // Without a live world the loop still runs, because the agents are held outside the world and
    // must be dropped by id either way; only the entity half is skipped.
    for (uint32_t id : m_meshes)
    {
        // The controller goes with the agent, while its skeleton lives.
        m_agents.RemoveAgent(int32_t(id));
        CEntity* mesh = world != nullptr ? world->GetEntity(id) : nullptr;
        if (mesh == nullptr)
            continue;
        if (mesh->IsAttached())
            mesh->DetachFromWorld(*world);
        world->RemoveEntity(*mesh);
    }
    m_meshes.clear();
    m_blendTrees.clear();
    m_madeIn = nullptr;
}

void CLevelMachines::GiveController(int64_t index, const CScriptObject& table, CEntity& mesh)
{
    m_agents.AddAgent(mesh);
    // The agent is added before this, as SetController addresses it by the mesh's entity id. When
    // no controller results, the agent stays without one.
    std::unique_ptr<CBlendTreeController> controller =
        MakeLevelBlendTree(m_animation.GetBlendTreeFactory(), table, mesh, "Level machine", index);
    if (controller != nullptr)
        m_agents.SetController(int32_t(mesh.GetId()), std::move(controller));
}

CEntity* CLevelMachines::GetMachineMesh(uint32_t index) const
{
    CWorld* world = LiveWorld();
    return world != nullptr && index < m_meshes.size() ? world->GetEntity(m_meshes[index]) : nullptr;
}

uint32_t CLevelMachines::MakeLevelCreatures(CWorld& world, const CScriptObject& machines)
{
    ClearLevelCreatures();
    if (!machines.IsArray())
        return 0;
    m_madeIn = &world;
    for (int64_t i = 0; i < machines.GetSize(); ++i)
    {
        const CScriptObject description = machines.GetValue(CScriptKey(i));
        CSkinnedMeshStandIn* mesh = MakeLevelAnimatedMesh(world, description, "Level machine", i);
        if (mesh == nullptr)
            continue;
        // Both lists grow before the rig is checked, so a mesh with an unusable skeleton is still
        // counted and later removed, with an empty table beside it. Skipped entries leave no gap:
        // if entry 1 of three makes no mesh, entry 2 becomes machine 1.
        m_meshes.push_back(mesh->GetId());
        m_blendTrees.emplace_back();
        CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh->GetSkeleton());
        if (skeleton == nullptr || !skeleton->IsValid())
        {
            ReportMessage("Level machine %lld: its rig %s does not load", static_cast<long long>(i),
                          description.GetString("Rig"));
            continue;
        }
        // The table is loaded first even for a machine a move agent drives, since
        // GetMachineBlendTree hands it out; testing the set first would leave that table unloaded.
        if (LoadLevelBlendTreeTable(description.GetValue("BlendTree"), m_blendTrees.back(), "Level machine", i) &&
            m_drivenByAgents.count(uint32_t(i)) == 0)
            GiveController(i, m_blendTrees.back(), *mesh);
    }
    return uint32_t(m_meshes.size());
}

void CLevelMachines::Report(CReportWriter& out) const
{
    CWorld* world = LiveWorld();
    out.Line("machines %zu", world != nullptr ? m_meshes.size() : size_t(0));
    if (world == nullptr)
        return;
    for (size_t i = 0; i < m_meshes.size(); ++i)
    {
        auto* mesh = dynamic_cast<CSkinnedMeshStandIn*>(world->GetEntity(m_meshes[i]));
        CAnimAnimatedSkeleton* skeleton = mesh != nullptr ? AsAnimAnimatedSkeleton(mesh->GetSkeleton()) : nullptr;
        if (skeleton == nullptr || !skeleton->IsValid())
            continue;
        const CBlendTreeController* controller =
            m_animation.GetAgents().GetBlendTreeController(int32_t(m_meshes[i]));
        std::string state = "none";
        const int32_t base = controller != nullptr ? controller->FindFSMIndex(String("Base")) : -1;
        if (base >= 0)
        {
            const CBlendTreeFSM& fsm = controller->GetFSM(uint32_t(base));
            const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
            state = definition.IsState(fsm.GetCurrentState())
                        ? definition.GetState(uint32_t(fsm.GetCurrentState())).GetName().GetText()
                        : "-";
        }
        // Each bone's turn against the root's frame: the angle of their
        // relative rotation.
        const Quaternion root = skeleton->GetAttachmentGlobalOrientation(String(skeleton->GetBoneName(0)));
        std::string turns;
        for (uint32_t bone = 1; bone < skeleton->GetBoneCount(); ++bone)
        {
            const String name(skeleton->GetBoneName(bone));
            const Quaternion q = skeleton->GetAttachmentGlobalOrientation(name);
            // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps
            // rounding from pushing acos into NaN. A dot of 0.966 gives an acos of about 15
            // degrees, doubled to a turn of 30.
            const float dot = std::fabs(root.x * q.x + root.y * q.y + root.z * q.z + root.w * q.w);
            const float angle = 2.0f * std::acos(std::fmin(1.0f, dot)) / kDegrees;
            char text[96];
            std::snprintf(text, sizeof text, "%s%s %.1f", turns.empty() ? "" : ", ", name.GetText(), double(angle));
            turns += text;
        }
        out.Line("machine %zu: Base=%s; bones turned %s degrees", i, state.c_str(), turns.c_str());
    }
}
