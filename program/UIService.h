#pragma once
// The application's UI service over the UI framework's forms manager: Init
// makes the default skin from the ui_color_* variables (the manager is made
// current when the service is built, and listens on the record's bus),
// SetEnabled and Clear pass on (Clear closes every window),
// DestroyDeferredItems drains the elements queued for destruction (the
// application runs it once a frame unless a save is being written, and at
// shutdown), UpdateForms runs the forms manager's frame pass and
// UpdateDefaultCursor is the forms manager's (the arrow for the viewport
// height).
//
// The adapters below fill the UI services record from the program's
// objects: input over the key bindings, the mouse and the pad; the clocks
// over the application's frame clock; sound as 2D fire-and-forget events;
// the cursors over the program's arrow bitmaps and the application's shared
// cursor; and the font manager's pad pictures from the UI's atlas. Main
// thread.

#include "app/SystemServices.h"
#include "input/InputServices.h"
#include "resources/PadPictureAtlas.h"
#include "ui/UIFormsInput.h"
#include "ui/UIFormsManager.h"
#include "ui/UIServices.h"

class CFontManager;
class CFrameClock;
class CProgramPictures;
class CSystem;
class CGamepadInput;
class CInputBindings;
class CMouseInput;
class CReportWriter;

class CUIInputAdapter : public IUIInput
{
public:
    // None is owned; each must outlive the adapter.
    CUIInputAdapter(CInputBindings& bindings, CMouseInput& mouse, CGamepadInput& pad)
        : m_bindings(bindings)
        , m_mouse(mouse)
        , m_pad(pad)
    {
    }
    bool IsKeyDown(int32_t code) override;
    Vec2 GetMousePosition() override;
    bool IsMouseCaptured() override;
    bool IsPadConnected() override;

private:
    CInputBindings& m_bindings;
    CMouseInput& m_mouse;
    CGamepadInput& m_pad;
};

class CUIClocksAdapter : public IUIClocks
{
public:
    explicit CUIClocksAdapter(const CFrameClock& clock) : m_clock(clock) {}
    float GetEngineTime() override;
    float GetEngineDelta() override;
    float GetRealTime() override;
    float GetRealDelta() override;

private:
    const CFrameClock& m_clock;
};

class CUISoundAdapter : public IUISound
{
public:
    explicit CUISoundAdapter(ISoundService& sound) : m_sound(sound) {}
    bool Play2D(const String& eventName) override;

private:
    ISoundService& m_sound;
};

// The program's arrow bitmaps and the application's shared cursor.
class CUICursorsAdapter : public IUICursors
{
public:
    // Neither is owned; both must outlive the adapter.
    CUICursorsAdapter(const CProgramPictures& pictures, CSystem& system) : m_pictures(pictures), m_system(system) {}
    const win::SBitmapPixels* GetArrow(int32_t index) override;
    void SetSharedCursor(win::HCURSOR cursor) override;
    win::HCURSOR GetSharedCursor() override;

private:
    const CProgramPictures& m_pictures;
    CSystem& m_system;
};

// The font manager's pad pictures, looked up in the UI's atlases.
class CUIPadPictureAtlas : public IPadPictureAtlas
{
public:
    explicit CUIPadPictureAtlas(IUIAnimatix& animatix) : m_animatix(animatix) {}
    bool FindEntry(const String& atlas, const String& entry, CTextureRect& out) override;

private:
    IUIAnimatix& m_animatix;
};

class CUIService : public IUIService
{
public:
    // The drawing's font manager (when there is one) takes its pad pictures
    // from the UI's atlas from Init until the service ends. The forms
    // manager is made current.
    CUIService(const SUIServices& services, const SUIDrawing& drawing);
    ~CUIService() override;
    CUIService(const CUIService&) = delete;
    CUIService& operator=(const CUIService&) = delete;

    void UpdateDefaultCursor() override;
    // The default skin, then the font manager's pad pictures from the atlas
    // named by ui_textures_atlas.
    void Init() override;
    void SetEnabled(bool enabled) override;
    void Clear() override;
    void DestroyDeferredItems() override;
    // The forms manager's frame pass.
    void UpdateForms() override;

    CUIFormsManager& GetForms() { return m_forms; }
    // The forms manager as the input subsystem routes to it.
    IUIForms& GetFormsInput() { return m_formsInput; }
    // The elements destroyed deferred; the windows registered, shown and
    // minimised with the active one's caption; the viewport changes the
    // windows were laid out again for; the frames the pass ran, the keys and
    // characters routed to windows and the debug lines drawn; the arrow
    // bitmap and cursor slot; the hint; the clipboard; the menus.
    void Report(CReportWriter& out) const;

private:
    // The sizing cursors the window layer gave.
    int SizingCursorCount() const;

    CUIFormsManager m_forms;
    CUIPadPictureAtlas m_padPictures;
    CUIFormsInput m_formsInput{m_forms};
    CFontManager* m_fonts;
};
