#pragma once

// SUIServices: what the UI reaches of its neighbours through small
// interfaces, filled by the program at start-up and faked by tests. Menus and
// 2D animation stand above the UI (the UI declares what it needs of them
// here); input, the clocks and sound stand below it but are reached through
// the record so that tests can script them. The primitive drawer, the font
// manager and the textures are linked directly (SUIDrawing).
//
// Every member has a neutral default, so a forms manager works with an empty
// record: no menu page open, no atlas, no key held, the mouse at (0, 0),
// clocks at 0, silence and no arrow bitmaps. Main thread only.

#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec2.h"
#include "platform/win/WinTypes.h"
#include "resources/TextureRect.h"

#include <cstdint>

class CFontManager;
class CLineRender;
class CTextureRes;
class CEventManager;
class CUIWindow;
class CUIWindowSkin;
class IConsoleMenus;
template <class T>
class CResourceManager;
namespace win
{
struct SBitmapPixels;
}

// A texture atlas as the UI uses it: pictures by name.
class IUIAtlas : public CRefCountedObject
{
public:
    // Fills the entry's texture, UV rectangle and size; false when the atlas
    // has no such entry (out is left alone). The texture belongs to the atlas.
    virtual bool FindEntry(const String& name, CTextureRect& out) const = 0;
    // Appends every entry's name, in the atlas's own order; none by default.
    virtual void GetEntryNames(TDynArray<String>& names) const {}
    const char* GetClassName() const override { return "IUIAtlas"; }
};

// The game menu manager as the UI sees it (the page count comes through the
// landed IConsoleMenus in SUIServices::menus).
class IUIMenus
{
public:
    virtual ~IUIMenus() = default;
    // The menus' own skin; empty until the menu manager exists.
    virtual Ptr<CUIWindowSkin> GetMenuSkin();
    // The text with its key placeholders replaced by bound key names or pad
    // pictures; unchanged by default.
    virtual UniString ReplaceKeyPlaceholders(const UniString& text) { return text; }
};

// One object of a playing 2D animation as the UI reads it.
struct SUIAnimatixObject
{
    bool visible = false;
    float alpha = 1.0f;
    // The centre in drawer coordinates (y up) and the size, in pixels.
    Vec2 centre;
    Vec2 size;
};

// 2D animation as the UI sees it. Play ids are those of the animation
// player; -1 is no play, and every call on it does nothing.
class IUIAnimatix
{
public:
    virtual ~IUIAnimatix() = default;

    // ---- Plays (the animated frames of windows)
    // Starts the named animation blending in over blendIn seconds at the
    // draw order; flag: 1 lays it out on the safe region's canvas. Its play
    // id, or -1 when it cannot start (always, without an animation player).
    virtual int StartAnimation(const String& name, float blendIn, int order, bool withSound, int flag) { return -1; }
    virtual void StopAnimation(int playId, float blendOut) {}
    // The play advances with the engine's (pausable) time.
    virtual void SetUseEngineTime(int playId, bool on) {}
    // The play draws over videos too.
    virtual void SetDrawInVideo(int playId, bool on) {}
    virtual void SetOrder(int playId, float order) {}
    // The play's own alpha (its blend in and out); 0 for no play.
    virtual float GetDrawAlpha(int playId) { return 0.0f; }
    // The play's object of that name; false, out left alone, when the play
    // or the object does not exist.
    virtual bool FindObject(int playId, const String& name, SUIAnimatixObject& out) { return false; }
    // The play's "window" object holds a reference to the window it frames;
    // from then on the play is drawn only by DrawWindowFrame, so that a
    // framed window lies in the forms' stack order among unframed ones.
    virtual void SetUIWindow(int playId, const Ptr<CUIWindow>& window) {}
    // Draws the frame of a window given to SetUIWindow, with the window.
    virtual void DrawWindowFrame(int playId) {}
    // The object plays backwards from its end (a closing frame).
    virtual void ForceStartReversed(int playId, const String& object) {}
    // A play shown inside an element (a label's animation): drawn or not,
    // drawn while the game is paused, its object's size and centre in screen
    // units (fractions of the screen, y up), and the polygon (object space,
    // as clip-curve keys) its object is clipped to.
    virtual void SetVisible(int playId, bool on) {}
    virtual void SetDrawInPause(int playId, bool on) {}
    virtual Vec2 GetObjectSize(int playId) { return Vec2(); }
    virtual void SetPosition(int playId, const Vec2& centre) {}
    virtual void SetClipPolygon(int playId, const Vec2* corners, uint32_t count) {}
    // The player's input handlers for a play: the left button (key 164)
    // and the pointer (pixels); whether the play consumed it.
    virtual bool OnMouseButton(int playId, int32_t key, bool down) { return false; }
    virtual bool OnMouseMove(int playId, const Vec2& position) { return false; }

    // ---- Atlases and text
    // The atlas of that name, loaded on first use; empty when there is none.
    virtual Ptr<IUIAtlas> GetAtlas(const String& name);
    // The text without its inline markup; format receives one word per
    // character of the result. Without a parser the text is plain: it comes
    // back unchanged and format is left alone.
    virtual UniString ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format) { return text; }
};

// The input state the UI reads.
class IUIInput
{
public:
    virtual ~IUIInput() = default;
    // Whether the engine key code is held now.
    virtual bool IsKeyDown(int32_t code) { return false; }
    // The cursor in UI pixels.
    virtual Vec2 GetMousePosition() { return Vec2(); }
    virtual bool IsMouseCaptured() { return false; }
    virtual bool IsPadConnected() { return false; }
};

// The application's clocks, in seconds.
class IUIClocks
{
public:
    virtual ~IUIClocks() = default;
    // Game time (stops while paused) and its last frame step.
    virtual float GetEngineTime() { return 0.0f; }
    virtual float GetEngineDelta() { return 0.0f; }
    // Real time and the last real frame step.
    virtual float GetRealTime() { return 0.0f; }
    virtual float GetRealDelta() { return 0.0f; }
};

// Sound as the UI uses it.
class IUISound
{
public:
    virtual ~IUISound() = default;
    // Plays the event once without a position; false when there is no sound
    // system or the event cannot be played.
    virtual bool Play2D(const String& eventName) { return false; }
};

// What the cursors need of the program: its arrow bitmaps and the
// application's shared cursor, which the input applies while the mouse is
// free (the UI only writes it).
class IUICursors
{
public:
    virtual ~IUICursors() = default;
    // The arrow bitmap of that size (0 to 3, smallest first); null when the
    // program has none.
    virtual const win::SBitmapPixels* GetArrow(int32_t index) { return nullptr; }
    virtual void SetSharedCursor(win::HCURSOR cursor) {}
    virtual win::HCURSOR GetSharedCursor() { return nullptr; }
};

// The record. Null members read as the neutral defaults above.
struct SUIServices
{
    // The program's event bus: the forms manager subscribes to the viewport,
    // skin and clipboard-observer events on it when made (null: none).
    CEventManager* events = nullptr;
    IConsoleMenus* menus = nullptr;
    IUIMenus* menuSkin = nullptr;
    IUIAnimatix* animatix = nullptr;
    IUIInput* input = nullptr;
    IUIClocks* clocks = nullptr;
    IUISound* sound = nullptr;
    IUICursors* cursors = nullptr;
};

// What the UI draws with. All may be null (nothing is drawn, text measures
// 0); none is owned.
struct SUIDrawing
{
    CLineRender* lines = nullptr;
    CFontManager* fonts = nullptr;
    CResourceManager<CTextureRes>* textures = nullptr;
};
