// The player's frame: the update of every play and fade-out, the drawing of
// the screen plays in bucket order, viewport resizes, and the shutdown of
// the plays.
#include "animatix/AnimatixManager.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/RendererVars.h"

// Advances the registered trees in Update and hands them to the drawTree service in Draw or
// DrawHosted. Update reads the clocks once, moves the fade-outs on, then gives the plays in m_byId
// their turns; the alphas worked out there are the ones drawing uses later. m_byId holds the ids
// to advance, m_order their drawing order, and m_playing the entries keyed by root, so a play that
// ends has to leave the first two as well. A tree's update can call back into the manager under
// the recursive m_playLock, hence pointers to entries must be looked up again afterwards.
SAnimatixClocks CAnimatixManager::GetClocks() const
{
    return m_services.clocks ? m_services.clocks() : SAnimatixClocks();
}

void CAnimatixManager::UpdateAspect()
{
    CMutexLock lock(m_playLock);
    m_aspect = GetAspect();
}

void CAnimatixManager::UpdateFadeOuts(const SAnimatixClocks& clocks)
{
    for (auto it = m_fadeOuts.begin(); it != m_fadeOuts.end();)
    {
        CAnimatixToBlendOut& fade = it->second;
        // During the delay the object stays fully opaque and m_elapsed does not grow, so the
        // duration counts from the start time on.
        if (clocks.gameTime < fade.m_startTime)
        {
            fade.m_alpha = 1.0f;
            ++it;
            continue;
        }
        fade.m_elapsed += clocks.gameDelta;
        // Tested before the division below, so a duration of 0 ends here and never divides.
        if (fade.m_elapsed >= fade.m_duration)
        {
            fade.m_object->Clear();
            // Both arguments are read from the map entry, so this has to come before the erase.
            RemoveFromBucket(fade.m_orderValue, it->first);
            it = m_fadeOuts.erase(it);
            continue;
        }
        // With a duration of 2 and 0.5 seconds elapsed, alpha is 0.75.
        fade.m_alpha = 1.0f - fade.m_elapsed / fade.m_duration;
        ++it;
    }
}

void CAnimatixManager::Update()
{
    CMutexLock lock(m_playLock);
    const SAnimatixClocks clocks = GetClocks();
    UpdateFadeOuts(clocks);
    m_aspect = GetAspect();
    const SAnimatixCamera camera = m_services.camera ? m_services.camera() : SAnimatixCamera();
    // The variable is a fraction of the viewport height: 0.01 at 720 pixels gives a threshold of
    // 7.2 pixels, used for panel widths and heights alike.
    const float threshold = GetScreen().viewportHeight * d_animatix_min_screen_size.GetFloat();
    // Ascending ids; a play's turn may stop it or others, so the next id is
    // looked up afresh each time.
    for (auto it = m_byId.begin(); it != m_byId.end();)
    {
        const int32_t id = it->first;
        UpdatePlay(id, clocks, camera, threshold);
        // An id added above this one during the turn is still reached in this pass.
        it = m_byId.upper_bound(id);
    }
    ReleaseLeftButton();
}

