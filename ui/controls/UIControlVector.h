#pragma once

// CUIControlVector: a vector of two to four floats edited as one line edit
// per component (captioned "X", "Y", "Z", "W"), optionally each with a
// slider beside it, and optionally two small buttons that copy the whole
// vector to the UI's clipboard slot and paste it back. The paste button is
// enabled only while the slot holds a vector: the control observes the slot
// (it registers at the next dispatch of the bus, so until then the button
// stays disabled).
//
// The components edit the floats of the first set binding (the own values
// after construction) directly: owners write and read values[] and raise
// OnValueChanged themselves. The control's own value machinery stays idle
// (CONTROL_VALUE_NONE). Every change a component, slider or paste reports
// reaches the observers with the vector as the control; a copy tells no one.
// Main thread only.

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "ui/UIClipboardObserver.h"
#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComposite.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlSlider.h"

// The slot's payload of a copied vector; it lives in memory only. Its
// class name is the payload base's; the kind text tells it apart.
class CUIClipboardDataVector : public CUIClipboardData
{
public:
    String GetTypeName() const override { return String("Vector"); }

    // x, y, z, w; the components the source lacked are 0.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The number of components copied: 2, 3 or 4.
    int32_t kind = 4;
};

class CUIControlVector : public TUIControlComposite<CUIContainerOrder>, public CUIClipboardObserver
{
public:
    // componentCount is held to 2..4. ranges: null, or one (minimum, maximum)
    // pair per component for the edits and the sliders (sliders without
    // ranges run from 0 to 1).
    CUIControlVector(int32_t componentCount, int32_t widthChars, bool vertical, int32_t decimals, bool withButtons,
                     bool withSliders, const Vec2* ranges);
    const char* GetClassName() const override { return "CUIControlVector"; }
    const String& GetControlType() const override;
    // The rows' (or edits') clear hooks, the composite's, then the slot
    // observer leaves (once, however often this runs).
    void Detach() override;

    void SetComponentCaptions(const UniString captions[4]);
    int32_t GetComponentCount() const { return m_componentCount; }
    const TDynArray<Ptr<CUIControlLineEdit>>& GetEdits() const { return m_edits; }
    const TDynArray<Ptr<CUIControlSlider>>& GetSliders() const { return m_sliders; }
    const Ptr<CUIControlButton>& GetCopyButton() const { return m_copy; }
    const Ptr<CUIControlButton>& GetPasteButton() const { return m_paste; }

    // The own values the components edit after construction.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void OnHintChanged() override;
    void OnStateChanged() override;
    bool Measure() override;
    void OnClipboardChanged(const Ptr<CUIClipboardData>& data) override;
    // Copy, paste and the components' changes.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;

private:
    void AddComponentRow(int32_t index, bool withSlider, const UniString& label);
    // Points each edit and slider at its float of the first set binding.
    void BindComponents();
    // The caption colours follow the disabled state.
    void ApplyCaptionColours();

    TDynArray<Ptr<CUIControlLineEdit>> m_edits;
    TDynArray<Ptr<CUIControlSlider>> m_sliders;
    TDynArray<Ptr<CUIContainerOrder>> m_rows;
    int32_t m_componentCount = 2;
    // Nothing in the program points the vector at an outside Vec2 or Vec3;
    // the components follow the first set of these, two floats first.
    float* m_four = nullptr;
    Vec3* m_three = nullptr;
    Vec2* m_two = nullptr;
    Ptr<CUIControlButton> m_copy;
    Ptr<CUIControlButton> m_paste;
};
