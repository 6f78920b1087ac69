#pragma once

// CUIControlButton: the push button (and the toggle button). Its caption is
// its value (a TEXT control), so a button can be bound to a text variable
// and shows it every frame.
//
// A press travels once through the event bus. A mouse press on the button
// disables its window (nothing else in it reacts while the button is held)
// and marks the press; Enter, Space and the pad's accept button (182) mark
// it too. The first frame that finds the left button no longer held (the
// draw, or the update of a button its container does not draw) posts
// "GEventButtonClicked" to the button; its delivery, in a later dispatch,
// enables the window again and completes the press (a mouse press only
// while the pointer is still over the button): observers hear OnClicked,
// then OnValueChanged. Without a bus the event is delivered at once. A
// toggle button flips and completes at once. A button torn down while its
// press is under way enables the window it disabled, and the events queued
// for it are dropped.
//
// Settings are public fields (SButtonSettings); owners that change one call
// InvalidateLayout. A draw reads them all, so the button's kept drawing
// compares them whole with those of its last draw. Main thread only.

#include "app/IEventListener.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/UIControl.h"

class CTextureRes;
class CUIWindow;

// The button's public settings, apart so that they compare whole.
struct SButtonSettings
{
    float margin = 4.0f;
    // The caption's scale, moving towards the skin's zoom while hovered.
    float zoom = 1.0f;
    bool ownMargin = false;
    // (element height - box height) / 2, from the last draw; for hits.
    float boxOffset = 0.0f;
    // Not -1: drawn sunken as if pressed.
    float heldDownLook = -1.0f;
    // In line heights; 9999: no limit.
    int32_t maxWidth = 9999;
    int32_t minWidth = 0;
    bool pressed = false;
    bool mousePress = false;
    bool toggle = false;
    uint32_t textColour = 0;
    bool ownTextColour = false;
    // A caption too long is cut in the middle instead of at the end.
    bool ellipsisInMiddle = false;
    // A caption too long is drawn in a smaller font instead of cut.
    bool fitText = true;
    bool minimumIsPreferred = false;
    // The maximum size is the measured (preferred) size.
    bool keepMeasuredSize = false;
    // 1 left, 2 centre, 4 right.
    int32_t textAlignment = 2;

    bool operator==(const SButtonSettings&) const = default;
};

class CUIControlButton : public CUIControl, public SButtonSettings, public IEventListener
{
public:
    explicit CUIControlButton(const UniString& caption, bool toggle = false);
    ~CUIControlButton() override;

    const char* GetClassName() const override { return "CUIControlButton"; }
    const String& GetControlType() const override { return control_type::Button(); }
    // The pre-destroy hook: detaches, enables the window this button's press
    // disabled, gives the icons back.
    void Detach() override;

    // Icon, disabled icon and toggled-down icon, loaded by name; a name that
    // does not load leaves that icon empty.
    void SetIconNames(const String& icon, const String& disabledIcon, const String& downIcon);
    void SetIcons(const String* names, int32_t count);
    CTextureRes* GetIcon(int32_t index) const { return m_icons[index]; }
    // Completes a press: observers hear OnClicked, then the value change.
    void Press();
    void SetColorOverride(uint32_t colour) override;
    bool IsPressed() const { return pressed; }
    // 1 left, 2 centre, 4 right; the layout is not affected.
    void SetTextAlignment(int32_t alignment) { textAlignment = alignment; }
    // The caption as the last draw showed it (cut or whole).
    const UniString& GetShownCaption() const { return m_shownCaption; }

    // "GEventButtonClicked": the window enabled again and the press
    // completed; true. Other names: false.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // Not drawn this frame: the release check still runs.
    void Update() override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseEnter(const Vec2& position) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return !IsDisabled(); }
    // Holds while the settings, the caption and the hover zoom stay, no
    // release is pending and no focus pulse runs.
    bool HoldsLastDraw() override;

private:
    // The settings as the last draw read them (and left them: the draw
    // moves the zoom and the box offset), and whether the zoom had reached
    // its target.
    SButtonSettings m_drawnSettings;
    bool m_zoomSettled = false;
    // The press is released when the left button is no longer held.
    void ReleaseCheck();
    void EnableWindow();
    // The caption as it fits the available width a (cut or fitted); font
    // receives the font to draw it in.
    UniString FitCaption(const UniString& caption, float available, String& font);

    CTextureRes* m_icons[3] = {};
    String m_iconNames[3];
    // The window this button's press disabled, until the press ends.
    Ptr<CUIWindow> m_disabledWindow;
    UniString m_shownCaption;
    // The last fit and what it was made from: a button whose caption, room,
    // font, font size and fitting rules did not change since the last frame
    // shows the same caption without measuring it again.
    struct SCaptionFit
    {
        UniString caption;
        String font;
        float available = -1.0f;
        float lineHeight = 0.0f;
        bool fitText = false;
        bool ellipsisInMiddle = false;
        String shownFont;
        float shownWidth = 0.0f;
    } m_captionFit;
    // The bevel's dark edge and the dimmed focus background, converted once
    // per colour.
    CAdjustedColour m_darkBorder;
    CAdjustedColour m_dimFocus;
};
