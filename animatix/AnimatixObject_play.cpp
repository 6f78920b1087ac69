// The object's playing hooks (rewind, pause, video), its external animation
// and the texture and sound walks of the manager.
#include "animatix/AnimatixObject.h"

#include <algorithm>

#include "animatix/AnimatixCurrentVideo.h"
#include "animatix/AnimatixManager.h"
#include "app/SystemServices.h"

namespace
{
// The set stays in the order names were first met, and a linear search keeps duplicates out. Empty
// names are dropped here, so callers can pass unset sprite fields without testing them.
void AddOnce(std::vector<String>& set, const String& name)
{
    if (!name.IsEmpty() && std::find(set.begin(), set.end(), name) == set.end())
        set.push_back(name);
}
} // namespace

// Variant 0 is the name exactly as written; later ones lose ".aix" and gain a number, so
// "door.aix" with k = 2 becomes "door_2.aix". A pool of 3 therefore means the plain name, _1 and
// _2.
String AnimatixVariantName(const String& name, int32_t k)
{
    if (k == 0)
        return name;
    return String::Format("%s_%d.aix", AnimatixWithoutAix(name).GetText(), k);
}

String AnimatixWithoutAix(const String& name)
{
    std::string text = name.GetText();
    // The search starts from the beginning after each erase, so an ".aix" formed by joining the
    // two ends goes too: "a.ai.aixx" becomes "a.aix" and then "a".
    for (size_t at = text.find(".aix"); at != std::string::npos; at = text.find(".aix"))
        text.erase(at, 4);
    return String(text.c_str());
}

bool CAnimatixObject::LoadFromFile(const String& path)
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (manager == nullptr)
        return false;
    const Handle prototype = manager->PreLoad(path);
    if (!prototype)
        return false;
    // The manager's object serves as a prototype: its contents are copied into this one. On both
    // failure paths above, this object has not been touched.
    CopyFrom(*prototype);
    return true;
}

void CAnimatixObject::UpdateStereoDistanceFromCrosshair()
{
    // The level's geometry and the creatures stop the crosshair's ray.
    constexpr uint32_t kCrosshairFilter = 0x44052A1Eu;
    constexpr float kFarthest = 10.0f;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const SAnimatixServices* services = manager != nullptr ? &manager->GetServices() : nullptr;
    const SAnimatixCamera camera =
        services != nullptr && services->camera ? services->camera() : SAnimatixCamera();
    if (!camera.active || !camera.stereo)
    {
        stereoDistance = 0.0f;
        return;
    }
    // This value stays when the ray hits nothing or no ray service is set.
    stereoDistance = kFarthest;
    // The ray starts at the convergence distance, not at the camera, and the hit is measured from
    // there: with a convergence of 0.5, a hit 3 units ahead of the camera stores 2.5.
    const Vec3 from = camera.position + camera.direction * camera.stereoConvergence;
    const Vec3 to = camera.position + camera.direction * kFarthest;
    Vec3 hit;
    if (services->castRay && services->castRay(from, to, kCrosshairFilter, hit))
        stereoDistance = (hit - from).Length();
}

void CAnimatixObject::RewindTimeline(bool full)
{
    localTime = 0.0f;
    loopCount = 0;
    playContext = nullptr;
    paused = false;
    if (full)
        state.Clear();
    else
    {
        // With a pool, the loaded variant is dropped and its name emptied, which makes
        // UpdateExternalAnimatix draw again. A single file would be the same one again, so it is
        // kept and only rewound.
        if (external_animatix_random_pool > 1)
        {
            if (state.externalObject)
                state.externalObject->Clear();
            state.externalObject = nullptr;
            state.externalName = String();
        }
        else if (state.externalObject)
            state.externalObject->RewindTimeline(false);
        // loopCount is 0 now, so -1 counts as a new loop and ChooseRandomChild picks again. The
        // uid of -1 forgets the previous choice, which that method would otherwise refuse to
        // repeat.
        state.lastLoopCount = -1;
        state.chosenChildUid = -1;
        state.enabled = true;
    }
    for (auto& entry : children)
        if (entry.second)
            entry.second->RewindTimeline(full);
}

void CAnimatixObject::SetPaused(bool on)
{
    // A second pause must not get through: it would overwrite the times saved at the first one.
    if (paused == on)
        return;
    paused = on;
    // The video call covers the whole subtree, while the paused flag changes on this object alone.
    PauseVideo(on, true);
    if (on)
    {
        // Resuming adds the saved input time minus the current one to timeOffset, which cancels
        // the time spent paused: paused at 5 and resumed at 8 adds -3.
        pausedInputTime = inputTime;
        pausedLocalTime = localTime;
    }
    else
        state.timeOffset += pausedInputTime - inputTime;
}

// With playContext null, BuildOutline and ApplyUvLinks skip their canvas steps. The external
// object needs its own call because it is not among the children.
void CAnimatixObject::DetachPlayContext()
{
    playContext = nullptr;
    if (state.externalObject)
        state.externalObject->DetachPlayContext();
    for (auto& entry : children)
        if (entry.second)
            entry.second->DetachPlayContext();
}

void CAnimatixObject::StopVideo(bool recursive)
{
    IVideoService* video = CurrentAnimatixVideo();
    // An id of 0 means there is no movie. The id is kept after stopping, so a repeated call
    // depends on IsPlaying to do nothing.
    if (video != nullptr && state.videoId != 0 && video->IsPlaying(state.videoId))
        video->StopMovie(state.videoId, 0.0f);
    if (recursive)
        for (auto& entry : children)
            if (entry.second)
                entry.second->StopVideo(true);
}

