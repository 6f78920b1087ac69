#pragma once

// CUIControlLabel: the control that shows without editing: lines of text
// (broken only at "\n"; a line too wide is cut with "..." or, with fit
// text, shrunk), or a picture (a texture or an atlas entry, with an
// optional overlay), over an optional background, checkerboard, style or
// progress bar, optionally fading or pulsing, optionally with a 2D
// animation inside. Its text is its value (a TEXT control), so a label bound
// to a text variable shows the variable's current text every frame.
//
// Settings are plain public fields (SLabelSettings); an owner that changes
// one that affects the size calls InvalidateLayout afterwards. A draw reads
// them all, so the label's kept drawing compares them whole with those of
// its last draw. Pictures load when an image
// or atlas setter runs; the text is split and measured again only when the
// text, the resolved font or the suffix changed (compared by identity).
// The label holds one reference to every slot texture it loaded or was
// given, and none to atlas textures. Main thread only.

#include "core/DynArray.h"
#include "resources/TextureRect.h"
#include "ui/UIServices.h"
#include "ui/controls/UIControl.h"

class CTextureRes;
class CUIWindowSkin;

// The label's public settings, apart so that they compare whole.
struct SLabelSettings
{
    uint32_t textColour = 0;
    bool ownTextColour = false;
    uint32_t backgroundColour = 0;
    bool drawBackground = false;
    // A grey checkerboard under the background colour.
    bool checkerboard = false;
    float margin = 0.0f;
    // False: every layout takes the skin's margin.
    bool ownMargin = false;
    // The label takes the focus and shows the focus highlight.
    bool selectable = false;
    // Bits 0..8: 1 left, 2 centre, 4 right; bits 9..17: 0x400 top, 0x1000
    // bottom, anything else centred.
    uint32_t alignment = 1;
    // Not -1: the preferred width is this many character heights.
    int32_t widthInCharacters = -1;
    // Not -1 (and no width in characters): the preferred text width.
    float fixedTextWidth = -1.0f;
    bool minimumWidthIsPreferred = false;
    bool maximumWidthIsPreferred = false;
    float imageScale = 1.0f;
    // The overlay's size relative to the picture (1 covers it).
    float overlayExtent = 1.0f;
    uint32_t imageColour = 0;
    Vec2 maxImageSize{99999.0f, 99999.0f};
    // Raises the preferred size of a picture label when both are positive.
    Vec2 minimumSize;
    bool imageFrame = false;
    // The container may shrink the label to about four characters.
    bool narrowMinimum = false;
    float fontScale = 1.0f;
    // Passed to the text drawer as its outline flag.
    bool textFlag = false;
    int32_t maxCharactersPerLine = 999999;
    bool separator = false;
    // Seconds since the fade started; while below the duration the alpha
    // factor runs from the start to the end factor.
    float fadeTime = 0.0f;
    float fadeDuration = -1.0f;
    float fadeStartFactor = 0.0f;
    float fadeEndFactor = 1.0f;
    bool collapseWhenEmpty = false;
    bool fitImageToMaxWidth = false;
    bool relayoutOnValueChange = true;
    uint32_t imageLayer = 41;
    // A line too wide is drawn smaller instead of cut.
    bool fitText = false;
    bool pulse = false;
    float pulseStartTime = 0.0f;
    float pulseHalfPeriod = 0.0f;
    // 0 or more: a progress bar filled to this fraction.
    float progress = -1.0f;
    Vec2 progressInset;
    // The inset of the background fill (off by default).
    bool backgroundInset = false;

    bool operator==(const SLabelSettings&) const = default;
};

class CUIControlLabel : public CUIControl, public SLabelSettings
{
public:
    // A text label with a picture looked up in the atlas (when named) or
    // loaded by file name.
    explicit CUIControlLabel(const UniString& text, const String& imageName = String(),
                             const Vec2& maxImageSize = Vec2(99999.0f, 99999.0f), uint32_t imageColour = 0xFFFFFFFFu,
                             const String& atlasName = String());
    // A text label in its own colour (alignment: 1 left, 2 centre; width in
    // characters -1: from the text).
    CUIControlLabel(const UniString& text, uint32_t textColour, uint32_t alignment, int32_t widthInCharacters,
                    bool relayoutOnValueChange);
    // A picture label showing the texture (the label takes over the
    // caller's reference and gives it back like one it loaded).
    CUIControlLabel(CTextureRes* texture, int32_t unused, const Vec2& maxImageSize);
    ~CUIControlLabel() override;

    const char* GetClassName() const override { return "CUIControlLabel"; }
    const String& GetControlType() const override { return control_type::Label(); }
    // The pre-destroy hook: detaches, gives the slot textures back and stops
    // the animation.
    void Detach() override;

