// The per-frame update: the object's local time, loops, sounds and events,
// its atlas and play context, the tracks, and the recursion into the
// external animation and the children. The shape (UVs, size, outline,
// clipping) is AnimatixObject_shape.cpp; the slots AnimatixObject_slots.cpp.
#include "animatix/AnimatixObject.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "animatix/AnimatixCurrentVideo.h"
#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixTrackKeys.h"
#include "app/SystemServices.h"
#include "console/definitions/SystemVars.h"

namespace
{
// A scalar track has its value in the y component of what Evaluate returns.
float Scalar(const CAnimatixObject::Track& track, float progress)
{
    return track->Evaluate(progress, Vec2(1.0f, 1.0f)).y;
}

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// 0 for "left"/"top", 1 for "right"/"bottom", else 0.5.
float AnchorFraction(const String& word, const String& low, const String& high)
{
    if (word == low)
        return 0.0f;
    if (word == high)
        return 1.0f;
    return 0.5f;
}

// Each of blue, green and red from base towards end by f; alpha byte 0.
uint32_t BlendColour(uint32_t base, uint32_t end, float f)
{
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8)
    {
        const float b = float((base >> shift) & 0xFFu);
        const float e = float((end >> shift) & 0xFFu);
        // Adding 0.5 before the cut rounds to the nearest step: halfway from 0 to 255 is 127.5,
        // which becomes 128. The caller keeps f within 0 and 1, so no channel leaves its byte.
        result |= (uint32_t(int32_t((e - b) * f + b + 0.5f)) & 0xFFu) << shift;
    }
    return result;
}
} // namespace

CAnimatixObject* CAnimatixObject::GetRoot()
{
    CAnimatixObject* object = this;
    while (object->parent)
        object = object->parent.Get();
    return object;
}

CTextureRes* CAnimatixObject::GetAtlasTexture() const
{
    return atlasObject ? atlasObject->m_texture : nullptr;
}

// The mask belongs to the canvas the root was updated with, so every object of one play sees the
// same slot. The pointer is valid only as long as that canvas.
const CAnimatixObject::CTextureSlot* CAnimatixObject::GetBaseMask() const
{
    return playContext != nullptr && !playContext->baseMaskSlot.name.IsEmpty() ? &playContext->baseMaskSlot : nullptr;
}

// A negative delay is a fraction of the object's length: -0.5 on a length of 4 gives 2. The length
// may be relative as well: -0.25 under a parent of length 20 is 5. A root's negative delay is 0.
float CAnimatixObject::ResolveSoundDelay(float delta) const
{
    if (delta >= 0.0f)
        return delta;
    if (!parent)
        return 0.0f;
    const float length = timelineLength >= 0.0f ? timelineLength : -timelineLength * parent->GetTimelineLength();
    return -delta * length;
}

String CAnimatixObject::GetLocalisedAtlasName() const
{
    const String& language = s_language.GetString();
    if (!atlas_localised || language == s_language_default.GetString() ||
        std::string(language.GetText()) == s_language_default.GetPChar())
        return atlas;
    std::string lower = language.GetText();
    // The cast matters because std::tolower is undefined for a negative char other than EOF.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string name = atlas.GetText();
    // The replacement below removes exactly four characters, so an extension added here must have
    // that length. For the language "German", "menu.tai" becomes "menu_german.tai".
    for (const char* extension : {".tai", ".hat"})
    {
        const std::string replacement = "_" + lower + extension;
        // The search goes on behind the inserted text, which contains the extension itself; from
        // the same place it would find it again without end.
        for (size_t at = name.find(extension); at != std::string::npos;
             at = name.find(extension, at + replacement.size()))
            name.replace(at, 4, replacement);
    }
    return String(name.c_str());
}

