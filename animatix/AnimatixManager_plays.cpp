// The player's plays: starting and stopping screen plays, fade-outs, and
// the world panels' registrations.
#include "animatix/AnimatixManager.h"

#include <algorithm>

// Keeps the registry of plays and takes them through start, fade, pause and stop. A play is stored
// in m_playing under its tree's address; m_byId leads from a play id to the tree, and m_order
// lists the ids of screen plays and fade-outs by order value. Screen plays are entered by
// StartObject and erased by StopObject. Panel plays are entered without an id by LoadForEntity,
// get one in StartOnEntity and lose it in StopOnEntity, while their entry stays for the next
// start. The Find helpers take no lock, so callers hold m_playLock.
void CAnimatixManager::CPlaying::Release()
{
    // The canvas's external tree and texture references are the play's own.
    m_canvas.Clear();
    if (m_ownsObject && m_object)
        m_object->Clear();
    m_object = nullptr;
    m_hovered.clear();
    m_pressed[0].clear();
    m_pressed[1].clear();
}

// Goes from id to tree to entry, and gives null if either step fails. A panel tree that is loaded
// but not started has no id and cannot be found this way.
CAnimatixManager::CPlaying* CAnimatixManager::FindById(int32_t id)
{
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : FindByObject(found->second.Get());
}

CAnimatixManager::CPlaying* CAnimatixManager::FindByObject(const CAnimatixObject* object)
{
    auto found = m_playing.find(object);
    return found == m_playing.end() ? nullptr : &found->second;
}

// Registering a tree that already has an entry returns that entry with its old settings, so
// callers set the fields they rely on.
CAnimatixManager::CPlaying& CAnimatixManager::Register(const CAnimatixObject::Handle& object)
{
    CPlaying& play = m_playing[object.Get()];
    play.m_object = object;
    return play;
}

// The bucket is found by the exact float, so pass the order the id was filed under. An absent
// bucket or id is ignored, and a bucket left empty is erased.
void CAnimatixManager::RemoveFromBucket(float order, int32_t id)
{
    auto bucket = m_order.find(order);
    if (bucket == m_order.end())
        return;
    std::vector<int32_t>& ids = bucket->second;
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at != ids.end())
        ids.erase(at);
    if (ids.empty())
        m_order.erase(bucket);
}

void CAnimatixManager::PlaceOnScreen(CPlaying& play, bool useSafeRegion)
{
    const SAnimatixScreen screen = GetScreen();
    if (useSafeRegion)
    {
        play.m_canvas.size = Vec2(screen.safeWidth, screen.safeHeight);
        // A canvas position is its centre: a safe region starting at x 100 and 800 wide gives 500.
        play.m_canvas.position = Vec2(screen.safeX + screen.safeWidth * 0.5f, screen.safeY + screen.safeHeight * 0.5f);
    }
    else
    {
        play.m_canvas.size = Vec2(screen.viewportWidth, screen.viewportHeight);
        play.m_canvas.position = play.m_canvas.size * 0.5f;
    }
}

// A stop with a fade comes through here twice, once when the fade begins and once when the play is
// removed; the flag lets it count once.
void CAnimatixManager::CountStop(CPlaying& play)
{
    if (play.m_active && !play.m_stopCounted)
    {
        play.m_stopCounted = true;
        ++m_stopped;
    }
}

void CAnimatixManager::BlendIn(CPlaying& play, float blendIn)
{
    if (blendIn > 0.0f)
    {
        play.m_blendDuration = blendIn;
        play.m_blendTime = 0.0f;
        play.m_blendFrom = 0.0f;
        play.m_blendTo = 1.0f;
        play.m_blendAlpha = 0.0f;
    }
    else
        play.m_blendAlpha = 1.0f;
}

// Returns the new play's id, or -1 if the file does not load; in that case nothing is registered.
int32_t CAnimatixManager::Start(const String& name, float blendIn, float order, bool soundEnabled,
                                bool useSafeRegion)
{
    CAnimatixObject::Handle object(new CAnimatixObject());
    if (!object->LoadFromFile(AnimatixPath(AnimatixWithoutAix(name)) + ".aix"))
    {
        object->Clear();
        return -1;
    }
    return StartObject(object, blendIn, order, soundEnabled, useSafeRegion);
}

