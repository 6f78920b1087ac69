/*
 * Forwards the requests of the menu's extra pages to the sound engine, the input queue, the 2D
 * animation manager and the UI's textures and line drawer. The sound and animation services may be
 * null, and each call checks for that and falls back to doing nothing or to a failure value.
 * Pictures are the only state built up here: RequestPicture stores a texture under a new number,
 * DrawPicture looks it up by that number, and ReleasePicture gives the reference back.
 */
#include "program/MenuExtrasHost.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixObject.h"
#include "app/System.h"
#include "filesystem/Path.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "program/AnimatixService.h"
#include "program/SoundService.h"
#include "render/draw/LineRender.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "ui/UIFormsManager.h"
#include "ui/UIItem.h"

// Gives back the references of pictures that were requested but not released by number. Entries
// whose texture was not found hold null and are passed over.
CMenuExtrasHost::~CMenuExtrasHost()
{
    for (auto& entry : m_pictures)
        if (entry.second != nullptr)
            entry.second->Release();
}

bool CMenuExtrasHost::HasSoundEngine() { return m_sound != nullptr && m_sound->GetEngine() != nullptr; }

void CMenuExtrasHost::SetMusicPaused(bool pause, bool gui)
{
    if (m_sound != nullptr)
        m_sound->SetMusicPaused(pause, gui);
}

// Returns false both without an engine and when the event yields no instance. The volume can only
// be set after the start, because the instance does not exist before it.
bool CMenuExtrasHost::PlayMusic(const String& event, float volume)
{
    CSoundEngine* engine = m_sound != nullptr ? m_sound->GetEngine() : nullptr;
    CSoundInstance* instance = engine != nullptr ? engine->PlayAndForget(event.GetText()) : nullptr;
    if (instance == nullptr)
        return false;
    instance->SetVolume(volume);
    return true;
}

void CMenuExtrasHost::StopSoundByName(const String& event)
{
    if (CSoundEngine* engine = m_sound != nullptr ? m_sound->GetEngine() : nullptr)
        engine->StopSoundByName(event.GetText(), false);
}

// Lifting the block alone would leave events already in the queue to be handled, so the queue is
// emptied as well.
void CMenuExtrasHost::UnblockInputEvents()
{
    m_system.SetBlockEvents(false);
    m_system.ClearEvents();
}

int32_t CMenuExtrasHost::StartOverlayAnimation(const String& name, float blendIn, float order)
{
    if (m_animatix == nullptr)
        return -1;
    CAnimatixManager& manager = m_animatix->GetManager();
    // The last two arguments start the play without sounds and inside the safe region.
    const int32_t id = manager.Start(name, blendIn, order, false, true);
    // -1 means that no play was started, so there is nothing to set the flags on. With them the
    // play runs on engine time and is drawn during pause and video.
    if (id != -1)
    {
        manager.SetUseEngineTime(id, true);
        manager.SetDrawInPause(id, true);
        manager.SetDrawInVideo(id, true);
    }
    return id;
}

// A play id that is no longer known and an object name that is not in its tree are both ignored.
void CMenuExtrasHost::SetObjectVisible(int32_t playId, const String& object, bool visible)
{
    CAnimatixObject* root = m_animatix != nullptr ? m_animatix->GetManager().GetById(playId) : nullptr;
    if (root == nullptr)
        return;
    if (CAnimatixObject::Handle found = root->FindChild(object, false))
        found->SetVisible(visible);
}

void CMenuExtrasHost::StopAnimation(int32_t playId, float blendOut)
{
    if (m_animatix != nullptr && playId != -1)
        m_animatix->GetManager().Stop(playId, blendOut);
}

// Returns 0 when there are no UI forms or no texture manager. Real handles start at 1, because the
// counter is raised before use. Two requests for the same file get two handles, and each must be
// released.
uint32_t CMenuExtrasHost::RequestPicture(const String& fileName)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CResourceManager<CTextureRes>* textures = forms != nullptr ? forms->GetDrawing().textures : nullptr;
    if (textures == nullptr)
        return 0;
    // A file that cannot be loaded still gets a handle: it never becomes
    // ready, so the page keeps saying it is loading.
    m_pictures[++m_nextPicture] = textures->Get(CPath(fileName));
    return m_nextPicture;
}

// Handle 0, a released handle and an entry with a null texture all answer false.
bool CMenuExtrasHost::IsPictureReady(uint32_t picture)
{
    const auto found = m_pictures.find(picture);
    return found != m_pictures.end() && found->second != nullptr;
}

void CMenuExtrasHost::ReleasePicture(uint32_t picture)
{
    const auto found = m_pictures.find(picture);
    if (found == m_pictures.end())
        return;
    if (found->second != nullptr)
        found->second->Release();
    // The entry goes together with its reference, so a second release of the same handle finds
    // nothing and the destructor cannot release the texture again.
    m_pictures.erase(found);
}

void CMenuExtrasHost::DrawPicture(uint32_t picture, uint32_t colour, const Vec2& corner, const Vec2& opposite)
{
    const auto found = m_pictures.find(picture);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    // The end of the map is tested before found->second is read. A picture that has no texture is
    // skipped without drawing.
    if (found == m_pictures.end() || found->second == nullptr || lines == nullptr)
        return;
    lines->DrawTexturedRect2D(found->second, colour, corner, opposite, kUIDrawLayer);
}