// The event goes to the root and names this object. AdvanceTime sets state.finished before each
// call, so one ending raises one event.
void CAnimatixObject::RaiseFinished()
{
    if (CAnimatixManager* manager = CAnimatixManager::GetCurrent())
        manager->RaiseObjectEvent(*GetRoot(), *this, AnimatixWords().child_finished);
}

float CAnimatixObject::RandomStartOffset()
{
    // A root has no parent length to scale by; it reads the length a root
    // gets.
    const float parentLength = parent ? parent->timelineLength : 10.0f;
    float a = timeline_loop_start_random_pos.x;
    float b = timeline_loop_start_random_pos.y;
    // Negative bounds are fractions of the parent's length: -0.5 with a length of 10 becomes 5.
    // Without a manager to draw a number, the first bound is the result.
    if (a < 0.0f)
        a = -a * parentLength;
    if (b < 0.0f)
        b = -b * parentLength;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    return manager != nullptr ? manager->RandomFloat(a, b) : a;
}

// Each sound plays once until its flag is cleared, which AdvanceTime does when a new loop begins.
// Delays count from the timeline's start, so t has to be a time on that same line.
void CAnimatixObject::PlayDueSounds(float t)
{
    if (sound0.IsEmpty() && sound1.IsEmpty())
        return;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const float elapsed = t - GetTimelineStart();
    // The flags are held by reference, so that marking a sound in the loop below writes to the
    // state.
    const struct
    {
        const String& name;
        float delta;
        bool& played;
    } sounds[] = {{sound0, sound0_delta, state.sound0Played}, {sound1, sound1_delta, state.sound1Played}};
    for (const auto& sound : sounds)
        if (!sound.name.IsEmpty() && !sound.played && ResolveSoundDelay(sound.delta) <= elapsed)
        {
            sound.played = true;
            if (manager != nullptr)
                manager->PlayObjectSound(*GetRoot(), sound.name);
        }
}