void CAnimatixManager::UpdatePlay(int32_t id, const SAnimatixClocks& clocks, const SAnimatixCamera& camera,
                                  float threshold)
{
    // The copied handle keeps the tree alive through this turn even if its play is removed
    // meanwhile. The id must be present in m_byId, since operator[] would insert an empty handle
    // for an unknown one.
    const CAnimatixObject::Handle object = m_byId[id];
    CPlaying* play = FindByObject(object.Get());
    if (play == nullptr || !play->m_active)
    {
        if (play != nullptr)
            RemoveFromBucket(play->m_orderValue, id);
        // Only the id goes; an inactive entry stays in m_playing, as a world panel's registration
        // must.
        m_byId.erase(id);
        return;
    }
    // Blending runs on real time and ahead of the pause test, so a paused play still fades and can
    // end by its fade.
    if (play->m_blendDuration > 0.0f)
    {
        play->m_blendTime += clocks.realDelta;
        if (play->m_blendTime >= play->m_blendDuration)
        {
            play->m_blendDuration = 0.0f;
            play->m_blendAlpha = play->m_blendTo;
            if (play->m_blendTo == 0.0f)
            {
                // Stop may remove the entry, so play must not be touched after this call.
                Stop(id, 0.0f);
                return;
            }
        }
        else
            play->m_blendAlpha =
                play->m_blendFrom + (play->m_blendTo - play->m_blendFrom) * play->m_blendTime / play->m_blendDuration;
    }
    if (play->m_paused)
        return;
    // A skipped panel gains no play time, so it later continues where it stood instead of jumping
    // ahead.
    if (play->m_entity != nullptr && (!play->m_entity->NeedsUpdate() || PanelTooSmall(*play, camera, threshold)))
        return;
    play->m_time += play->m_useEngineTime ? clocks.realDelta : clocks.gameDelta;
    const bool running = object->Update(false, play->m_time, play->m_canvas, nullptr);
    // The tree's update may have reached back into the manager (scripts
    // stopping plays): the entry is looked up again.
    play = FindByObject(object.Get());
    // A different id means the tree was started again during its own update; the result then
    // belongs to the old play and must not stop the new one.
    if (play == nullptr || play->m_id != id)
        return;
    play->m_updatedOnce = true;
    if (!running)
        StopObject(object.Get(), 0.0f);
    else
        play->m_time = object->localTime;
}

// Needs a play with a panel, which UpdatePlay checks first. Without an active camera there is no
// size to measure, and the panel is updated.
bool CAnimatixManager::PanelTooSmall(CPlaying& play, const SAnimatixCamera& camera, float threshold)
{
    if (!camera.active)
        return false;
    Vec4 rect;
    const Matrix44 matrix = play.m_entity->GetRenderMatrix() * camera.viewProjection;
    // A box reaching behind the near limit does not project: never skipped.
    if (!play.m_entity->GetLocalBounds().ProjectToScreenRect(matrix, camera.nearLimit, Vec2(), rect))
        return false;
    const SAnimatixScreen screen = GetScreen();
    // One short side is enough: at a threshold of 7.2, a panel covering 200 x 4 pixels is skipped.
    return (rect.z - rect.x) * screen.viewportWidth < threshold || (rect.w - rect.y) * screen.viewportHeight < threshold;
}

bool CAnimatixManager::Draw()
{
    if (r_draw_animatix.GetInt() == 0)
        return true;
    CMutexLock lock(m_playLock);
    const bool video = m_services.videoPlaying && m_services.videoPlaying();
    const bool hidden = IsApplicationPaused() || (m_services.loadInProgress && m_services.loadInProgress());
    // A tree's drawing may not change the buckets, but a copy keeps the walk
    // safe whatever it does.
    const std::map<float, std::vector<int32_t>> order = m_order;
    for (const auto& [value, ids] : order)
        for (int32_t id : ids)
        {
            if (id < 0)
            {
                auto fade = m_fadeOuts.find(id);
                // Fade-outs have no settings of their own: a playing video hides them, while a
                // pause or a load does not.
                if (fade != m_fadeOuts.end() && !video && m_services.drawTree)
                {
                    m_services.drawTree(*fade->second.m_object, fade->second.m_alpha);
                    ++m_drawn;
                }
                continue;
            }
            // Looked up by id because the copied order may name plays that have ended since.
            if (CPlaying* play = FindById(id); play != nullptr && !play->m_drawnByHost)
                DrawPlay(*play, hidden, video);
        }
    return true;
}

bool CAnimatixManager::DrawHosted(int32_t id)
{
    // True also for an unknown id while drawing is switched off; false is kept for a missing play
    // or one its host does not draw.
    if (r_draw_animatix.GetInt() == 0)
        return true;
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr || !play->m_drawnByHost)
        return false;
    const bool video = m_services.videoPlaying && m_services.videoPlaying();
    const bool hidden = IsApplicationPaused() || (m_services.loadInProgress && m_services.loadInProgress());
    DrawPlay(*play, hidden, video);
    return true;
}

