/*
 * Turns what a level's scripts and agents hold at the end of a run into text lines for the report
 * writer. Both entry points start from script tables: a helper reads an id or a counter, the world
 * turns the id into an agent or entity, and its behaviour, controller or skeleton supplies the
 * figures. A missing table, key or agent comes through as null, 0 or an empty list, so most lines
 * simply drop out or print "none". Nothing is kept between calls.
 */
#include "program/LevelAgentsReport.h"

#include "agents/AgentsManager.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MoveAgent.h"
#include "agents/PhysicalBehavior.h"
#include "agents/PlayerMoveBehavior.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/PlayerBlendTreeController.h"
#include "animation/controllers/WeaponBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "input/InputBindings.h"
#include "program/ProgramReport.h"
#include "script/ScriptObject.h"
#include "world/AngleUnits.h"
#include "world/Entity.h"
#include "world/EntityCamera.h"
#include "world/MapObjectGrid.h"
#include "world/TriggerZone.h"
#include "world/World.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Looks the stored type up row by row, the first match winning. An unlisted type gives "?", so the
// text can go straight to a %s.
const char* BehaviorKindName(int32_t type)
{
    for (const SBehaviorKindRow& row : kBehaviorKinds)
        if (row.storedType == type)
            return row.name;
    return "?";
}

// A member of a script table of the root table (null when either is
// missing).
CScriptObject ScriptValue(const char* table, const char* key)
{
    // IsTable is tested first, so Exists and GetValue are asked only of a real table.
    const CScriptObject owner = CScriptObject::GetRootTable().GetValue(table);
    return owner.IsTable() && owner.Exists(key) ? owner.GetValue(key) : CScriptObject();
}

// Also reads plain counters such as Shots and Fires, so a counter the scripts have not set prints
// as 0.
int32_t ScriptId(const char* table, const char* key)
{
    // Not a number (null among them): 0, which names no agent.
    return int32_t(ScriptValue(table, key).ToInteger());
}

// The ids in the scripts' order. An entry that is not a number becomes 0 but keeps its place, so
// position i here is still entry i of the script's list. The array test sits in the loop
// condition: without a list the result is empty.
std::vector<int32_t> MachineIds()
{
    std::vector<int32_t> ids;
    const CScriptObject list = ScriptValue("q_LevelMachines", "Ids");
    for (int64_t i = 0; list.IsArray() && i < list.GetSize(); ++i)
        ids.push_back(int32_t(list.GetValue(CScriptKey(i)).ToInteger()));
    return ids;
}

// True as soon as one entry of the played names is exactly "open"; the comparison is
// case-sensitive and "opened" does not match. Entries that give no text are passed over before
// strcmp, which must not get a null.
bool PropOpened()
{
    const CScriptObject played = ScriptValue("q_LevelMachines", "Played");
    for (int64_t i = 0; played.IsArray() && i < played.GetSize(); ++i)
        if (const char* name = played.GetValue(CScriptKey(i)).ToString(); name != nullptr && std::strcmp(name, "open") == 0)
            return true;
    return false;
}

// One null test is enough for callers: a null world, id 0 and an agent of another class all end as
// null, since dynamic_cast passes null through.
CMoveAgent* FindAgent(CWorld* world, int32_t id)
{
    return world != nullptr && id != 0 ? dynamic_cast<CMoveAgent*>(world->GetAgent(id)) : nullptr;
}

// The cells a grid object is listed in (its range while the grid is up).
uint32_t CellCount(const CMapObjectGrid& grid, const CEntityMapObject& object)
{
    // Walks the whole grid and compares addresses, so it finds what the cells really list and not
    // what the object believes its range to be. An object listed in a block of 2 by 2 cells gives
    // 4, one listed nowhere gives 0.
    uint32_t cells = 0;
    for (uint32_t j = 0; j < grid.GetCellCountY(); ++j)
        for (uint32_t i = 0; i < grid.GetCellCountX(); ++i)
            for (const CEntityMapObject* listed : grid.GetCell(i, j))
                cells += listed == &object ? 1u : 0u;
    return cells;
}

// Writes its line with or without a flyer, as the graph's figures stand on their own. A null
// flyer, or one with another kind of behaviour, leaves only the last part at "flyer none".
void ReportFlyers(CAgentsManager& manager, const CMoveAgent* flyer, CReportWriter& out)
{
    CFlyerZoneGraph& graph = manager.GetFlyerGraph();
    // The default text, overwritten below only when the flyer's behaviour is found.
    char flyerPart[160] = "flyer none";
    auto* behavior = flyer != nullptr ? dynamic_cast<CFlyerMovementBehavior*>(flyer->GetBehavior()) : nullptr;
    if (behavior != nullptr)
    {
        // How far outside its group's zones it is (0 inside).
        const CFlyerZone* nearest = graph.FindNearestZone(flyer->GetPosition(), behavior->GetZoneId(), FLT_MAX, -1);
        // The zone answers with a squared distance, hence the root: 6.25 prints as 2.50. The -1
        // for no zone cannot be mistaken for a distance, which is 0 or more.
        const float distance = nearest != nullptr ? std::sqrt(nearest->GetDistanceSq(flyer->GetPosition())) : -1.0f;
        std::snprintf(flyerPart, sizeof(flyerPart), "flyer zone 0x%08X task %d outside by %.2f, FlyerOutOfZone %u",
                      behavior->GetZoneIdNumber(), behavior->GetCurrentTask(), double(distance),
                      behavior->GetOutOfZoneCount());
    }
    out.Line("flyers: groups %u, zones %u, links %u, components %u, searches %d, %s", graph.GetGroups().Count(),
             graph.GetNodes().Count(), graph.CountLinks(), graph.CountComponents(), graph.GetSearchCount(),
             flyerPart);
}