// Turns the time handed in into the object's own, in t and localTime. False means that nothing is
// shown, and Update stops there. The shifts come first, then the mirroring, then the cases before,
// within and after the timeline.
bool CAnimatixObject::AdvanceTime(bool holdVideo, float time, CState& parentState, float& t)
{
    const float start = GetTimelineStart();
    const float length = GetTimelineLength();
    inputTime = time;
    // A paused object keeps its stored time, and its children stand still too, as Update derives
    // their time from t.
    if (paused)
    {
        t = pausedLocalTime;
        return true;
    }
    // The value -1 marks an offset not drawn yet. Once drawn it stays from frame to frame, so the
    // object does not jump about.
    if (!parentState.isCanvas)
    {
        if (!timeline_loop_start_random)
            state.randomStartOffset = -1.0f;
        else if (state.randomStartOffset == -1.0f)
            state.randomStartOffset = RandomStartOffset();
    }
    t = time;
    if (state.randomStartOffset != -1.0f)
        t += state.randomStartOffset;
    t += state.timeOffset;
    // Mirrors the time within the timeline: with start 2 and length 10, time 3 becomes 11.
    if (reversed)
        t = (start + length) - (t - start);

    IVideoService* video = state.videoId != 0 ? CurrentAnimatixVideo() : nullptr;
    if (t < start)
    {
        localTime = t;
        // Mirrored time runs downwards, so a reversed object reaches its end by falling below the
        // start.
        if (reversed && !state.finished)
        {
            state.finished = true;
            RaiseFinished();
        }
        return timeline_visible_before_start;
    }
    if (t <= start + length)
    {
        // A child's count follows from its time, so it is zero in the first loop. A root counts
        // its loops one by one and must keep the number.
        if (parent)
            loopCount = 0;
        localTime = t;
        // Clearing the flag lets the next ending raise its event again.
        state.finished = false;
        if (video != nullptr)
        {
            CAnimatixManager* manager = CAnimatixManager::GetCurrent();
            const bool applicationPaused = manager != nullptr && manager->IsApplicationPaused();
            const bool videoPaused = video->IsPaused(state.videoId);
            // The video stops with the application. It resumes only here, within the timeline, and
            // only while the caller does not hold it.
            if (applicationPaused && !videoPaused)
                video->PauseMovie(state.videoId);
            else if (!applicationPaused && videoPaused && !holdVideo)
                video->ResumeMovie(state.videoId);
        }
        return true;
    }
    // The loop that ends plays what is still due in it. A child's time keeps
    // growing past its first loop: its sounds are tested against the end of
    // the ending loop, once, and within a loop by the local time.
    if (!timeline_loop || !parent)
    {
        if (timeline_loop || !state.finished)
            PlayDueSounds(t);
    }
    else if (length > 0.0f && int32_t(std::min((t - start) / length, 2.0e9f)) != state.lastLoopCount)
        PlayDueSounds(start + length);
    if (!timeline_loop)
    {
        localTime = t;
        if (!state.finished)
        {
            state.finished = true;
            RaiseFinished();
        }
        return timeline_keep_final_visible != 0;
    }
    // A child's loop comes from its ever-growing time: with start 0 and length 4, time 9 is loop
    // 2, and the subtraction below leaves 1. The limit of 2.0e9 keeps the conversion within
    // int32_t, where a larger float would be undefined.
    if (!parent)
        ++loopCount;
    else
        // A zero length would make every time past the start a new loop.
        loopCount = length > 0.0f ? int32_t(std::min((t - start) / length, 2.0e9f)) : 1;
    // A repeat below 1 loops without end. With 3, the counts 0, 1 and 2 run, and a count of 3 is
    // the finish.
    if (timeline_loops_repeat < 1 || loopCount < timeline_loops_repeat)
    {
        if (!parent && parentState.isCanvas)
        {
            t -= length;
            loopCount = 0;
            for (auto& entry : children)
                if (entry.second)
                    entry.second->RewindTimeline(false);
        }
        else if (parent)
            t -= float(loopCount) * length;
    }
    else
    {
        if (!state.finished)
        {
            state.finished = true;
            RaiseFinished();
        }
        // An object that stays visible goes on with a time past its end, which Update limits to a
        // progress of 1.
        if (timeline_keep_final_visible == 0)
        {
            if (video != nullptr && video->IsPlaying(state.videoId))
                video->StopMovie(state.videoId, 0.0f);
            return false;
        }
    }
    if (loopCount != state.lastLoopCount)
    {
        // The children's flags are cleared along with the object's own, so that their sounds can
        // play again in the new loop.
        state.sound0Played = state.sound1Played = false;
        for (auto& entry : children)
            if (entry.second)
                entry.second->state.sound0Played = entry.second->state.sound1Played = false;
        if (timeline_loop_start_random_every)
        {
            // The new offset moves this frame through t and the following ones through the stored
            // sum, so the motion carries on from the new place.
            const float r = RandomStartOffset();
            if (state.randomStartOffset == -1.0f)
                state.randomStartOffset = r;
            else
                state.randomStartOffset += r;
            t = start + r;
        }
        // This comes after any random jump, so the film is moved to the time the object really
        // shows.
        if (video != nullptr)
            video->SeekMovie(state.videoId, t - start);
    }
    localTime = t;
    return true;
}

