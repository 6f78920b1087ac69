#pragma once
// The sample level's flyer, until the level's scripts make agents: a FLYER
// agent without an entity in the first group of the description's
// "FlyerZones" (the level's flyer-zone script made them before the load's
// finalisation, which built the flyer graph), starting at the centre of
// the group's first zone and idling through the group's zones.
//
// Report line (CORV_REPORT): "flyers: groups G, zones Z, links L,
// components C, searches S, flyer zone 0xID task T outside by D,
// FlyerOutOfZone N" (D: metres to the nearest zone of its group, 0 inside,
// -1 without one; the flyer part "flyer none" without a flyer).
//
// Threads: main thread (the map command, the report).

#include <cstdint>
#include <memory>

class CAgentsManager;
class CMoveAgent;
class CReportWriter;
class CScriptObject;
class CWorld;

class CSampleFlyer
{
public:
    // The flyer's id: above the entities', the physics objects' and the
    // player's ids.
    static constexpr uint32_t kFlyerId = 200300;

    // The flyer of the level, in the world (null when the level has no
    // flyer zones or its first group has no zone in the graph).
    static std::unique_ptr<CMoveAgent> Make(CAgentsManager& manager, CWorld& world, const CScriptObject& level);
    static void Report(CAgentsManager& manager, const CMoveAgent* flyer, CReportWriter& out);
};
