/*
 * Gives a creature's skeleton a select node over three clip leaves and drives it from a frame
 * count instead of a script. Give builds the tree and records raw pointers to its nodes, OnFrame
 * counts frames per creature and switches the select node, and Report reads the results back. The
 * recorded pointers are usable only while the skeletons and worlds live, so Clear has to run
 * before those go.
 */
#include "program/CreatureBlendTrees.h"

#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/Path.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "program/ProgramReport.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"
#include "world/World.h"

#include <string>

namespace
{
// The clip of that name beside the rig: RIGFOLDER/animations/NAME.
String ClipBeside(const String& rigPath, const char* clip)
{
    std::string path = rigPath.GetText();
    // Either kind of slash is accepted, and the last one is kept: a/b/rig becomes
    // a/b/animations/idle, while a path without a folder gives animations/idle.
    const size_t slash = path.find_last_of("/\\");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "animations/" + clip;
    return String(path.c_str());
}
} // namespace

const std::vector<CCreatureBlendTrees::SSwitch>& CCreatureBlendTrees::GetSchedule()
{
    // At 50 frames a second: 1.5 s of idle, 1.5 s of walk, the aim, then
    // walking on.
    static const std::vector<SSwitch> schedule = {
        {75, ENTRY_WALK, 0.3f},
        {150, ENTRY_AIM, 0.2f},
        {180, ENTRY_WALK, 0.3f},
    };
    return schedule;
}

void CCreatureBlendTrees::Give(CAnimAnimatedSkeleton& skeleton, CWorld& world, uint32_t entity)
{
    if (!skeleton.IsValid())
        return;
    auto* select = new CAnimNodeSelect(skeleton, nullptr);
    auto* idle = new CAnimNodeAnimation(skeleton, ClipBeside(skeleton.GetPath(), "idle"), true);
    auto* walk = new CAnimNodeAnimation(skeleton, ClipBeside(skeleton.GetPath(), "walk"), true);
    auto* aim = new CAnimNodeAnimation(skeleton, ClipBeside(skeleton.GetPath(), "aim"), false);
    // The leaves go in by the order of EEntry, whose values are later passed to Switch as the
    // entry; reordering them would play the wrong clip.
    select->AddChild(idle);
    select->AddChild(walk);
    select->AddChild(aim);
    select->Switch(ENTRY_IDLE, 0.0f);

    // The walk's events, as the scripts' SetupEvents binds them: the map's
    // container of the clip (its file run on the first request).
    CAnimationEvents& events = world.GetAnimationEvents();
    walk->CreateEventsCursor(events, skeleton.GetOwnerAgentId(), int32_t(entity));
    const String key = NormalisePath(walk->GetAnimationName());
    walk->GetEventsCursor()->Bind(events.LoadAnimationEvents(key, walk->GetAnimationLength()));

    skeleton.SetBlendTreeRoot(select);
    // The world's fired total is stored as a baseline, so that Report leaves out events from
    // before this creature was made. The total belongs to the world, so creatures in one world
    // share its growth.
    m_trees.push_back(STree{&skeleton, &world, select, aim, walk, events.GetFiredTotal(), 0});
}

void CCreatureBlendTrees::Clear()
{
    // The cursors are reached through the recorded walk nodes, so they must be unbound before the
    // list is emptied.
    for (STree& tree : m_trees)
        if (CAnimationEventsCursor* cursor = tree.walk->GetEventsCursor())
            cursor->Bind(nullptr);
    m_trees.clear();
}

void CCreatureBlendTrees::OnFrame()
{
    for (STree& tree : m_trees)
    {
        // Counted before the comparison, so the first call is frame 1 and the switch to walking
        // falls on the 75th call.
        ++tree.frames;
        for (const SSwitch& change : GetSchedule())
        {
            if (change.frame != tree.frames)
                continue;
            // The aim does not loop, so it is put back to its start before it fades in.
            if (change.entry == ENTRY_AIM)
                tree.aim->SetLocalTime(0.0f);
            tree.select->Switch(change.entry, change.fade);
        }
    }
}

void CCreatureBlendTrees::Report(CReportWriter& out) const
{
    for (size_t i = 0; i < m_trees.size(); ++i)
    {
        const STree& tree = m_trees[i];
        // Without a kit skeleton the report shows 0 active controls.
        const anim::AnimatedSkeleton* kit = tree.skeleton->GetKitSkeleton();
        out.Line("creature %zu: blend tree: nodes %u, active controls %u, selected %u after %u frames, events queued "
                 "%llu",
                 i, tree.skeleton->GetNodeCount(), kit != nullptr ? kit->GetNumAnimationControls() : 0u,
                 tree.select->GetTarget(), tree.frames,
                 static_cast<unsigned long long>(tree.world->GetAnimationEvents().GetFiredTotal() -
                                                 tree.eventsAtStart));
    }
}