// Everything is derived from the parent's state, so the parent must be evaluated first. p is the
// progress from 0 to 1.
void CAnimatixObject::EvaluateTracks(CState& parentState, float p)
{
    const SAnimatixWords& words = AnimatixWords();
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const CState& P = parentState;
    const float hx = AnchorFraction(base_position_horizontal, words.left, words.right);
    const float vy = AnchorFraction(base_position_vertical, words.top, words.bottom);
    // The speed track bends the progress for the position and, if rotation_use_speed is set, for
    // the rotation; the other tracks here follow p.
    const float q = AnimatixTrackHasKeys(speed) ? Clamp(Scalar(speed, p), 0.0f, 1.0f) : p;

    // Without a position track this offset cancels the anchor: on the left edge, -0.5 of the width
    // plus 0.5 of it puts an unrotated object at the parent's centre.
    Vec2 offset(0.5f - hx, 0.5f - vy);
    if (AnimatixTrackHasKeys(position))
    {
        const float aspect = manager != nullptr ? manager->GetAspect() : 1.0f;
        // Track values run from 0 to 1 across the parent, and the anchor is subtracted because it
        // is added again below. Anchored right in a width of 200, a value of 0.9 gives -20 from
        // the edge, which is 80 from the centre.
        offset = position->Evaluate(q, Vec2(1.0f, aspect)) - Vec2(hx, vy);
    }
    Vec2 reference(P.size.x, P.size.y);
    // The types 1 to 4 use one length for both axes, so a given offset covers the same distance
    // across and down whatever the shape of the parent.
    switch (base_position_type)
    {
    case 1: reference = Vec2(P.size.y, P.size.y); break;
    case 2: reference = Vec2(P.size.x, P.size.x); break;
    case 3:
    case 4: {
        const SAnimatixScreen screen = manager != nullptr ? manager->GetScreen() : SAnimatixScreen();
        const float side = base_position_type == 3 ? screen.safeHeight : screen.safeWidth;
        reference = Vec2(side, side);
        break;
    }
    default: break;
    }
    const float x = offset.x * reference.x;
    const float y = offset.y * reference.y;
    const float rx = x * P.cosRotation - y * P.sinRotation;
    const float ry = x * P.sinRotation + y * P.cosRotation;
    state.position = Vec2((hx - 0.5f) * P.size.x + P.position.x + rx, (vy - 0.5f) * P.size.y + P.position.y + ry);

    state.rotation = P.rotation;
    // The track counts in full turns, so 0.25 adds a quarter turn.
    if (AnimatixTrackHasKeys(rotation))
        state.rotation += 6.2831855f * Scalar(rotation, rotation_use_speed ? q : p);
    state.sinRotation = std::sin(state.rotation);
    state.cosRotation = std::cos(state.rotation);

    state.alpha = AnimatixTrackHasKeys(alpha) ? Clamp(Scalar(alpha, p), 0.0f, 1.0f) : 1.0f;
    if (!alpha_absolute)
        state.alpha *= P.alpha;
    state.alphaTestEnabled = alpha_test_enabled;
    state.alphaTestRef = AnimatixTrackHasKeys(alpha_test_ref) ? Clamp(Scalar(alpha_test_ref, p), 0.0f, 1.0f) : 0.0f;
    // The limit applies to the whole product: a power of 2 under a parent intensity of 3 gives 6
    // and is cut to 4. The next level then multiplies the limited value.
    state.intensity = Clamp(intensity_power * P.intensity *
                                (AnimatixTrackHasKeys(intensity) ? Clamp(Scalar(intensity, p), 0.0f, 1.0f) : 1.0f),
                            0.0f, 4.0f);
    state.specularIntensity = specular_intensity;
    state.specularPower = specular_power;

    if (CState* canvas = playContext)
    {
        // The root runs before its descendants, so the flag starts each frame cleared, and any
        // object evaluated later can set it.
        if (!parent)
            canvas->postProcessEnabled = false;
        if (enable_postprocess)
        {
            canvas->postProcessEnabled = true;
            if (AnimatixTrackHasKeys(chromatc_aberration_x))
                canvas->chromaticAberration.x = Scalar(chromatc_aberration_x, p);
            if (AnimatixTrackHasKeys(chromatc_aberration_y))
                canvas->chromaticAberration.y = Scalar(chromatc_aberration_y, p);
            // Values equal to these neutral ones count as not given and leave what an earlier
            // object wrote to the canvas. Where several objects give a value, the last one
            // evaluated wins.
            if (distortion_amplitude != 0.0f)
                canvas->distortionAmplitude = distortion_amplitude;
            if (distortion_animation_speed != 1.0f)
                canvas->distortionAnimationSpeed = distortion_animation_speed;
            if (distortion_frequency != 1.0f)
                canvas->distortionFrequency = distortion_frequency;
            if (AnimatixTrackHasKeys(distortion_position))
                canvas->distortionPosition = Scalar(distortion_position, p);
            if (AnimatixTrackHasKeys(distortion_height))
                canvas->distortionHeight = Scalar(distortion_height, p);
            if (AnimatixTrackHasKeys(desaturation_strength))
                canvas->desaturationStrength = Scalar(desaturation_strength, p);
            if (desaturation_color != 0xFFFFFFFFu)
                canvas->desaturationColor = desaturation_color;
        }
    }

    const uint32_t base = color_from_parent ? P.color : startColor;
    state.color = AnimatixTrackHasKeys(color) ? BlendColour(base, endColor, Clamp(Scalar(color, p), 0.0f, 1.0f)) : base;

    state.scale.x = AnimatixTrackHasKeys(scale) ? Clamp(Scalar(scale, p), 0.0f, 999.9f) : 1.0f;
    state.scale.y = state.scale.x;
    // With two dimensions, y no longer follows x: a missing scale_y track means 1, not the value
    // of x.
    if (scale_two_dimensions)
        state.scale.y = AnimatixTrackHasKeys(scale_y) ? Clamp(Scalar(scale_y, p), 0.0f, 999.9f) : 1.0f;
    state.depth = depth;
    state.depthBorder = depth_border;
}

