/*
 * Gives cutscenes and HUD messages one interface to the video player, sound, input queue, clock,
 * 2D animation, fonts and clip rectangle. Nearly every method has the same shape: it tests the
 * pointer it depends on, forwards the call, and otherwise returns a value the caller can go on
 * with. Animation calls use the play number returned by StartAnimation, and the calls on single
 * objects go through Find, which turns that number and an id into an object. The sound service and
 * the world's frame record are looked up again on each call, so a change of either is noticed.
 */
#include "program/MenuHudHost.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixObject.h"
#include "app/System.h"
#include "media/VideoPlayer.h"
#include "media/VideoPlayerInstance.h"
#include "program/AnimatixService.h"
#include "program/WorldService.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/TextWrap.h"
#include "world/WorldServices.h"

#include <string>

// Instance 0 is refused before the player is asked, so a request without a real instance reports
// false, just as it does without a player.
bool CMenuHudHost::PlayMovie(int32_t instance, const SMovieParameters& request)
{
    return m_links.video != nullptr && instance != 0 && m_links.video->PlayMovie(instance, request);
}

void CMenuHudHost::StopMovie(int32_t instance, float fadeSeconds)
{
    if (m_links.video != nullptr)
        m_links.video->StopMovie(instance, fadeSeconds);
}

bool CMenuHudHost::IsMoviePlaying(int32_t instance)
{
    return m_links.video != nullptr && m_links.video->IsPlaying(instance);
}

bool CMenuHudHost::IsHoldingLastFrame(int32_t instance)
{
    return m_links.video != nullptr && m_links.video->IsHoldingLastFrame(instance);
}

// Without a player the count is 0, the same as for a movie that has not yet looped.
int32_t CMenuHudHost::GetLoopCount(int32_t instance)
{
    return m_links.video != nullptr ? m_links.video->GetLoopCount(instance) : 0;
}

// Appends the movie's segments to out without clearing it first, so a caller who reuses the array
// must empty it. Without a file system out stays as it was.
void CMenuHudHost::GetMovieSegments(const String& resolvedName, TDynArray<String>& out)
{
    if (m_links.files == nullptr)
        return;
    const std::string name = resolvedName.GetText();
    // The length is tested first, because size() - 4 would wrap around for a shorter name and
    // compare would then throw. "intro.lst" has 9 characters, so the comparison starts at 5 and
    // matches. It is case-sensitive: "intro.LST" does not count as a list.
    const bool list = name.size() >= 4 && name.compare(name.size() - 4, 4, ".lst") == 0;
    // The last argument is the opposite of the test above: false for a name ending in ".lst", true
    // for any other name.
    for (const std::string& segment : CVideoPlayerInstance::BuildSegmentList(*m_links.files, name, !list))
        out.PushBack(String(segment.c_str()));
}

void CMenuHudHost::SetSoundPauseState(int32_t state)
{
    if (m_links.system != nullptr && m_links.system->GetServices().sound != nullptr)
        m_links.system->GetServices().sound->SetPauseState(state);
}

// True means that the sound service returned something for the event; a missing application
// object, a missing service and a failed start all give false. The returned handle is not kept, so
// the sound cannot be stopped through this host.
bool CMenuHudHost::PlaySound(const String& name)
{
    ISoundService* sound = m_links.system != nullptr ? m_links.system->GetServices().sound : nullptr;
    return sound != nullptr && sound->PlayAndForget(name.GetText()) != nullptr;
}

bool CMenuHudHost::IsSoundPlaying(const String& name)
{
    ISoundService* sound = m_links.system != nullptr ? m_links.system->GetServices().sound : nullptr;
    return sound != nullptr && sound->IsEventPlaying(name.GetText());
}

void CMenuHudHost::SetBlockEvents(bool block)
{
    if (m_links.system != nullptr)
        m_links.system->SetBlockEvents(block);
}

void CMenuHudHost::ClearEvents()
{
    if (m_links.system != nullptr)
        m_links.system->ClearEvents();
}

// Without an application object the time stands at 0, and GetGameDelta gives 0 too, so anything
// timed by them does not advance.
float CMenuHudHost::GetGameTime()
{
    return m_links.system != nullptr ? m_links.system->GetClock().GetGameTime() : 0.0f;
}

float CMenuHudHost::GetGameDelta()
{
    return m_links.system != nullptr ? m_links.system->GetClock().GetGameDelta() : 0.0f;
}

// Marks the current frame record, so the request needs both a world and a record; if either is
// missing it is dropped and not remembered for later.
void CMenuHudHost::ClearSurroundMonitors()
{
    if (IRenderFrameRecord* frame = m_world != nullptr ? m_world->GetServices().frame : nullptr)
        frame->SetClearSurroundMonitors();
}

// Returns the number that the other animation calls take, or -1 when there is no 2D animation yet.
// The order becomes a float, which holds whole numbers exactly up to 16777216; above that,
// neighbouring orders can become equal.
int32_t CMenuHudHost::StartAnimation(const String& file, float blendIn, int32_t order, bool sounds, bool safeRegion)
{
    return m_animatix != nullptr ? m_animatix->GetManager().Start(file, blendIn, float(order), sounds, safeRegion)
                                 : -1;
}

void CMenuHudHost::StopAnimation(int32_t play, float blendOut)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().Stop(play, blendOut);
}

// Tells whether the manager still knows the play. -1, the result of a failed start, is answered
// without asking it, so a caller may pass a stored number unchecked.
bool CMenuHudHost::HasAnimation(int32_t play)
{
    return m_animatix != nullptr && play != -1 && m_animatix->GetManager().GetById(play) != nullptr;
}

