/*
 * Follows the creatures a level script lists in q_LevelCreatures, reports on their skeletons,
 * agents and controllers, and takes them down at the end. Follow turns each table of the record's
 * Made array into an SCreature, mostly ids, when the Load count or the world changes. OnFrame
 * calls it while scripts are free, and RemoveAtShutdown once more before removing anything. The
 * getters and the reports go through LiveWorld, so ids are looked up only in the world they were
 * read in.
 */
#include "program/LevelScriptCreatures.h"

#include "agents/MoveAgent.h"
#include "agents/NPCMoveBehavior.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "program/LevelValues.h"
#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "script/api/ScriptAgentRegistry.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "world/AngleUnits.h"
#include "world/AnimationEvents.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Does nothing for id 0 or an entity already gone, so the shutdown can pass each id of a creature
// without knowing what went with its agent.
void RemoveEntity(CWorld& world, uint32_t id)
{
    CEntity* entity = id != 0 ? world.GetEntity(id) : nullptr;
    if (entity == nullptr)
        return;
    if (entity->IsAttached())
        entity->DetachFromWorld(world);
    world.RemoveEntity(*entity);
}

// An entity id of the script's answer: 0 for none (-1, missing).
uint32_t EntityId(const CScriptObject& entry, const char* key)
{
    // A missing key is told apart from a number here, then both it and anything not positive come
    // out as 0.
    const int64_t id = entry.GetValue(key).IsNull() ? -1 : entry.GetInt(key);
    return id > 0 ? uint32_t(id) : 0u;
}

// The skeleton of the mesh of that id; null when it is gone or has none.
CAnimAnimatedSkeleton* SkeletonOf(CWorld& world, uint32_t mesh)
{
    CEntity* entity = mesh != 0 ? world.GetEntity(mesh) : nullptr;
    return entity != nullptr ? AsAnimAnimatedSkeleton(entity->GetAnimatedSkeleton()) : nullptr;
}

// The table is indexed by the steering state's number, so its order must follow that enumeration:
// 3 gives "following". A number outside the table gives "?" instead of reading past its end.
const char* PathStateName(int32_t state)
{
    static const char* const names[] = {"idle", "searching", "failed", "following", "blocked", "held"};
    return state >= 0 && state < int32_t(sizeof(names) / sizeof(names[0])) ? names[state] : "?";
}
} // namespace

// The destructor runs the full removal, so the world service, the agent registry and the animation
// system must outlive this object.
CLevelScriptCreatures::~CLevelScriptCreatures() { RemoveAtShutdown(); }

// Null unless the current world is the one Follow last read. Ids from another world could name
// unrelated entities in this one.
CWorld* CLevelScriptCreatures::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

void CLevelScriptCreatures::RemoveAtShutdown()
{
    // A level loaded since the last frame is the one standing.
    if (CWorld* world = m_world.GetWorld())
        Follow(*world);
    if (CWorld* world = LiveWorld())
        for (const SCreature& creature : m_creatures)
        {
            // The agent takes its mesh along (and the box on its hand off
            // it); a mesh without an agent goes by itself.
            if (CMoveAgent* agent = CScriptAgentRegistry::FindInWorld(world, creature.agent);
                agent != nullptr && m_agents.Owns(agent))
                m_agents.Destroy(agent);
            // Comes after the agent is destroyed: if the mesh went with it, the lookup finds
            // nothing and the call has no effect.
            RemoveEntity(*world, creature.mesh);
            RemoveEntity(*world, creature.carried);
            RemoveEntity(*world, creature.box);
        }
    // Blockers belong to the animation system and not to the world, so they are released even when
    // no world is standing.
    for (const SCreature& creature : m_creatures)
        if (creature.hasBlocker)
            m_animation.GetIKBlockers().RemoveBlocker(creature.blocker);
    m_creatures.clear();
    m_madeIn = nullptr;
    m_load = -1;
    m_frames = 0;
}