namespace
{
// The objects one outermost Update evaluates, handed to the report's count
// once when it returns (a count per object would take the manager's lock a
// thousand times a frame).
struct SUpdateCount
{
    SUpdateCount() { ++depth; }
    ~SUpdateCount()
    {
        // Nested calls only add to the count; the outermost one reports it and sets it back for
        // the next run.
        if (--depth != 0 || evaluated == 0)
            return;
        if (CAnimatixManager* manager = CAnimatixManager::GetCurrent())
            manager->CountObjectsUpdated(evaluated);
        evaluated = 0;
    }
    // Kept per thread, so updates on different threads neither mix their counts nor need a lock.
    static thread_local uint32_t depth;
    static thread_local uint32_t evaluated;
};
thread_local uint32_t SUpdateCount::depth = 0;
thread_local uint32_t SUpdateCount::evaluated = 0;
} // namespace

// Evaluates the object, then what hangs below it. On false the children were not run, and
// lastLoopCount keeps its value, so a loop that began meanwhile is still noticed later.
bool CAnimatixObject::Update(bool holdVideo, float time, CState& parentState, const Ptr<CAnimatixAtlas>& atlasIn)
{
    if (!visible || !state.enabled)
        return false;
    const SUpdateCount counting;
    ++SUpdateCount::evaluated;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    float t = 0.0f;
    if (!AdvanceTime(holdVideo, time, parentState, t))
        return false;
    const float start = GetTimelineStart();
    const float length = GetTimelineLength();

    // The atlas of a root (its children and external animation get it).
    const Ptr<CAnimatixAtlas>* handed = &atlasIn;
    // A child passes on the atlas it was given, and so does a root that names none. Pointing at
    // the handle avoids copying it for every object.
    if (!parent)
    {
        if (atlas.IsEmpty())
        {
            if (atlasObject)
                atlasObject = nullptr;
        }
        else
        {
            // The localised name is built again only when the language changed, as it takes
            // several string operations.
            if (!atlas_localised)
                state.atlasName = atlas;
            else if (!(s_language.GetString() == state.atlasLanguage))
            {
                state.atlasName = GetLocalisedAtlasName();
                state.atlasLanguage = s_language.GetString();
            }
            if (!state.atlasName.IsEmpty() && manager != nullptr &&
                (!atlasObject || !(atlasObject->m_name == state.atlasName)))
                atlasObject = manager->GetAtlas(state.atlasName);
            handed = &atlasObject;
        }
    }
    const Ptr<CAnimatixAtlas>& handedAtlas = *handed;

    // The play context: the canvas of the play.
    if (!parent)
    {
        // This has to be set before EvaluateTracks, which writes the post-process values through
        // it. A child takes the pointer once and then keeps it.
        playContext = &parentState;
        CTextureSlot& baseMask = parentState.baseMaskSlot;
        if (sprite_base_mask.IsEmpty())
        {
            if (!baseMask.name.IsEmpty())
            {
                baseMask.name = String();
                baseMask.Empty();
            }
        }
        else
        {
            baseMask.name = sprite_base_mask;
            const CAnimatixAtlas::CAtlasEntry* ignored = nullptr;
            // Not being the main slot, the mask can't fall back to text or a video.
            ResolveTextureSlot(baseMask, handedAtlas, true, false, ignored);
        }
    }
    else if (playContext == nullptr)
        playContext = parent->playContext != nullptr ? parent->playContext : GetRoot()->playContext;

    float progress = 0.0f;
    if (localTime >= start)
    {
        // With start 2 and length 4, a local time of 5 gives 0.75. A length of zero counts as
        // finished, and a time before the start keeps the 0 set above.
        progress = length > 0.0f ? Clamp((localTime - start) / length, 0.0f, 1.0f) : 1.0f;
        if (!paused)
            PlayDueSounds(localTime);
    }
    EvaluateTracks(parentState, progress);
    EvaluateUvs(progress);
    // The names and the text must be settled before any slot is bound, because the binding
    // compares and reads them.
    const bool copied = ChooseSpriteNames();
    if (!copied)
        PickText();
    const CAnimatixAtlas::CAtlasEntry* spriteTransform = nullptr;
    const CAnimatixAtlas::CAtlasEntry* maskTransform = nullptr;
    const CAnimatixAtlas::CAtlasEntry* ignored = nullptr;
    if (!copied && !IsAutoSized())
        ResolveTextureSlot(state.spriteSlot, handedAtlas, false, true, spriteTransform);
    // Most objects name no mask, refraction or normal picture: a slot that
    // is unnamed and holds nothing stays so without a call.
    const auto resolveOther = [&](CTextureSlot& slot, bool takeUv, const CAnimatixAtlas::CAtlasEntry*& transform) {
        if (slot.name.IsEmpty() && slot.texture == nullptr && slot.entry == nullptr && slot.resolvedName.IsEmpty())
            slot.size = Vec2(0.0f, 0.0f);
        else
            ResolveTextureSlot(slot, handedAtlas, takeUv, false, transform);
    };
    resolveOther(state.maskSlot, false, maskTransform);
    resolveOther(state.refractionSlot, true, ignored);
    resolveOther(state.normalSlot, false, ignored);
    // For text sized by the object the sprite slot is still unbound here and spriteTransform is
    // null; the third argument says so.
    EvaluateSize(parentState, handedAtlas, !copied && IsAutoSized(), spriteTransform);
    ApplyUvLinks(spriteTransform, maskTransform, handedAtlas);
    UpdateExternalAnimatix();
    ChooseRandomChild();
    BuildOutline(parentState);

    // Children count from the start of this object's timeline, with the loops already taken out of
    // t, so they begin again with each loop of a child object.
    const float childTime = t - start;
    if (state.externalObject)
        state.externalObject->Update(holdVideo, childTime, state, handedAtlas);
    // Script events are queued, so no child goes away while the children
    // run; the list is still walked by index.
    for (size_t i = 0; i < children.size(); ++i)
        if (CAnimatixObject* child = children[i].second.Get())
            child->Update(holdVideo, childTime, state, handedAtlas);
    // Stored last because AdvanceTime and ChooseSpriteNames detect a new loop by the difference;
    // an earlier store would hide it from them.
    state.lastLoopCount = loopCount;
    return true;
}
