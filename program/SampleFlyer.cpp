/*
 * Builds one flyer agent from the level description and describes it, with the flyer graph, in a
 * report line. Make reads the first group's name, finds that group in the graph, starts the agent
 * at its first zone and gives it an idle task; the caller owns the result. The graph must
 * therefore be built before Make is called. Report measures the flyer against the same group.
 */
#include "program/SampleFlyer.h"

#include "agents/AgentsManager.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MoveAgent.h"
#include "core/MessageSink.h"
#include "program/ProgramReport.h"
#include "script/ScriptObject.h"
#include "world/TriggerZone.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// The flyer's pace: 3 m/s at most, reached in 1.5 s; idling at full pace.
constexpr float kSpeed = 3.0f;
constexpr float kAcceleration = 2.0f;
// A small body on the character layer (used once the agents have physics
// characters).
constexpr uint32_t kCharacterLayerBit = 1u << 10;
} // namespace

std::unique_ptr<CMoveAgent> CSampleFlyer::Make(CAgentsManager& manager, CWorld& world, const CScriptObject& level)
{
    const CScriptObject groups = level.IsTable() ? level.GetValue("FlyerZones") : CScriptObject();
    // No list or an empty one means a level without flyers, which is not reported; a first entry
    // without a name is.
    if (!groups.IsArray() || groups.GetSize() == 0)
        return nullptr;
    const CScriptObject first = groups.GetValue(CScriptKey(int64_t(0)));
    const char* name = first.IsTable() ? first.GetString("Group") : nullptr;
    if (name == nullptr)
    {
        ReportMessage("Level flyer zones: the first group needs a Group name");
        return nullptr;
    }
    const String group(name);
    const CFlyerZoneGraph::SGroup* zones = manager.GetFlyerGraph().FindGroup(group);
    if (zones == nullptr || zones->zones.Empty())
        return nullptr;

    std::unique_ptr<CMoveAgent> agent = CMoveAgent::Create(manager, kFlyerId, FLYER);
    if (agent == nullptr)
        return nullptr;
    // The static cast relies on the FLYER type giving this behaviour class. Change the two
    // together.
    auto* flyer = static_cast<CFlyerMovementBehavior*>(agent->GetBehavior());
    flyer->CreateCapsule(kCharacterLayerBit, 0.3f, 0.6f, 0.0f, 0);
    flyer->SetMovementSpeed(kSpeed, kAcceleration);
    flyer->SetZoneId(group);
    // The lookup above ensured at least one zone, so index 0 exists. The zone id and position are
    // set before the agent enters the world.
    agent->SetPosition(zones->zones[0]->GetCentroid());
    agent->AddToWorld(world);
    agent->OnSpawn();
    flyer->AssignTask_Idle(1.0f, -1.0f);
    return agent;
}

void CSampleFlyer::Report(CAgentsManager& manager, const CMoveAgent* flyer, CReportWriter& out)
{
    CFlyerZoneGraph& graph = manager.GetFlyerGraph();
    // Holds the text for the case without a flyer; otherwise it is overwritten, and snprintf cuts
    // the result at 159 characters.
    char flyerPart[160] = "flyer none";
    if (flyer != nullptr)
    {
        auto* behavior = static_cast<CFlyerMovementBehavior*>(flyer->GetBehavior());
        // How far outside its group's zones it is (0 inside).
        const CFlyerZone* nearest =
            graph.FindNearestZone(flyer->GetPosition(), behavior->GetZoneId(), FLT_MAX, -1);
        // The graph gives a squared distance, so 6.25 prints as 2.50. With no zone found the value
        // is -1, which no real distance can be.
        const float distance = nearest != nullptr ? std::sqrt(nearest->GetDistanceSq(flyer->GetPosition())) : -1.0f;
        std::snprintf(flyerPart, sizeof(flyerPart), "flyer zone 0x%08X task %d outside by %.2f, FlyerOutOfZone %u",
                      behavior->GetZoneIdNumber(), behavior->GetCurrentTask(), double(distance),
                      behavior->GetOutOfZoneCount());
    }
    out.Line("flyers: groups %u, zones %u, links %u, components %u, searches %d, %s", graph.GetGroups().Count(),
             graph.GetNodes().Count(), graph.CountLinks(), graph.CountComponents(), graph.GetSearchCount(),
             flyerPart);
}