int32_t CAnimatixManager::StartObject(const CAnimatixObject::Handle& object, float blendIn, float order,
                                      bool soundEnabled, bool useSafeRegion)
{
    if (!object)
        return -1;
    CMutexLock lock(m_playLock);
    CPlaying& play = Register(object);
    play.m_soundEnabled = soundEnabled;
    BlendIn(play, blendIn);
    object->RewindTimeline(true);
    play.m_entity = nullptr;
    play.m_orderValue = order;
    // Marks the tree as the play's own, so that Release clears it.
    play.m_ownsObject = true;
    const float length = object->GetTimelineLength();
    play.m_time = object->timeline_loop_start_random ? RandomFloat(0.0f, length) : 0.0f;
    play.m_length = length;
    play.m_active = true;
    play.m_paused = false;
    play.m_useSafeRegion = useSafeRegion;
    // The canvas must be placed before the Update at the end, which lays the tree out under it.
    PlaceOnScreen(play, useSafeRegion);
    play.m_sizeFollowsViewportX = play.m_sizeFollowsViewportY = true;
    play.m_relativePosition = Vec2(0.5f, 0.5f);
    play.m_canvas.SetCanvasRectangle(play.m_canvas.position, play.m_canvas.size);
    const int32_t id = s_nextPlayId++;
    m_byId[id] = object;
    play.m_id = id;
    // Joins the end of its bucket, behind the plays already at this order.
    m_order[order].push_back(id);
    ++m_started;
    // Updates once at the start time, so the tree has a state before the first regular update.
    object->Update(false, play.m_time, play.m_canvas, nullptr);
    return id;
}

void CAnimatixManager::StopSounds(CPlaying& play)
{
    if (m_services.sounds != nullptr)
        for (uint64_t sound : play.m_sounds)
            m_services.sounds->Stop(sound);
    play.m_sounds.clear();
}

bool CAnimatixManager::BeginFadeToZero(CPlaying& play, float blendOut)
{
    // A play already at factor 0 would get a fade of length 0, which reads
    // as "no blend running" and would leave it running unseen for ever: it
    // stops at once instead.
    const float duration = play.m_blendAlpha * blendOut;
    if (!(duration > 0.0f))
        return false;
    play.m_blendTime = 0.0f;
    play.m_blendTo = 0.0f;
    play.m_blendFrom = play.m_blendAlpha;
    play.m_blendDuration = duration;
    return true;
}

bool CAnimatixManager::Stop(int32_t id, float blendOut)
{
    CMutexLock lock(m_playLock);
    auto found = m_byId.find(id);
    if (found == m_byId.end())
        return false;
    // A copy of the handle, because StopObject erases the map entry that found refers to.
    const CAnimatixObject::Handle object = found->second;
    return StopObject(object.Get(), blendOut);
}

// Stops at once, or begins a fade if blendOut is above 0. A fading play returns true but stays
// registered under its id until a further stop without a fade removes it; its sounds are cut and
// its stop is counted already at the first call.
bool CAnimatixManager::StopObject(CAnimatixObject* object, float blendOut)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr)
        return false;
    CountStop(*play);
    StopSounds(*play);
    if (blendOut > 0.0f && BeginFadeToZero(*play, blendOut))
        return true;
    play->m_blendAlpha = 1.0f;
    // The entry may hold the last reference: keep the tree alive until the
    // entry is gone.
    const CAnimatixObject::Handle hold = play->m_object;
    if (hold)
        hold->StopVideo(true);
    // The id and the bucket entry go first, since both are read from the play, which the erase
    // below destroys. A panel play is in no bucket, and the removal then does nothing.
    if (play->m_id >= 0 && m_byId.erase(play->m_id) != 0)
        RemoveFromBucket(play->m_orderValue, play->m_id);
    m_playing.erase(object);
    return true;
}

// Hands over a tree to be faded without a play of its own. The fade begins delay after the current
// game time.
void CAnimatixManager::FadeOut(const CAnimatixObject::Handle& object, float duration, float delay, float order)
{
    if (!object)
        return;
    // A fading tree is drawn, never updated: the canvas its owner updated it
    // under may go before the fade ends.
    object->DetachPlayContext();
    CMutexLock lock(m_playLock);
    // Fade ids count down on their own counter while play ids count up, because both kinds are
    // filed in the same m_order buckets.
    const int32_t id = --s_fadeOutCounter;
    CAnimatixToBlendOut& fade = m_fadeOuts[id];
    fade.m_object = object;
    fade.m_duration = duration;
    fade.m_startTime = GetClocks().gameTime + delay;
    fade.m_orderValue = order;
    m_order[order].push_back(id);
}