void CAnimatixObject::PauseVideo(bool pause, bool recursive)
{
    IVideoService* video = CurrentAnimatixVideo();
    // The same test guards resuming, so a paused movie has to count as playing for ResumeMovie to
    // be reached.
    if (video != nullptr && state.videoId != 0 && video->IsPlaying(state.videoId))
    {
        if (pause)
            video->PauseMovie(state.videoId);
        else
            video->ResumeMovie(state.videoId);
    }
    if (recursive)
        for (auto& entry : children)
            if (entry.second)
                entry.second->PauseVideo(pause, true);
}

void CAnimatixObject::SeekVideo(float time, bool recursive)
{
    IVideoService* video = CurrentAnimatixVideo();
    if (video != nullptr && state.videoId != 0)
        video->SeekMovie(state.videoId, time - GetTimelineStart());
    // Each level turns the time into its children's base by taking off its own start: time 5 with
    // a start of 2 passes 3 down, and time 1 passes 0 because of the clamp.
    if (recursive)
        for (auto& entry : children)
            if (entry.second)
                entry.second->SeekVideo(std::max(0.0f, time - timelineStart), true);
}

// Without pool or repeat, a changed name triggers the load. Otherwise a drawn name stays until
// externalName is emptied, as RewindTimeline does for a pool, or, with repeat, until loopCount
// differs from lastLoopCount.
void CAnimatixObject::UpdateExternalAnimatix()
{
    const int32_t pool = external_animatix_random_pool;
    const bool repeat = external_animatix_random_repeat;
    // Most frames change nothing: every early way out comes before the first
    // String is made, since each String made or let go takes the handle lock.
    if (pool <= 1 && !repeat)
    {
        if (external_animatix == state.externalName)
            return;
    }
    else if (external_animatix.IsEmpty() ||
             (!state.externalName.IsEmpty() && !(repeat && loopCount != state.lastLoopCount)))
        return;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    String candidate = external_animatix;
    if (pool > 1)
    {
        // The draw is treated as lying in 0..32767, so the result stays below the pool size: a
        // pool of 4 with r = 16384 gives variant 2. Without a manager it is variant 0.
        const int32_t r = manager != nullptr ? manager->GetRandom().Next() : 0;
        candidate = AnimatixVariantName(external_animatix, int32_t(float(pool) * float(r) / 32768.0f));
    }
    // The name is recorded before the load is tried, so a file that fails to load is not tried
    // again on the next frame.
    state.externalName = candidate;
    if (state.externalObject)
        state.externalObject->Clear();
    state.externalObject = nullptr;
    if (candidate.IsEmpty() || manager == nullptr)
        return;
    Handle loaded(new CAnimatixObject());
    if (!loaded->LoadFromFile(manager->AnimatixPath(candidate)))
    {
        loaded->Clear();
        return;
    }
    state.externalObject = loaded;
    // The parent must be set before the forced start below, because ForceStartComplex goes up to
    // the root for its atlas and has to pass through this object.
    loaded->parent = this;
    if (!external_animatix_force_start.IsEmpty())
        if (CAnimatixObject* start = loaded->Find(external_animatix_force_start.GetText(), false))
            start->ForceStartComplex(0.0f, 1.0f, false);
}

void CAnimatixObject::CollectUsedTextures(std::vector<String>& set)
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (!atlas.IsEmpty())
    {
        if (manager != nullptr)
        {
            // The atlas the object draws from: a localised one in the
            // language's own file.
            atlasObject = manager->GetAtlas(GetLocalisedAtlasName());
            // Under an atlas only the atlas texture is listed; the return below skips the sprite
            // names, the children and the external files.
            AddOnce(set, atlasObject->m_textureName);
        }
        return;
    }
    AddOnce(set, sprite);
    // The plain sprite is already in, so numbering starts at 1: a pool of 3 adds _1 and _2.
    for (int32_t k = 1; k < sprite_random_pool; ++k)
        AddOnce(set, String::Format("%s_%d", sprite.GetText(), k));
    AddOnce(set, sprite_mask);
    AddOnce(set, sprite_refr);
    AddOnce(set, sprite_normal);
    AddOnce(set, sprite_base_mask);
    for (auto& entry : children)
        if (entry.second)
            entry.second->CollectUsedTextures(set);
    // The variant is drawn only during play, so the textures of each possible file are collected.
    // The max keeps a pool of 0 at one pass, for the plain name.
    if (!external_animatix.IsEmpty() && manager != nullptr)
        for (int32_t k = 0; k < std::max(1, external_animatix_random_pool); ++k)
            manager->CollectTexturesOfFile(manager->AnimatixPath(AnimatixVariantName(external_animatix, k)), set);
}

void CAnimatixObject::PreloadSounds()
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (manager == nullptr)
        return;
    const SAnimatixServices& services = manager->GetServices();
    for (const String* sound : {&sound0, &sound1})
        if (!sound->IsEmpty() && services.preloadSound)
            services.preloadSound(*sound);
    // As with the textures, each variant that could be drawn is covered, since the choice is not
    // known yet.
    if (!external_animatix.IsEmpty())
        for (int32_t k = 0; k < std::max(1, external_animatix_random_pool); ++k)
            manager->PreloadSoundsOfFile(manager->AnimatixPath(AnimatixVariantName(external_animatix, k)));
    for (auto& entry : children)
        if (entry.second)
            entry.second->PreloadSounds();
}