void CAnimatixManager::DrawPlay(CPlaying& play, bool gameHidden, bool videoPlaying)
{
    if (play.m_active && play.m_visible && (!gameHidden || play.m_drawInPause) &&
        (!videoPlaying || play.m_drawInVideo) && m_services.drawTree)
    {
        // The two factors multiply: halfway through a fade-in to 1, a play with alpha 0.8 is drawn
        // at 0.4.
        m_services.drawTree(*play.m_object, play.m_blendAlpha * play.m_alpha);
        ++m_drawn;
    }
    if (d_animatix.GetInt() != 0 && m_services.drawRect)
        for (const CAnimatixObject::Handle& object : play.m_hovered)
            m_services.drawRect(object->GetCenter(), object->GetSize(), 0xFFFF0000u);
}

bool CAnimatixManager::OnEvent(const String& name)
{
    if (name != "eventViewportResized")
        return true;
    CMutexLock lock(m_playLock);
    const SAnimatixScreen screen = GetScreen();
    for (auto& [object, play] : m_playing)
    {
        // The safe region takes precedence over the two follow flags, and the whole placement is
        // redone.
        if (play.m_useSafeRegion)
        {
            PlaceOnScreen(play, true);
            continue;
        }
        if (!play.m_sizeFollowsViewportX && !play.m_sizeFollowsViewportY)
            continue;
        if (play.m_sizeFollowsViewportX)
            play.m_canvas.size.x = screen.viewportWidth;
        if (play.m_sizeFollowsViewportY)
            play.m_canvas.size.y = screen.viewportHeight;
        play.m_canvas.position = Vec2(play.m_canvas.size.x * play.m_relativePosition.x,
                                      play.m_canvas.size.y * play.m_relativePosition.y);
    }
    return true;
}

bool CAnimatixManager::SetCanvas(CAnimatixObject* object, bool useSafeRegion)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr)
        return false;
    PlaceOnScreen(*play, useSafeRegion);
    return true;
}

void CAnimatixManager::ShutdownPlays()
{
    CMutexLock lock(m_playLock);
    m_byId.clear();
    m_order.clear();
    m_events.clear();
    // Every registered tree is cleared, the panels' too: their cycles would
    // outlive the program otherwise.
    for (auto& [key, play] : m_playing)
    {
        // This handle outlives Release, so trees the play does not own can still be cleared below.
        const CAnimatixObject::Handle object = play.m_object;
        play.Release();
        if (object)
            object->Clear();
    }
    // Destroying the entries calls Release a second time, so Release must tolerate being repeated.
    m_playing.clear();
    // Trees fading out (a loading screen's last frames) hold atlases whose
    // textures go with the shutdown too.
    for (auto& [id, fade] : m_fadeOuts)
        fade.m_object->Clear();
    m_fadeOuts.clear();
}

Vec3 CAnimatixManager::GetSoundPosition(CAnimatixObject& root)
{
    // PlayObjectSound calls this with the lock already held, which relies on the lock being
    // recursive.
    CMutexLock lock(m_playLock);
    const CPlaying* play = FindByObject(&root);
    if (play != nullptr && play->m_entity != nullptr)
        return play->m_entity->GetWorldBounds().GetCenter();
    const SAnimatixCamera camera = m_services.camera ? m_services.camera() : SAnimatixCamera();
    return camera.active ? camera.position : Vec3();
}

bool CAnimatixManager::PlayObjectSound(CAnimatixObject& root, const String& event)
{
    // When set, this service replaces the play's own path entirely: the play's sound settings are
    // not consulted and nothing is added to m_sounds.
    if (m_services.objectSound)
        return m_services.objectSound(root, event);
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(&root);
    if (play == nullptr || !play->m_soundEnabled || m_services.sounds == nullptr)
        return false;
    const Vec3 position = GetSoundPosition(root);
    if (play->m_allowOnlyOneSound)
    {
        // One sound still playing refuses the new one; otherwise the remembered ids are all
        // finished and can be dropped.
        for (uint64_t sound : play->m_sounds)
            if (m_services.sounds->IsPlaying(sound))
                return false;
        play->m_sounds.clear();
    }
    const uint64_t sound = m_services.sounds->Play(event + play->m_soundSuffix, position, play->m_soundRange);
    // An id of 0 means nothing started, so it is not remembered among the play's sounds.
    if (sound == 0)
        return false;
    play->m_sounds.push_back(sound);
    return true;
}
