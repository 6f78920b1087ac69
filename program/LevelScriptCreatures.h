#pragma once
// The level's creatures as its creature script made them
// (data/scripts/gameplay/levels/LevelCreatures.nut: a drawn skinned mesh
// per creature, its look-at box, its carried box, its IK blocker and the
// CREATURE agent driving it), read from the script's record
// (q_LevelCreatures.Made: per creature { Mesh, Agent, Box, Carried,
// LookBone, Aim, Carry, Blocker, Goal, Task }) for the report; a new
// level's record (its Load count changed) is taken at the next frame. The
// script removes the creatures with the level; at the program's end this
// object removes those still standing (the agent through the scripts'
// agent registry, which takes its mesh along, then the boxes and the
// blocker) before the world's events are cleared.
//
// Report lines (CORV_REPORT), animation section: "creatures N: skeletons
// S, transform procedures P, attachment nodes A, entities hung H, skeleton
// updates U"; per creature "creature I: BONE aims D degrees off its box",
// "creature I: carries a box on POINT at (x, y, z), D from the point",
// with IK "creature I: IK on|off, offset O m, feet ...; constraints applied
// C", with two-leg foot placement "creature I: foot locking on|off, locks
// L, held foot frames F, largest drift D m" (the locks its solvers took,
// the frames a foot was held counted per foot, and how far a held foot
// slid across the ground from where its lock was taken, seen once a
// frame),
// "creature I: phases steps S, procedures P, constraints C,
// attachments A" (how often its skeleton ran each), and its NPC's
// controller "creature I: controller of agent ID:
// machines running M, states ...; nodes N, active controls C after F
// frames, events queued E" and "creature I: look-at flags F, weight W".
// Agents section: "npc: agent ID, task answer T, path STATE, distance to
// goal D, blocked yes|no, control state C, at (x, y, z)" for the first
// creature with a goal, T being what the script's TaskMove answered (0 a
// path to the goal itself, the distance left for a substitute goal, -1
// refused; -1 before the script sent it).
//
// Entities and agents are looked up by id in the world they were made in
// at each use: one gone makes its lines silent. Threads: main thread.

#include "core/Vec3.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <vector>

class CAnimationSystem;
class CBlendTreeController;
class CMoveAgent;
class CReportWriter;
class CScriptAgentRegistry;
class CWorld;
class CWorldService;

class CLevelScriptCreatures final
{
public:
    // None is owned; each must outlive this object.
    CLevelScriptCreatures(CWorldService& world, CAnimationSystem& animation, CScriptAgentRegistry& agents)
        : m_world(world), m_animation(animation), m_agents(agents)
    {
    }
    ~CLevelScriptCreatures();
    CLevelScriptCreatures(const CLevelScriptCreatures&) = delete;
    CLevelScriptCreatures& operator=(const CLevelScriptCreatures&) = delete;

    // The program ends: the creatures still standing go now (see above).
    void RemoveAtShutdown();

    // Follows the script's record (a new level's creatures) and counts the
    // frames the creatures' controllers ran (once a frame, with the script
    // host current). scriptsFree false: another thread (the saving one) owns
    // the VM, so the record is not read this frame. Main thread, never while
    // the loading thread runs (it makes and removes the world's entities).
    void OnFrame(bool scriptsFree);

    // The index-th creature's agent (null when it has none or is gone) and
    // its blend-tree controller (null when none).
    CMoveAgent* GetAgent(uint32_t index) const;
    // Its id; -1 when it has none or is gone.
    int32_t GetAgentId(uint32_t index) const;
    CBlendTreeController* GetController(uint32_t index) const;

    void Report(CReportWriter& out) const;
    void ReportNpc(CReportWriter& out) const;

private:
    struct SCreature
    {
        uint32_t mesh = 0;
        int32_t agent = -1;
        uint32_t box = 0;
        uint32_t carried = 0;
        int32_t lookBone = -1;
        uint32_t aimAxis = 1;
        String carryPoint;
        bool hasBlocker = false;
        int32_t blocker = 0;
        // The script's entry: its Goal and Task are read as they change.
        CScriptObject entry;
        uint64_t eventsAtStart = 0;
        // Its held feet as the frames saw them: the lock followed per leg
        // and where the foot stood when it was first seen held.
        struct SHeldFoot
        {
            uint32_t lock = 0;
            bool held = false;
            Vec3 from;
        };
        SHeldFoot feet[2];
        uint32_t heldFootFrames = 0;
        float largestDrift = 0.0f;
    };

    CWorld* LiveWorld() const;
    // Takes the record again when a new level made it (entries that are
    // not tables are skipped).
    void Follow(CWorld& world);
    void ReportController(CReportWriter& out, uint32_t index, const SCreature& creature) const;
    // Follows the creature's held feet this frame (LevelScriptCreatures_feet.cpp).
    static void WatchFeet(CWorld& world, SCreature& creature);
    static void ReportFeet(CReportWriter& out, uint32_t index, CWorld& world, const SCreature& creature);

    CWorldService& m_world;
    CAnimationSystem& m_animation;
    CScriptAgentRegistry& m_agents;
    CWorld* m_madeIn = nullptr;
    // The record's Load count followed (-1: none yet).
    int64_t m_load = -1;
    std::vector<SCreature> m_creatures;
    uint32_t m_frames = 0;
};
