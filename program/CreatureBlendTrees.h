#pragma once
// The level creatures' blend trees, until the blend-tree natives let the
// creature's script build them: each creature's skeleton gets, through the
// node members those natives bind, a select node under its root over three
// leaves of the clips in the "animations" folder beside its rig: "idle" and
// "walk" looping, "aim" played once. The walk's companion events go to the
// world's events queue for the creature's agent and entity. A fixed
// schedule, counted in frames from the creature's making, switches idle ->
// walk -> aim -> walk with cross-fades; the creature walks from then on.
//
// Threads: main thread (the creatures' making, the frame, the report).

#include <cstdint>
#include <vector>

class CAnimAnimatedSkeleton;
class CAnimNodeAnimation;
class CAnimNodeSelect;
class CReportWriter;
class CWorld;

class CCreatureBlendTrees
{
public:
    // The frame of each switch after the making, with its entry and fade.
    struct SSwitch
    {
        uint32_t frame;
        int32_t entry;
        float fade;
    };
    enum EEntry : int32_t
    {
        ENTRY_IDLE = 0,
        ENTRY_WALK = 1,
        ENTRY_AIM = 2,
    };

    // Builds the tree of a creature's skeleton (owned by the skeleton, which
    // must outlive this object's use of it: Clear before it goes). entity:
    // the creature's entity id, the receiver of its events.
    void Give(CAnimAnimatedSkeleton& skeleton, CWorld& world, uint32_t entity);
    // Forgets every tree (before their skeletons go). The walks' events
    // cursors let go of the world's shared containers here, so the program's
    // end may clear the world's events map before the skeletons go.
    void Clear();
    // One frame of the schedule for every tree.
    void OnFrame();
    // Per creature: nodes, active controls and the events queued so far.
    void Report(CReportWriter& out) const;

    static const std::vector<SSwitch>& GetSchedule();

private:
    struct STree
    {
        CAnimAnimatedSkeleton* skeleton;
        CWorld* world;
        CAnimNodeSelect* select;
        CAnimNodeAnimation* aim;
        CAnimNodeAnimation* walk;
        uint64_t eventsAtStart;
        uint32_t frames;
    };
    std::vector<STree> m_trees;
};