// The controller's "Base" state: "none" without a controller or machine of
// that name, "-" outside its states.
std::string BaseState(const CBlendTreeController* controller)
{
    const int32_t base = controller != nullptr ? controller->FindFSMIndex(String("Base")) : -1;
    // A negative index covers both a missing controller and one without a "Base" machine; it must
    // be caught before the cast to unsigned below.
    if (base < 0)
        return "none";
    const CBlendTreeFSM& fsm = controller->GetFSM(uint32_t(base));
    const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
    // IsState guards the lookup, because the current state may be a value that is no index into
    // the definition's states. The text is copied into the returned string, so the caller does not
    // depend on the definition.
    return definition.IsState(fsm.GetCurrentState())
               ? definition.GetState(uint32_t(fsm.GetCurrentState())).GetName().GetText()
               : "-";
}

// Each bone's turn against the root's frame: the angle of their relative
// rotation.
std::string BoneTurns(CAnimAnimatedSkeleton& skeleton)
{
    const Quaternion root = skeleton.GetAttachmentGlobalOrientation(String(skeleton.GetBoneName(0)));
    std::string turns;
    // Starts at 1: bone 0 is the root itself and its turn would be 0.
    for (uint32_t bone = 1; bone < skeleton.GetBoneCount(); ++bone)
    {
        const String name(skeleton.GetBoneName(bone));
        const Quaternion q = skeleton.GetAttachmentGlobalOrientation(name);
        // For unit quaternions the dot product is the cosine of half the angle between them. The
        // absolute value is needed because q and -q are the same rotation; it keeps the angle
        // within 0 to 180 degrees.
        const float dot = std::fabs(root.x * q.x + root.y * q.y + root.z * q.z + root.w * q.w);
        // Rounding can lift the dot product just above 1, where acos gives NaN, so it is capped. A
        // dot of 0.7071 gives acos 0.7854, doubled 1.5708, which prints as 90.0.
        const float angle = 2.0f * std::acos(std::fmin(1.0f, dot)) / kDegreesToRadians;
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.1f", turns.empty() ? "" : ", ", name.GetText(), double(angle));
        turns += text;
    }
    return turns;
}
} // namespace

