#pragma once
// What the cutscenes and the HUD messages reach in the running program: the
// video player (the menu video's play requests and segment lists), the
// sound service, the application object's event queue and game clock, the
// world's frame record, the 2D animation's manager (plays and their objects
// by id), the font manager and the primitive drawer's clip rectangle. The
// 2D animation and the world come later in the start-up (SetAnimatix,
// SetWorld); until then no play starts. Main thread.

#include "menus/HudServices.h"

class CAnimatixObject;
class CAnimatixService;
class CFileSystem;
class CFontManager;
class CLineRender;
class CSystem;
class CVideoPlayer;
class CWorldService;

struct SMenuHudLinks
{
    CSystem* system = nullptr;
    CVideoPlayer* video = nullptr;
    CFileSystem* files = nullptr;
    CFontManager* fonts = nullptr;
    CLineRender* lines = nullptr;
};

class CMenuHudHost final : public IGameMenuHudHost
{
public:
    // None owned; each must outlive the host. Null members leave the
    // neutral answers.
    explicit CMenuHudHost(const SMenuHudLinks& links) : m_links(links) {}
    void SetAnimatix(CAnimatixService* animatix) { m_animatix = animatix; }
    void SetWorld(CWorldService* world) { m_world = world; }

    bool PlayMovie(int32_t instance, const SMovieParameters& request) override;
    void StopMovie(int32_t instance, float fadeSeconds) override;
    bool IsMoviePlaying(int32_t instance) override;
    bool IsHoldingLastFrame(int32_t instance) override;
    int32_t GetLoopCount(int32_t instance) override;
    void GetMovieSegments(const String& resolvedName, TDynArray<String>& out) override;

    void SetSoundPauseState(int32_t state) override;
    bool PlaySound(const String& name) override;
    bool IsSoundPlaying(const String& name) override;

    void SetBlockEvents(bool block) override;
    void ClearEvents() override;
    float GetGameTime() override;
    float GetGameDelta() override;
    void ClearSurroundMonitors() override;

    int32_t StartAnimation(const String& file, float blendIn, int32_t order, bool sounds, bool safeRegion) override;
    void StopAnimation(int32_t play, float blendOut) override;
    bool HasAnimation(int32_t play) override;
    void SetUseEngineTime(int32_t play, bool on) override;
    void SetDrawInPause(int32_t play, bool on) override;
    void SetDrawInVideo(int32_t play, bool on) override;
    void SetPlayVisible(int32_t play, bool visible) override;
    void SetPlayPaused(int32_t play, bool paused) override;
    float GetDrawAlpha(int32_t play) override;
    float GetStereoDist(int32_t play) override;

    bool HasObject(int32_t play, const char* id) override { return Find(play, id) != nullptr; }
    bool IsObjectVisible(int32_t play, const char* id) override;
    void SetObjectVisible(int32_t play, const char* id, bool visible) override;
    bool IsObjectReversed(int32_t play, const char* id) override;
    void StartObject(int32_t play, const char* id, float from, float speed, bool reversed) override;
    void SetObjectText(int32_t play, const char* id, const UniString& text) override;
    void SetObjectSprite(int32_t play, const char* id, const String& sprite) override;
    bool GetObjectBox(int32_t play, const char* id, float& cx, float& cy, float& w, float& h) override;
    float GetObjectAlpha(int32_t play, const char* id) override;

    float GetLineHeight(const String& font) override;
    float MeasureText(const String& font, const UniString& text) override;
    void WrapText(const UniString& text, float width, const String& font, TDynArray<UniString>& lines) override;
    void DrawText(const String& font, const UniString& text, float x, float y, uint32_t colour, float stereo,
                  const uint32_t* attributes) override;
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ClearClipRect() override;

private:
    // The object of the play's tree with that id (any depth), or null.
    CAnimatixObject* Find(int32_t play, const char* id);

    SMenuHudLinks m_links;
    CAnimatixService* m_animatix = nullptr;
    CWorldService* m_world = nullptr;
};
