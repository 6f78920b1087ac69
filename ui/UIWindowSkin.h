#pragma once

// CUIWindowSkin: the look of a window and of every element in it: named
// colours, sounds and styles, six font names, frame metrics, the
// transparency of inactive windows, an offset echo copy and the focus pulse.
// A style (CSkinStyle) draws a rectangle from one, three, eight or nine
// texture pieces taken from an atlas or loaded as separate textures.
//
// Two skins exist at run time: the forms manager's default skin (made by
// CUIFormsManager::Init from the ui_color_* variables) and the menus' skin.
// Creators fill the public fields directly. Lookups are by interned names,
// so they compare handles. Held through Ptr handles; main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "resources/TextureRect.h"
#include "ui/UIServices.h"

#include <cstdint>

class CUIItem;

class CUIWindowSkin : public CRefCountedObject
{
public:
    // Style kinds and the pieces each needs.
    enum EStyleKind : int32_t
    {
        STYLE_NONE = 0,          // draws nothing
        STYLE_STRETCH = 1,       // 1 piece stretched over the rectangle
        STYLE_VERTICAL = 2,      // 3 pieces: top, middle, bottom
        STYLE_HORIZONTAL = 3,    // 3 pieces: left, middle, right
        STYLE_FRAME = 4,         // 8 pieces: a frame without centre
        STYLE_NINE_SLICE = 5,    // 9 pieces
    };
    // The pieces a kind needs; 0 for a kind that draws nothing.
    static uint32_t PiecesNeeded(int32_t kind);

    class CSkinStyle
    {
    public:
        CSkinStyle() = default;
        // A copy takes its own references to the pieces' textures.
        CSkinStyle(const CSkinStyle& other);
        CSkinStyle& operator=(const CSkinStyle& other);
        ~CSkinStyle() { Clear(); }

        // Appends the named piece: the atlas entry with an atlas, else the
        // texture of that path (half-texel inset, one reference held). An
        // empty name, a name the atlas lacks and a texture that fails to load
        // (the manager's default comes back) add nothing.
        void AddPart(const String& name);
        // AddPart of each of the five in order.
        void AddParts(const String& a, const String& b = String(), const String& c = String(),
                      const String& d = String(), const String& e = String());
        // Kind 0, the pieces' texture references given back, no pieces, no
        // atlas.
        void Clear();
        // Draws the pieces into the rectangle (UI pixels) tinted by colour
        // on the UI layer; false, drawing nothing, for kind 0, an unknown
        // kind or too few pieces. rowHeight: the frame kinds' row height
        // (the skin's font line height plus twice its gap).
        bool Draw(const Vec2& position, const Vec2& size, uint32_t colour, float rowHeight) const;

        Ptr<IUIAtlas> atlas;
        int32_t kind = STYLE_NONE;
        TDynArray<CTextureRect> parts;
    };

    CUIWindowSkin() = default;
    ~CUIWindowSkin() override;
    const char* GetClassName() const override { return "CUIWindowSkin"; }

    // The atlas of that name from the UI's 2D animation; whether one came.
    bool SetAtlas(const String& name);
    // The style of that name, found or made, cleared, with the kind and the
    // skin's current atlas; pieces follow with AddParts.
    CSkinStyle& AddStyle(const String& name, int32_t kind);
    bool HasStyle(const String& name) const { return styles.Contains(name); }
    // False, drawing nothing, for a missing style or one that draws nothing.
    bool DrawStyle(const String& name, const Vec2& position, const Vec2& size, uint32_t colour) const;
    // Plays the event stored under the key as a 2D sound; nothing for a
    // missing key or an empty event name.
    void PlaySound(const String& key) const;
    // The colour under the name; a missing name is added with 0.
    uint32_t GetColor(const String& name);

    // The focus pulse of the focused element while the highlight mode is on
    // (the keyboard-highlight flag or a connected pad); the colour unchanged
    // otherwise. alphaOnly: the alpha pulses between none and half of it;
    // else the colour blends towards the opaque "Focus" colour.
    uint32_t GetFocusPulseColor(const CUIItem* item, bool focused, uint32_t colour, bool alphaOnly);
    // The "Focus" colour with its alpha pulsing for this element.
    uint32_t GetPulsingFocusColor(const CUIItem* item);

    // A digest of every field below that drawing reads but the echo's
    // offset (its owners move it by fractions of a pixel every frame; a
    // window's kept drawing copies its echo anew every frame): equal
    // digests, the same look. The colours are read through the map, which the menus'
    // pulse writes every frame.
    uint64_t DrawDigest() const;

    // ---- Fields, filled by the creators
    Ptr<IUIAtlas> atlas;
    bool flag = true;
    TMap<String, uint32_t> colours;
    // 0 general text, 1 a second text font, 2 captions, 3 a further control
    // font, 4 hints, 5 dialog separators.
    String fonts[6];
    // Alpha factor of inactive windows and their elements.
    float transparency = 0.0f;
    float borderFactor = 0.0f;
    // -1: windows use the line height as frame margin.
    float marginOverride = -1.0f;
    float captionSpacingOverride = 0.0f;
    String dialogFrameName;
    bool drawBorder = true;
    int32_t captionAlignment = 1;
    TMap<String, String> sounds;
    // The line-height value (the default skin: half the "generic" font's).
    float lineHeight = 0.0f;
    // The gap beside containers' scroll bars (the controls' spacing).
    float secondLineMetric = 0.0f;
    // The scroll-bar thickness without a scroll-bar style.
    float listMetric = 0.0f;
    // The frame styles' row gap and the controls' inner margin.
    float gap = 0.0f;
    bool echo = false;
    Vec2 echoOffset;
    float echoAlphaFactor = 0.0f;
    float buttonMetric = 1.0f;
    float captionTextShift = 0.0f;
    TMap<String, CSkinStyle> styles;
    int32_t questionTextAlignment = 1;
    // Radians per second.
    float focusPulseSpeed = 1.0f;

private:
    // The pulse phase k for item (0 at the start, up to 1 and back).
    float PulsePhase(const CUIItem* item);

    const CUIItem* m_pulsedItem = nullptr;
    float m_pulseStart = 0.0f;
};

// The skin's line height, or the default skin's for an empty handle.
float GetLineHeight(const Ptr<CUIWindowSkin>& skin);