// Replaces the list when a new level has made its record. The old entries are only forgotten here;
// no entity, agent or blocker is removed.
void CLevelScriptCreatures::Follow(CWorld& world)
{
    const int64_t load = GetLevelScriptCount("q_LevelCreatures", "Load", -1);
    if (load == m_load && &world == m_madeIn)
        return;
    m_load = load;
    m_madeIn = &world;
    m_creatures.clear();
    // The frame count restarts with the list, so the report's "after N frames" is about the
    // present creatures.
    m_frames = 0;
    const CScriptObject made = GetLevelScriptRecord("q_LevelCreatures").GetValue("Made");
    if (!made.IsArray())
        return;
    for (int64_t i = 0; i < made.GetSize(); ++i)
    {
        const CScriptObject entry = made.GetValue(CScriptKey(i));
        if (!entry.IsTable())
            continue;
        SCreature creature;
        // The table is kept along with the ids because ReportNpc reads Goal and Task from it at
        // report time.
        creature.entry = entry;
        creature.mesh = EntityId(entry, "Mesh");
        // Agents use -1 for none, unlike the entity ids, where it is 0.
        creature.agent = entry.GetValue("Agent").IsNull() ? -1 : int32_t(entry.GetInt("Agent"));
        creature.box = EntityId(entry, "Box");
        creature.carried = EntityId(entry, "Carried");
        creature.lookBone = entry.GetValue("LookBone").IsNull() ? -1 : int32_t(entry.GetInt("LookBone"));
        // Brought into 0 to 2 so that it always names a row of the bone's rotation: 4 becomes 1.
        // The cast to unsigned comes first, as the remainder of a negative number could be
        // negative.
        creature.aimAxis = uint32_t(entry.GetInt("Aim")) % 3;
        if (const char* point = entry.GetString("Carry"))
            creature.carryPoint = String(point);
        const CScriptObject blocker = entry.GetValue("Blocker");
        // A flag of its own, so that a blocker id of 0 is not mistaken for no blocker.
        creature.hasBlocker = !blocker.IsNull();
        creature.blocker = creature.hasBlocker ? int32_t(entry.GetInt("Blocker")) : 0;
        // The world's counter runs on over its whole life, so its value now is noted and
        // subtracted later: 40 here and 52 at the report give 12 events. They are the world's
        // events, not this creature's alone.
        creature.eventsAtStart = world.GetAnimationEvents().GetFiredTotal();
        m_creatures.push_back(creature);
    }
}

void CLevelScriptCreatures::OnFrame(bool scriptsFree)
{
    CWorld* world = m_world.GetWorld();
    if (world == nullptr)
        return;
    // The record is script data, so it is read only when the caller says scripts are free; until
    // then the previous list stays.
    if (scriptsFree)
        Follow(*world);
    if (!m_creatures.empty())
        ++m_frames;
    for (SCreature& creature : m_creatures)
        WatchFeet(*world, creature);
}

// Null when the world has changed since Follow, when the index is past the list or when the agent
// is no longer found. The other getters build on this and pass the null on.
CMoveAgent* CLevelScriptCreatures::GetAgent(uint32_t index) const
{
    CWorld* world = LiveWorld();
    return world != nullptr && index < m_creatures.size()
               ? CScriptAgentRegistry::FindInWorld(world, m_creatures[index].agent)
               : nullptr;
}

int32_t CLevelScriptCreatures::GetAgentId(uint32_t index) const
{
    CMoveAgent* agent = GetAgent(index);
    return agent != nullptr ? agent->GetId() : -1;
}

CBlendTreeController* CLevelScriptCreatures::GetController(uint32_t index) const
{
    CMoveAgent* agent = GetAgent(index);
    return agent != nullptr && agent->GetBehavior() != nullptr ? agent->GetBehavior()->GetBlendTreeController()
                                                               : nullptr;
}