    // ---- Setters
    // An empty name changes nothing; otherwise the atlas (from the UI's 2D
    // animation) is kept and the images are loaded again.
    void SetAtlas(const String& name);
    // Slot 0 (the picture) or 1 (the overlay); others are ignored. A new
    // name loads the images again.
    void SetImageName(const String& name, int32_t slot);
    // The slot shows the texture (half-texel inset) and takes over the
    // caller's reference; the slot's previous texture is given back unless
    // it belongs to the atlas. The layout is not invalidated.
    void SetImageTexture(CTextureRes* texture, int32_t slot);
    // A different suffix invalidates the layout.
    void SetSuffix(const UniString& suffix);
    // Stops the running animation; a name starts that 2D animation inside
    // the label (drawn in pause and videos, on engine time, hidden until the
    // label draws it).
    void PlayAnimation(const String& name, float blendIn, int32_t order, bool videoSized);
    // A different font (empty: the skin's) invalidates the layout.
    void SetFontName(const String& font);
    // The label's own margin from now on (not the skin's).
    void SetMargin(float margin);
    // Layout setters: an equal value changes nothing; otherwise the value is
    // stored and the label and its ancestors lay out again.
    // The maximum size pair (maxImageSize); both stored when either differs.
    void SetMaxSize(float width, float height);
    // fixedTextWidth; -1 for none.
    void SetFixedWidth(float width);
    // The two measure switches that follow the fixed text width:
    // minimumWidthIsPreferred and maximumWidthIsPreferred.
    void SetKeepMeasuredWidth(bool on);
    void SetSecondMeasureSwitch(bool on);
    // The text colour an owner forces.
    void SetColorOverride(uint32_t colour) override;
    const TDynArray<UniString>& GetLines() const { return m_lines; }
    float GetWidestLine() const { return m_widestLine; }
    const CTextureRect& GetImage(int32_t slot) const { return m_images[slot & 1]; }
    // One of the two image slots holds a texture (they follow the names as
    // they are set).
    bool HasPicture() const { return m_images[0].texture != nullptr || m_images[1].texture != nullptr; }
    // The picture name of the slot (0 or 1); empty when none was set.
    const String& GetImageName(int32_t slot) const { return m_imageNames[slot & 1]; }
    int32_t GetAnimation() const { return m_animation; }

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // Not drawn this frame: the animation hides.
    void Update() override;
    // Holds while the settings stay and nothing of the draw runs on the
    // clocks (no animation, pulse or fade under way, no focus pulse) or on
    // an outside variable.
    bool HoldsLastDraw() override;
    // The fade's clock advances as the draw's would.
    void LastDrawGivenAgain() override;
    // Observers hear the button, then a press as a click; never consumed.
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return selectable; }
    // Only lays the label out again (when relayoutOnValueChange is set): it
    // neither copies nor notifies.
    void OnValueChanged() override;

private:
    // The settings as the last draw read them and left them (it advances
    // the fade's clock), and whether it advanced that clock.
    SLabelSettings m_drawnSettings;
    bool m_fadeClockRan = false;
    // Stores a new value of a setting that affects the size and lays out
    // again; an equal value changes nothing.
    template <typename T>
    void ChangeLayoutSetting(T& setting, const T& value);
    void InitDefaults();
    // Only when the images changed: every slot's own texture given back, then
    // each name looked up in the atlas first, then loaded by file name.
    void LoadImages();
    void ReleaseImages();
    // Splits and measures the text when the text, the font or the suffix
    // changed since the last layout.
    void LayoutText(const String& font);
    // The font name, or the skin's font when it is empty.
    const String& ResolvedFont(const CUIWindowSkin* skin) const;
    void DrawAnimation(const Vec2& position, const Vec2& size, const Vec4& clip);
    void DrawBackground(const Vec2& position, const Vec2& size);
    void DrawPicture(const Vec2& position, const Vec2& size);
    void DrawStyleOrProgress(const Vec2& position, const Vec2& size, uint32_t colour);
    void DrawLines(const Vec2& position, const Vec2& size, uint32_t colour, const CUIWindowSkin* skin,
                   const String& font);
    // The text colour with the fade and pulse applied to its alpha.
    uint32_t FadedColor(uint32_t colour);

    String m_imageNames[2];
    CTextureRect m_images[2];
    bool m_imagesChanged = false;
    String m_fontName;
    UniString m_suffix;
    UniString m_laidOutSuffix;
    TDynArray<UniString> m_lines;
    // Each line's measured width (of its first maxCharactersPerLine
    // characters), unscaled.
    TDynArray<float> m_lineWidths;
    UniString m_laidOutText;
    String m_laidOutFont;
    bool m_laidOut = false;
    float m_widestLine = 0.0f;
    int32_t m_animation = -1;
    Ptr<IUIAtlas> m_atlas;
};

// The picture of size (width, height) fitted into maximum: scaled down to
// the maximum width when wider (or always, with fitToWidth), then to the
// maximum height when still taller. A picture without area stays (0, 0).
Vec2 FitPictureSize(const Vec2& picture, const Vec2& maximum, bool fitToWidth);
