// Restarting objects from scripts and the engine: ForceStartComplex and its
// short forms, the subtree restart and a new external animation name.
#include "animatix/AnimatixObject.h"

void CAnimatixObject::ForceStartComplex(float delta, float speed, bool reversedNow)
{
    reversed = reversedNow;
    // Scaling starts from the original length, so repeated starts do not multiply their speeds
    // together.
    timelineLength = speed * timelineLengthOriginal;
    // The parent's time since its own start becomes both this object's time and its start, so it
    // begins now: a parent at 7 that started at 2 gives 5 for both.
    const float now = parent ? parent->localTime - parent->timelineStart : 0.0f;
    localTime = now;
    timelineStart = now;
    state.randomStartOffset = -1.0f;
    // A root has no parent length; it reads the length a root gets.
    if (delta < 0.0f)
        delta = -delta * (parent ? parent->GetTimelineLength() : 10.0f);
    // A negative delta counts in parent lengths: -0.5 under a parent of length 8 becomes 4. A
    // positive one is used as it is.
    state.timeOffset = delta;
    state.finished = state.sound0Played = state.sound1Played = false;
    visible = true;
    state.chosenChildUid = -1;
    state.lastLoopCount = -1;
    loopCount = 0;
    for (auto& entry : children)
        if (entry.second)
            entry.second->RestartSubtree(speed);
    if (state.externalObject)
        state.externalObject->RestartSubtree(speed);
    // The update runs at once with the new times. A root is left out, having no parent state to
    // pass on.
    if (parent)
    {
        CAnimatixObject* root = GetRoot();
        Update(false, localTime, parent->state, root->atlasObject);
    }
}

void CAnimatixObject::RestartSubtree(float speed)
{
    // The loop follows the chain of external objects, which are not children, while recursion
    // handles the children of each link.
    for (CAnimatixObject* object = this; object != nullptr; object = object->state.externalObject.Get())
    {
        object->localTime = 0.0f;
        object->reversed = object->reversedOriginal;
        // A negative current length or start takes its original unscaled, whatever the speed.
        // Otherwise the original is multiplied: 3 at speed 2 becomes 6.
        object->timelineLength =
            object->timelineLength < 0.0f ? object->timelineLengthOriginal : speed * object->timelineLengthOriginal;
        object->timelineStart =
            object->timelineStart < 0.0f ? object->timelineStartOriginal : speed * object->timelineStartOriginal;
        object->visible = object->visibleOriginal;
        object->state.finished = object->state.sound0Played = object->state.sound1Played = false;
        object->state.chosenChildUid = -1;
        object->state.lastLoopCount = -1;
        object->loopCount = 0;
        for (auto& entry : object->children)
            if (entry.second)
                entry.second->RestartSubtree(speed);
    }
}

void CAnimatixObject::SetAnimName(const char* name)
{
    const String wanted(name != nullptr ? name : "");
    if (external_animatix == wanted)
        return;
    // Only the wanted name changes here; UpdateExternalAnimatix compares it with
    // state.externalName and does the loading.
    external_animatix = wanted;
    if (parent)
    {
        CAnimatixObject* root = GetRoot();
        Update(false, localTime, parent->state, root->atlasObject);
    }
}