void CMenuHudHost::SetUseEngineTime(int32_t play, bool on)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetUseEngineTime(play, on);
}

void CMenuHudHost::SetDrawInPause(int32_t play, bool on)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetDrawInPause(play, on);
}

void CMenuHudHost::SetDrawInVideo(int32_t play, bool on)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetDrawInVideo(play, on);
}

void CMenuHudHost::SetPlayVisible(int32_t play, bool visible)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetVisible(play, visible);
}

void CMenuHudHost::SetPlayPaused(int32_t play, bool paused)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetPaused(play, paused);
}

// Falls back to 1, not 0, so that content multiplied by this alpha stays fully visible when there
// is no 2D animation.
float CMenuHudHost::GetDrawAlpha(int32_t play)
{
    return m_animatix != nullptr ? m_animatix->GetManager().GetDrawAlpha(play) : 1.0f;
}

float CMenuHudHost::GetStereoDist(int32_t play)
{
    return m_animatix != nullptr ? m_animatix->GetManager().GetStereoDist(play) : 0.0f;
}

// Null covers every failure: no manager, play -1, an unknown play or an unknown id.
CAnimatixObject* CMenuHudHost::Find(int32_t play, const char* id)
{
    CAnimatixObject* root = m_animatix != nullptr && play != -1 ? m_animatix->GetManager().GetById(play) : nullptr;
    // The handle from FindChild ends with this statement, so the plain pointer returned does not
    // keep the object alive. The callers here use it at once and do not store it; code that keeps
    // it longer needs a handle.
    return root != nullptr ? root->FindChild(String(id), false).Get() : nullptr;
}

bool CMenuHudHost::IsObjectVisible(int32_t play, const char* id)
{
    CAnimatixObject* object = Find(play, id);
    return object != nullptr && object->IsVisible();
}

void CMenuHudHost::SetObjectVisible(int32_t play, const char* id, bool visible)
{
    if (CAnimatixObject* object = Find(play, id))
        object->SetVisible(visible);
}

// False also stands for an object that was not found, so it does not prove that the object runs
// forwards. HasObject tells the two cases apart.
bool CMenuHudHost::IsObjectReversed(int32_t play, const char* id)
{
    CAnimatixObject* object = Find(play, id);
    return object != nullptr && object->IsReversed();
}

// The object starts at from even if it is already running. It is not made visible here, so a
// hidden object also needs SetObjectVisible.
void CMenuHudHost::StartObject(int32_t play, const char* id, float from, float speed, bool reversed)
{
    if (CAnimatixObject* object = Find(play, id))
        object->ForceStartComplex(from, speed, reversed);
}

// The wide text is converted to a String first, because the object takes narrow characters.
void CMenuHudHost::SetObjectText(int32_t play, const char* id, const UniString& text)
{
    if (CAnimatixObject* object = Find(play, id))
        object->SetText(String(text).GetText());
}

void CMenuHudHost::SetObjectSprite(int32_t play, const char* id, const String& sprite)
{
    if (CAnimatixObject* object = Find(play, id))
        object->SetTexture(sprite.GetText());
}

// Gives the object's centre and size, not its corners: centre 100 and width 40 mean a box from 80
// to 120. On false the four outputs are left untouched, so they must not be read without testing
// the result.
bool CMenuHudHost::GetObjectBox(int32_t play, const char* id, float& cx, float& cy, float& w, float& h)
{
    CAnimatixObject* object = Find(play, id);
    if (object == nullptr)
        return false;
    const Vec2 centre = object->GetCenter();
    const Vec2 size = object->GetSize();
    cx = centre.x, cy = centre.y, w = size.x, h = size.y;
    return true;
}

// A missing object counts as fully transparent, unlike GetDrawAlpha, whose fallback is 1.
float CMenuHudHost::GetObjectAlpha(int32_t play, const char* id)
{
    CAnimatixObject* object = Find(play, id);
    return object != nullptr ? object->GetAlpha() : 0.0f;
}

// Without fonts the height is 0, so a caller must not divide by it unchecked.
float CMenuHudHost::GetLineHeight(const String& font)
{
    return m_links.fonts != nullptr ? m_links.fonts->GetLineHeight(font) : 0.0f;
}

float CMenuHudHost::MeasureText(const String& font, const UniString& text)
{
    return m_links.fonts != nullptr ? m_links.fonts->MeasureTextW(text.GetText(), font) : 0.0f;
}

// Does not test the font manager here, unlike the measuring and drawing calls around it; the
// wrapping helper receives only the text, width, font name and output array.
void CMenuHudHost::WrapText(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
{
    WrapTextToWidth(text, width, font, lines);
}

void CMenuHudHost::DrawText(const String& font, const UniString& text, float x, float y, uint32_t colour,
                            float stereo, const uint32_t* attributes)
{
    if (m_links.fonts != nullptr)
        m_links.fonts->DrawTextW(Vec2(x, y), colour, text.GetText(), font, 3, 41, 1.0f, stereo, attributes);
}

// The four values are edges, so right and bottom are positions and not a width and a height. They
// are passed on without being ordered or clamped.
void CMenuHudHost::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (m_links.lines == nullptr)
        return;
    SLineClipRect rect;
    rect.left = left, rect.top = top, rect.right = right, rect.bottom = bottom;
    m_links.lines->SetClipRect(&rect);
}

// A null rectangle asks the drawer for no clipping. Call this after the clipped drawing, or the
// rectangle stays set for later users of the same drawer.
void CMenuHudHost::ClearClipRect()
{
    if (m_links.lines != nullptr)
        m_links.lines->SetClipRect(nullptr);
}
