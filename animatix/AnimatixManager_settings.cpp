// The per-play settings and queries by play id.
#include "animatix/AnimatixManager.h"

#include <algorithm>

// Changes and reads single settings of a play found by its id. Each method takes m_playLock, looks
// the play up with FindById and, if there is none, returns false, zero or an empty result. The
// macro writes the setters that do no more than store a value; those that must also convert it,
// move the play between buckets or act on its tree or sounds are written out below. A panel play
// can be reached only while it is started, since it has no id otherwise.
#define ANIMATIX_SETTING(Name, Type, Field)                                                                            \
    bool CAnimatixManager::Name(int32_t id, Type value)                                                                \
    {                                                                                                                  \
        CMutexLock lock(m_playLock);                                                                                   \
        CPlaying* play = FindById(id);                                                                                 \
        if (play == nullptr)                                                                                           \
            return false;                                                                                              \
        play->Field = value;                                                                                           \
        return true;                                                                                                   \
    }
// The values are stored as given, with no range check.
ANIMATIX_SETTING(SetVisible, bool, m_visible)
ANIMATIX_SETTING(SetDrawInPause, bool, m_drawInPause)
ANIMATIX_SETTING(SetDrawInVideo, bool, m_drawInVideo)
ANIMATIX_SETTING(SetDrawnByHost, bool, m_drawnByHost)
ANIMATIX_SETTING(SetCaptureKeys, bool, m_captureKeys)
ANIMATIX_SETTING(SetUseEngineTime, bool, m_useEngineTime)
ANIMATIX_SETTING(SetAllowOnlyOneSound, bool, m_allowOnlyOneSound)
ANIMATIX_SETTING(SetSoundRange, float, m_soundRange)
ANIMATIX_SETTING(SetSoundSuffix, const String&, m_soundSuffix)
ANIMATIX_SETTING(SetAlpha, float, m_alpha)
#undef ANIMATIX_SETTING

bool CAnimatixManager::SetSoundEnabled(int32_t id, bool on)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    play->m_soundEnabled = on;
    // Switching sound off also stops the sounds already running, which is why this is no plain
    // setting.
    if (!on)
        StopSounds(*play);
    return true;
}

bool CAnimatixManager::SetPosition(int32_t id, float rx, float ry)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    const SAnimatixScreen screen = GetScreen();
    // The fraction is kept beside the position worked out from it: (0.25,0.5) on a viewport of
    // 1280 by 720 gives (320,360). The whole viewport is the base, even for a play started in the
    // safe region.
    play->m_relativePosition = Vec2(rx, ry);
    play->m_canvas.position = Vec2(rx * screen.viewportWidth, ry * screen.viewportHeight);
    return true;
}

bool CAnimatixManager::SetSize(int32_t id, float width, float height)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    const SAnimatixScreen screen = GetScreen();
    // Exactly -1 stands for the viewport's size on that side: (-1,200) on 1280 by 720 gives 1280
    // by 200. Other values are used as they are.
    play->m_canvas.size = Vec2(width == -1.0f ? screen.viewportWidth : width,
                               height == -1.0f ? screen.viewportHeight : height);
    return true;
}

bool CAnimatixManager::SetOrder(int32_t id, float order)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    // Setting the same order again keeps the play's place in its bucket; a real change puts it at
    // the end of the new one.
    if (play->m_orderValue == order)
        return true;
    // Panel plays have no bucket and get none.
    if (play->m_entity == nullptr)
    {
        RemoveFromBucket(play->m_orderValue, id);
        m_order[order].push_back(id);
    }
    // Written last, because the removal above needs the old order to find the bucket.
    play->m_orderValue = order;
    return true;
}

bool CAnimatixManager::SetStereoDist(int32_t id, float distance)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    // The distance is held by the tree and not by the play's entry.
    play->m_object->stereoDistance = distance;
    return true;
}

bool CAnimatixManager::SetStereoDepthCrosshair(int32_t id)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    play->m_object->UpdateStereoDistanceFromCrosshair();
    return true;
}

// The fade factor times the alpha set by SetAlpha: 0.5 and 0.8 give 0.4. An unknown id gives 0,
// just as a fully faded play does.
float CAnimatixManager::GetDrawAlpha(int32_t id)
{
    CMutexLock lock(m_playLock);
    const CPlaying* play = FindById(id);
    return play != nullptr ? play->m_blendAlpha * play->m_alpha : 0.0f;
}

// The fade factor alone, without the alpha from SetAlpha.
float CAnimatixManager::GetBlendFactor(int32_t id)
{
    CMutexLock lock(m_playLock);
    const CPlaying* play = FindById(id);
    return play != nullptr ? play->m_blendAlpha : 0.0f;
}

float CAnimatixManager::GetStereoDist(int32_t id)
{
    CMutexLock lock(m_playLock);
    const CPlaying* play = FindById(id);
    return play != nullptr && play->m_object ? play->m_object->stereoDistance : 0.0f;
}

// False means either that no play has this id or that the tree's SetProperty returned false.
bool CAnimatixManager::SetObjectProperty(int32_t id, const String& name, const String& value)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    return play != nullptr && play->m_object->SetProperty(name, value);
}

// Counts the plays that have an id. That includes those fading towards a stop, but neither panels
// loaded and not started nor trees handed to FadeOut.
uint32_t CAnimatixManager::GetPlayCount()
{
    CMutexLock lock(m_playLock);
    return uint32_t(m_byId.size());
}

// The lock covers only the lookup. The pointer is valid until the play's entry is erased, so use
// it at once and do not store it.
const CAnimatixManager::CPlaying* CAnimatixManager::FindPlaying(int32_t id)
{
    CMutexLock lock(m_playLock);
    return FindById(id);
}

// Returns a copy, which later starts and stops do not change. It can hold FadeOut ids beside play
// ids, and those are not found by FindById.
std::vector<int32_t> CAnimatixManager::GetBucket(float order)
{
    CMutexLock lock(m_playLock);
    auto bucket = m_order.find(order);
    return bucket == m_order.end() ? std::vector<int32_t>() : bucket->second;
}