// The first pass adds up the totals for the summary line and the second prints the details of each
// creature. Creatures without a valid skeleton count in the number of creatures but get no lines
// of their own.
void CLevelScriptCreatures::Report(CReportWriter& out) const
{
    CWorld* world = LiveWorld();
    if (world == nullptr || m_creatures.empty())
    {
        // Also printed when a new world has come up that Follow has not read yet.
        out.Line("creatures 0");
        return;
    }
    CTransformManager& transforms = world->GetTransformManager();
    uint32_t skeletons = 0, procedures = 0, nodes = 0, hung = 0, updates = 0;
    for (const SCreature& creature : m_creatures)
    {
        CAnimAnimatedSkeleton* skeleton = SkeletonOf(*world, creature.mesh);
        if (skeleton == nullptr || !skeleton->IsValid())
            continue;
        ++skeletons;
        updates += skeleton->GetPhaseCounts().steps;
        procedures += skeleton->GetTransformProcedureCount();
        for (uint32_t a = 0; a < skeleton->GetAttachmentCount(); ++a)
        {
            const uint32_t node = skeleton->GetAttachment(a).node;
            // An attachment without a transform node has nothing hanging from it.
            if (node == CTransformManager::NO_NODE)
                continue;
            ++nodes;
            // Counts the node's direct children only, not what hangs from those in turn.
            for (uint32_t child = transforms.GetFirstChild(node); child != CTransformManager::NO_NODE;
                 child = transforms.GetNextSibling(child))
                ++hung;
        }
    }
    out.Line("creatures %u: skeletons %u, transform procedures %u, attachment nodes %u, entities hung %u, skeleton "
             "updates %u",
             uint32_t(m_creatures.size()), skeletons, procedures, nodes, hung, updates);
    for (uint32_t i = 0; i < uint32_t(m_creatures.size()); ++i)
    {
        const SCreature& creature = m_creatures[i];
        CAnimAnimatedSkeleton* skeleton = SkeletonOf(*world, creature.mesh);
        if (skeleton == nullptr || !skeleton->IsValid())
            continue;
        CEntity* box = world->GetEntity(creature.box);
        if (box != nullptr && creature.lookBone >= 0)
        {
            // The bone's aim axis in the world against the way to the box.
            const String bone(skeleton->GetBoneName(uint32_t(creature.lookBone)));
            const Vec3 from = skeleton->GetAttachmentGlobalPosition(bone);
            const Matrix44 frame = QuaternionToMatrix(skeleton->GetAttachmentGlobalOrientation(bone));
            // The matrix rows are the bone's axes in the world, and aimAxis says which of them
            // should point at the box.
            Vec3 aim = frame.GetRow(int(creature.aimAxis));
            Vec3 toBox = box->GetWorldPosition() - from;
            aim.Normalise();
            toBox.Normalise();
            // Rounding can take the dot product of two unit vectors slightly past 1, where acos
            // gives NaN, hence the clamp. The division turns radians into degrees: a dot product
            // of 0 gives 90.
            const float off = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(aim, toBox)))) / kDegreesToRadians;
            out.Line("creature %u: %s aims %.1f degrees off its box", i, bone.GetText(), double(off));
        }
        CEntity* carried = world->GetEntity(creature.carried);
        if (carried != nullptr && carried->IsAttached() && !creature.carryPoint.IsEmpty())
        {
            const Vec3 point = skeleton->GetAttachmentGlobalPosition(creature.carryPoint);
            // The carried entity's transform may be out of date after its parent moved, so it is
            // brought up to date before its position is read.
            transforms.UpdateIfDirty(carried->GetTransformNode());
            const Vec3 at = carried->GetWorldPosition();
            out.Line("creature %u: carries a box on %s at (%.2f, %.2f, %.2f), %.3f from the point", i,
                     creature.carryPoint.GetText(), double(at.x), double(at.y), double(at.z),
                     double((at - point).Length()));
        }
        CMoveAgent* agent = GetAgent(i);
        if (agent != nullptr && skeleton->GetIK() != nullptr)
        {
            // The feet in the world as the last frame left them.
            std::string feet;
            const CSkeletonIK& ik = *skeleton->GetIK();
            for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
            {
                const int32_t bone = ik.GetFootBone(CSkeletonIK::ELeg(leg));
                // A negative index means the skeleton has no foot bone for that leg.
                if (bone < 0)
                    continue;
                const String name(skeleton->GetBoneName(uint32_t(bone)));
                char text[64];
                // Only the height is printed for a foot. A long bone name is cut to fit the
                // buffer, not written past it.
                std::snprintf(text, sizeof(text), "%s%s at %.3f", feet.empty() ? "" : ", ", name.GetText(),
                              double(skeleton->GetAttachmentGlobalPosition(name).z));
                feet += text;
            }
            out.Line("creature %u: IK %s, offset %.3f m, feet %s; constraints applied %u", i,
                     skeleton->IsIKEnabled() ? "on" : "off", double(agent->GetVisualVerticalOffset()),
                     feet.empty() ? "none" : feet.c_str(), skeleton->GetConstraintsApplied());
            ReportFeet(out, i, *world, creature);
        }
        const CAnimAnimatedSkeleton::SPhaseCounts& phases = skeleton->GetPhaseCounts();
        out.Line("creature %u: phases steps %u, procedures %u, constraints %u, attachments %u", i, phases.steps,
                 phases.procedures, phases.constraints, phases.attachments);
        ReportController(out, i, creature);
    }
}