// The player, prop and crate lines each depend on their agent being found, so any of them can be
// absent without affecting the others.
void ReportLevelAgents(CWorld* world, CAgentsManager& manager, const CInputBindings& input, CReportWriter& out)
{
    if (world == nullptr)
        return;
    if (const CMoveAgent* player = FindAgent(world, ScriptId("q_LevelPlayer", "Id")))
    {
        const Vec3 p = player->GetPosition();
        const Vec3 v = player->GetBehavior()->GetVelocity();
        const auto* behavior = dynamic_cast<const CPlayerMoveBehavior*>(player->GetBehavior());
        // Null when the player is moved by another kind of behaviour; the line then says supported
        // no and landings 0.
        const CPhysicsCharacter* character = behavior != nullptr ? behavior->GetPhysicsCharacter() : nullptr;
        // The speed is horizontal only: a velocity of (3, 4, -9) prints 5.00, so falling does not
        // count.
        out.Line("player: position (%.2f, %.2f, %.2f), speed %.2f m/s, supported %s, landings %u, controlled %s",
                 double(p.x), double(p.y), double(p.z), double(std::sqrt(v.x * v.x + v.y * v.y)),
                 character != nullptr && character->supported != 0 ? "yes" : "no",
                 behavior != nullptr ? behavior->GetLandingCount() : 0u,
                 input.GetControlledAgent() == player->GetId() ? "yes" : "no");
        // The first-person view: where the player looks, the camera's
        // height above the feet, the highest the feet rose, and the shots.
        constexpr double kDegrees = 57.29578;
        CEntity* camera = world->GetCamera();
        // Without a camera the eye is put at the feet, so its height and distance print as 0.00.
        const Vec3 eye = camera != nullptr ? camera->GetWorldPosition() : p;
        // The behaviour's angles are in radians: a yaw of 1.5708 prints as 90.0. The distance away
        // is measured in x and y only, since the height has its own figure.
        out.Line("player view: yaw %.1f, pitch %.1f degrees, camera %.2f m above the feet %.2f m away, highest %.2f m;"
                 " shots %d, decals %d, crates pushed %d, fire animations %d",
                 behavior != nullptr ? double(behavior->ScriptGetYawOrientation()) * kDegrees : 0.0,
                 behavior != nullptr ? double(behavior->GetAimPitch()) * kDegrees : 0.0, double(eye.z - p.z),
                 double(std::sqrt((eye.x - p.x) * (eye.x - p.x) + (eye.y - p.y) * (eye.y - p.y))),
                 double(ScriptValue("q_LevelPlayer", "Highest").ToFloat()), ScriptId("q_LevelPlayer", "Shots"),
                 ScriptId("q_LevelPlayer", "Decals"), ScriptId("q_LevelPlayer", "Pushes"),
                 ScriptId("q_LevelPlayerBody", "Fires"));
        // The first-person body: whose controller animates it, the weapon
        // its upper body holds, and the states it reached, first to last.
        CBlendTreeController* tree = player->GetBehavior()->GetBlendTreeController();
        // Also false for a null tree, which is why the line below tests for null first and prints
        // "none" and not "other".
        const bool playerTree = dynamic_cast<CPlayerBlendTreeController*>(tree) != nullptr;
        std::string reached;
        const CScriptObject states = ScriptValue("q_LevelPlayerBody", "Reached");
        for (int64_t i = 0; states.IsArray() && i < states.GetSize(); ++i)
            if (const char* state = states.GetValue(CScriptKey(i)).ToString())
                reached += (reached.empty() ? "" : " ") + std::string(state);
        // The weapon shown is the name of the tree's current animation set; an empty name counts
        // as no weapon.
        out.Line("player body: controller %s, weapon %s, states reached %s",
                 tree == nullptr ? "none" : (playerTree ? "player" : "other"),
                 tree != nullptr && !tree->GetCurrentAnimationSet().IsEmpty() ? tree->GetCurrentAnimationSet().GetText()
                                                                              : "none",
                 reached.empty() ? "none" : reached.c_str());
        // The weapon in the body's hand: whose controller animates it,
        // whether it hangs on the hand, and how often its own tree entered
        // its fire and reload.
        const CMoveAgent* weapon = FindAgent(world, ScriptId("q_LevelPlayerWeapon", "Id"));
        const CBlendTreeController* weaponTree =
            weapon != nullptr ? weapon->GetBehavior()->GetBlendTreeController() : nullptr;
        // Only the controller kind is read from the weapon agent. Whether it hangs on the hand and
        // how often it fired or reloaded are what the scripts recorded, so they print even when
        // the agent is not found.
        out.Line("player weapon: controller %s, on the hand %s, its tree played fire %d times and reload %d times",
                 weaponTree == nullptr
                     ? "none"
                     : (dynamic_cast<const CWeaponBlendTreeController*>(weaponTree) != nullptr ? "weapon" : "other"),
                 ScriptValue("q_LevelPlayerWeapon", "Hung").ToBool() ? "yes" : "no",
                 ScriptId("q_LevelPlayerWeapon", "Fires"), ScriptId("q_LevelPlayerWeapon", "Reloads"));
    }
    const std::vector<int32_t> machines = MachineIds();
    // With no machines the id is 0, which finds no agent, so the line is left out. The cell count
    // is fixed text and is not measured.
    if (const CMoveAgent* prop = FindAgent(world, machines.empty() ? 0 : machines[0]))
        out.Line("prop: kind %s, grid cells 0, opened %s", BehaviorKindName(prop->GetBehaviorType()),
                 PropOpened() ? "yes" : "no");
    if (const CMoveAgent* crate = FindAgent(world, ScriptId("q_LevelCrates", "AgentId")))
    {
        // A crate with another behaviour is no grid object, so its count is 0 and the grid is not
        // asked.
        const auto* physical = dynamic_cast<const CPhysicalBehavior*>(crate->GetBehavior());
        out.Line("crate: kind %s, grid cells %u", BehaviorKindName(crate->GetBehaviorType()),
                 physical != nullptr ? CellCount(*manager.GetMapObjectGrid(), *physical) : 0u);
    }
    ReportFlyers(manager, FindAgent(world, ScriptId("q_LevelFlyer", "Id")), out);
}

// Unlike the agents' report, a null world still gives a line, "machines 0".
void ReportLevelMachines(CWorld* world, CAnimationSystem& animation, CReportWriter& out)
{
    const std::vector<int32_t> ids = world != nullptr ? MachineIds() : std::vector<int32_t>();
    out.Line("machines %zu", ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // The same id serves as entity id here and as agent id for the controller below, because
        // MakeLevelBlendTree makes a mesh its own agent.
        CEntity* mesh = world->GetEntity(uint32_t(ids[i]));
        CAnimAnimatedSkeleton* skeleton = mesh != nullptr ? AsAnimAnimatedSkeleton(mesh->GetAnimatedSkeleton()) : nullptr;
        if (skeleton == nullptr || !skeleton->IsValid())
            continue;
        const std::string state = BaseState(animation.GetAgents().GetBlendTreeController(ids[i]));
        out.Line("machine %zu: Base=%s; bones turned %s degrees", i, state.c_str(), BoneTurns(*skeleton).c_str());
    }
}