bool CAnimatixManager::SetPaused(int32_t id, bool paused)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    play->m_paused = paused;
    play->m_object->PauseVideo(paused, true);
    return true;
}

// Sets the play time back to 0 and, for RestartObject alone, rewinds the tree's timelines too. The
// tree is not updated here. A null play gives false, so the callers pass their lookup straight in.
bool CAnimatixManager::RewindPlay(CPlaying* play, bool timelines)
{
    if (play == nullptr)
        return false;
    play->m_time = 0.0f;
    if (timelines)
        play->m_object->RewindTimeline(false);
    return true;
}

bool CAnimatixManager::Rewind(int32_t id)
{
    CMutexLock lock(m_playLock);
    return RewindPlay(FindById(id), false);
}

bool CAnimatixManager::RewindObject(CAnimatixObject* object)
{
    CMutexLock lock(m_playLock);
    return RewindPlay(FindByObject(object), false);
}

bool CAnimatixManager::RestartObject(CAnimatixObject* object)
{
    CMutexLock lock(m_playLock);
    return RewindPlay(FindByObject(object), true);
}

bool CAnimatixManager::TogglePause(CAnimatixObject* object)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr || !play->m_active)
        return false;
    play->m_paused = !play->m_paused;
    play->m_object->PauseVideo(play->m_paused, true);
    return true;
}

// The pointer returned carries no reference: it lasts only while the play or another handle holds
// the tree.
CAnimatixObject* CAnimatixManager::GetById(int32_t id)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    return play != nullptr && play->m_active ? play->m_object.Get() : nullptr;
}

void CAnimatixManager::AdvanceObject(bool holdVideo, CAnimatixObject* object, float time)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr || !play->m_active)
        return;
    // When Update returns false the play is stopped without a fade. The time is written only on
    // the other branch, because play is gone after StopObject.
    if (object->Update(holdVideo, time, play->m_canvas, nullptr))
        play->m_time = time;
    else
        StopObject(object, 0.0f);
}

// Loads a tree for a world panel and registers it inactive, invisible and without an id;
// StartOnEntity makes it run. Returns an empty handle if the file does not load.
CAnimatixObject::Handle CAnimatixManager::LoadForEntity(const String& name, const std::vector<Vec2>& outline)
{
    CAnimatixObject::Handle object(new CAnimatixObject());
    if (!object->LoadFromFile(AnimatixPath(name)))
    {
        object->Clear();
        return CAnimatixObject::Handle();
    }
    object->base_size = Vec2(1.0f, 1.0f);
    object->base_size_type = 0;
    CMutexLock lock(m_playLock);
    CPlaying& play = Register(object);
    object->RewindTimeline(true);
    // The tree is not the play's own here, so Release leaves it uncleared.
    play.m_ownsObject = false;
    play.m_time = 0.0f;
    play.m_length = object->GetTimelineLength();
    play.m_active = false;
    play.m_paused = false;
    play.m_visible = false;
    // The box begins inverted, so that the first point sets both corners; the outline therefore
    // needs at least one point. Points (10,20), (110,20) and (110,70) give a size of 100 by 50 and
    // a centre of (60,45).
    Vec2 lo(999999.9f, 999999.9f), hi(-999999.9f, -999999.9f);
    for (const Vec2& point : outline)
    {
        lo = Vec2(std::min(lo.x, point.x), std::min(lo.y, point.y));
        hi = Vec2(std::max(hi.x, point.x), std::max(hi.y, point.y));
    }
    play.m_sizeFollowsViewportX = play.m_sizeFollowsViewportY = false;
    play.m_canvas.size = hi - lo;
    play.m_relativePosition = Vec2(0.5f, 0.5f);
    play.m_canvas.position = lo + play.m_canvas.size * 0.5f;
    play.m_canvas.scale = Vec2(1.0f, 1.0f);
    play.m_canvas.outline.clear();
    for (const Vec2& point : outline)
        play.m_canvas.outline.push_back({point.x, point.y, 0, 0, 0, 0});
    play.m_canvas.clipToCanvas = true;
    return object;
}

