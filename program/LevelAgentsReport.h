#pragma once
// The report lines (CORV_REPORT) of the agents and machines the level's
// scripts make (data/scripts/gameplay/levels/: LevelMachines.nut,
// LevelCrates.nut, LevelPlayer.nut, LevelFlyer.nut). The agents are found in
// the world by the ids the scripts list in their tables (q_LevelPlayer.Id;
// q_LevelMachines.Ids, the first being the prop; q_LevelCrates.AgentId;
// q_LevelFlyer.Id), read at report time. A
// level without them, or no script host, gives none of their lines.
//
// Agents section:
//   "player: position (x, y, z), speed S m/s, supported yes|no, landings N,
//    controlled yes|no" (controlled: the input's agent is the player)
//   "prop: kind K, grid cells 0, opened yes|no" (a prop is in no grid;
//    opened: the scripts played its "open" by name and its tree took it)
//   "crate: kind K, grid cells C"
//   "flyers: groups G, zones Z, links L, components C, searches S, flyer zone
//    0xID task T outside by D, FlyerOutOfZone N" (D: metres to the nearest
//    zone of its group, 0 inside, -1 without one; "flyer none" without a
//    flyer)
// Animation section:
//   "machines N", then per machine with a valid skeleton "machine I:
//    Base=STATE; bones turned BONE A, ... degrees" (its controller's "Base"
//    state, "none" without one, and how far each bone below the root is
//    turned from the root's frame).
//
// Threads: main thread (the report runs after the last frame, the script
// host still up).

class CAgentsManager;
class CAnimationSystem;
class CInputBindings;
class CReportWriter;
class CWorld;

void ReportLevelAgents(CWorld* world, CAgentsManager& manager, const CInputBindings& input, CReportWriter& out);
void ReportLevelMachines(CWorld* world, CAnimationSystem& animation, CReportWriter& out);
