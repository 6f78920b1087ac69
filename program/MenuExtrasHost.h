#pragma once

// What the credits and the artbook reach of the running program: the sound
// engine (the credits music, its category paused meanwhile), the
// application's input queue, the 2D animation player (the end-of-game
// prompt) and the UI's textures and drawer (the artbook's pictures, looked
// up by file name in the texture index). A picture counts as ready once its
// texture resource has loaded. Main thread.

#include "menus/ExtrasServices.h"

#include <map>

class CAnimatixService;
class CSoundService;
class CSystem;
class CTextureRes;

class CMenuExtrasHost final : public IGameMenuExtras
{
public:
    explicit CMenuExtrasHost(CSystem& system) : m_system(system) {}
    ~CMenuExtrasHost() override;
    CMenuExtrasHost(const CMenuExtrasHost&) = delete;
    CMenuExtrasHost& operator=(const CMenuExtrasHost&) = delete;
    // Not owned; null: none.
    void SetSound(CSoundService* sound) { m_sound = sound; }
    void SetAnimatix(CAnimatixService* animatix) { m_animatix = animatix; }

    bool HasSoundEngine() override;
    void SetMusicPaused(bool pause, bool gui) override;
    bool PlayMusic(const String& event, float volume) override;
    void StopSoundByName(const String& event) override;
    void UnblockInputEvents() override;
    int32_t StartOverlayAnimation(const String& name, float blendIn, float order) override;
    void SetObjectVisible(int32_t playId, const String& object, bool visible) override;
    void StopAnimation(int32_t playId, float blendOut) override;
    uint32_t RequestPicture(const String& fileName) override;
    bool IsPictureReady(uint32_t picture) override;
    void ReleasePicture(uint32_t picture) override;
    void DrawPicture(uint32_t picture, uint32_t colour, const Vec2& corner, const Vec2& opposite) override;

private:
    CSystem& m_system;
    CSoundService* m_sound = nullptr;
    CAnimatixService* m_animatix = nullptr;
    std::map<uint32_t, CTextureRes*> m_pictures;
    uint32_t m_nextPicture = 0;
};