// Needs a tree that is already registered, otherwise it returns -1. Calling it for a running play
// keeps the id, blend and canvas, but takes the new panel and sound flag and starts the time
// afresh.
int32_t CAnimatixManager::StartOnEntity(CAnimatixObject* object, float blendIn, const Vec2& panelSize,
                                        IAnimatixPanel* entity, bool soundEnabled)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr)
        return -1;
    play->m_soundEnabled = soundEnabled;
    play->m_entity = entity;
    if (!play->m_active)
    {
        BlendIn(*play, blendIn);
        play->m_active = true;
        object->RewindTimeline(true);
        object->RestartSubtree(1.0f);
        play->m_canvas.isCanvas = true;
        // The panel's size replaces the box made at loading. A panel of 200 by 100 gets its centre
        // at (100,50) and an outline along its four corners.
        play->m_canvas.size = panelSize;
        play->m_relativePosition = Vec2(0.5f, 0.5f);
        play->m_canvas.position = panelSize * 0.5f;
        const float w = panelSize.x, h = panelSize.y;
        play->m_canvas.outline = {{0, 0, 0, 0, 0, 0}, {w, 0, 0, 0, 0, 0}, {w, h, 0, 0, 0, 0}, {0, h, 0, 0, 0, 0}};
        play->m_id = s_nextPlayId++;
        m_byId[play->m_id] = play->m_object;
        // The entry outlives a stop, so the flag must be cleared for the next stop to be counted.
        play->m_stopCounted = false;
        ++m_started;
    }
    if (object->timeline_loop_start_random)
    {
        const Vec2 range = object->timeline_loop_start_random_pos;
        // A negative bound means the end of the timeline on its side: with a length of 10, (2,-1)
        // draws from 2 to 10 and (-1,-1) from 0 to 10.
        const float lo = range.x >= 0.0f ? range.x : 0.0f;
        const float hi = range.y >= 0.0f ? range.y : object->GetTimelineLength();
        play->m_time = RandomFloat(lo, hi);
    }
    else
        play->m_time = 0.0f;
    const int32_t id = play->m_id;
    object->Update(false, play->m_time, play->m_canvas, nullptr);
    play->m_updatedOnce = true;
    return id;
}

// Unlike StopObject this keeps the entry, so the panel can be started again. A play that is
// already inactive counts as success.
bool CAnimatixManager::StopOnEntity(CAnimatixObject* object, float blendOut)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    if (play == nullptr)
        return false;
    if (!play->m_active)
        return true;
    CountStop(*play);
    StopSounds(*play);
    if (blendOut > 0.0f && BeginFadeToZero(*play, blendOut))
        return true;
    play->m_blendAlpha = 1.0f;
    // The service and the erase both need the id, so they come before it is set to -1.
    if (play->m_scriptId != -1 && m_services.panelActiveChanged)
        m_services.panelActiveChanged(play->m_id, false);
    m_byId.erase(play->m_id);
    play->m_active = false;
    play->m_id = -1;
    play->m_time = 0.0f;
    return true;
}

// Clears the tree whether or not it is registered, then drops its play without a fade. The handle
// keeps the object alive while the map entries that may hold its last references are erased.
void CAnimatixManager::RemoveObject(CAnimatixObject* object)
{
    if (object == nullptr)
        return;
    CMutexLock lock(m_playLock);
    const CAnimatixObject::Handle hold(object);
    object->Clear();
    CPlaying* play = FindByObject(object);
    if (play == nullptr)
        return;
    if (play->m_id >= 0 && m_byId.erase(play->m_id) != 0)
        RemoveFromBucket(play->m_orderValue, play->m_id);
    m_playing.erase(object);
}

// The panel cursor as fractions of the canvas, with z 1 as the sign that it is valid: (50,25) on
// 200 by 100 gives (0.25,0.25,1). An unknown id, a screen play, a missing cursor or a canvas side
// of 0 gives all zeros, which also avoids the division by zero.
Vec3 CAnimatixManager::GetCursorPosition(int32_t id)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    Vec2 cursor;
    if (play == nullptr || play->m_entity == nullptr || !play->m_entity->GetCursor(cursor) ||
        play->m_canvas.size.x == 0.0f || play->m_canvas.size.y == 0.0f)
        return Vec3(0.0f, 0.0f, 0.0f);
    return Vec3(cursor.x / play->m_canvas.size.x, cursor.y / play->m_canvas.size.y, 1.0f);
}

bool CAnimatixManager::IsPrepared(CAnimatixObject* object)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    return play != nullptr && play->m_updatedOnce;
}

bool CAnimatixManager::IsRegistered(const CAnimatixObject* root)
{
    CMutexLock lock(m_playLock);
    return root != nullptr && FindByObject(root) != nullptr;
}