// Prints the controller's running state machines with their current states, as "name=state" pairs
// parted by spaces. A creature without an agent, a behaviour or a controller gets no line.
void CLevelScriptCreatures::ReportController(CReportWriter& out, uint32_t index, const SCreature& creature) const
{
    CBlendTreeController* controller = GetController(index);
    if (controller == nullptr)
        return;
    std::string states;
    uint32_t running = 0;
    for (uint32_t f = 0; f < controller->GetFSMCount(); ++f)
    {
        const CBlendTreeFSM& fsm = controller->GetFSM(f);
        if (!fsm.IsRunning())
            continue;
        ++running;
        const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
        states += std::string(states.empty() ? "" : " ") + definition.GetName().GetText() + "=" +
                  (definition.IsState(fsm.GetCurrentState())
                       ? definition.GetState(uint32_t(fsm.GetCurrentState())).GetName().GetText()
                       : "-");
    }
    CAnimAnimatedSkeleton* skeleton = controller->GetSkeleton();
    // The skeleton and its kit skeleton may each be missing; the line is still printed, with 0 for
    // their counts.
    const anim::AnimatedSkeleton* kit = skeleton != nullptr ? skeleton->GetKitSkeleton() : nullptr;
    CWorld* world = LiveWorld();
    const uint64_t events =
        world != nullptr ? world->GetAnimationEvents().GetFiredTotal() - creature.eventsAtStart : 0;
    out.Line("creature %u: controller of agent %d: machines running %u, states %s; nodes %u, active controls %u "
             "after %u frames, events queued %llu",
             index, creature.agent, running, states.c_str(), skeleton != nullptr ? skeleton->GetNodeCount() : 0u,
             kit != nullptr ? kit->GetNumAnimationControls() : 0u, m_frames, static_cast<unsigned long long>(events));
    // Null for a controller that is not of the creature kind, which then has no look-at to print.
    if (const CCreatureBlendTreeController* lookAt = controller->AsCreatureController())
        out.Line("creature %u: look-at flags %u, weight %.2f", index, unsigned(lookAt->GetLookAt().flags),
                 double(lookAt->GetLookAt().weight));
}

// Reports on one creature only, the first whose entry holds a readable Goal. If that one has no
// agent with an NPC behaviour, nothing is printed and the later creatures are not tried.
void CLevelScriptCreatures::ReportNpc(CReportWriter& out) const
{
    for (uint32_t i = 0; i < uint32_t(m_creatures.size()); ++i)
    {
        Vec3 goal;
        if (!ReadLevelVec3(m_creatures[i].entry.GetValue("Goal"), goal))
            continue;
        CMoveAgent* agent = GetAgent(i);
        auto* npc = agent != nullptr ? dynamic_cast<CNPCMoveBehavior*>(agent->GetBehavior()) : nullptr;
        if (npc == nullptr)
            return;
        const Vec3 p = agent->GetPosition();
        // The distance is measured on the ground plane: 3 off in x and 4 in y give 5, whatever the
        // difference in height.
        const float dx = p.x - goal.x, dy = p.y - goal.y;
        const float task = m_creatures[i].entry.GetFloat("Task");
        out.Line("npc: agent %u, task answer %.2f, path %s, distance to goal %.2f, blocked %s, control state %d, at "
                 "(%.2f, %.2f, %.2f)",
                 agent->GetUnsignedId(), double(task), PathStateName(npc->GetSteering().state),
                 double(std::sqrt(dx * dx + dy * dy)), npc->IsBlockReported() ? "yes" : "no",
                 npc->GetControlStateCode(), double(p.x), double(p.y), double(p.z));
        return;
    }
}
