#pragma once

// CUIControlColor: the compact colour control of option pages and variable
// editors (the colour swatch): a box showing the colour (packed ARGB, a UINT
// control) over a checkerboard, labelled "HDR" when the colour times its
// intensity is brighter than white. A press on the box, Enter, Space or the
// pad's accept key opens a modal "Pick color" window below the box with a
// colour picker and the buttons "Cancel" and "Ok": picker changes reach the
// value at once, Cancel puts back the value of the moment of opening, Ok
// keeps the picked one. Closing the window by any way reports a value
// change when the value differs from the one at opening.
//
// Beside the colour the swatch keeps an intensity (1 unless the owner asks
// for the intensity row) so that colours brighter than white can be edited.
// An owner may bind the colour to a vector of three floats (colourVector)
// or of four (colourAlphaVector) by writing the pointers: each draw reads
// the vector, each pick writes it.
//
// The swatch's clear hook also closes an open pick window: the window is
// forgotten as its observer, hidden and destroyed deferred, and its picker
// and buttons forget the swatch. Main thread only.

#include "ui/UIHelpers.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindowObserver.h"
#include "ui/controls/UIControl.h"

class CUIControlButton;
class CUIControlColorPicker;
class CUIWindow;

class CUIControlColor : public CUIControl, public CUIWindowObserver, public CUIItemObserver
{
public:
    // widthChars: -1 for the default width. The intensity is the colour's
    // only with showIntensity, else 1. Raises nothing.
    CUIControlColor(bool showAlpha, bool showIntensity, SPackedColor colour, int32_t widthChars);
    ~CUIControlColor() override;
    // The swatch and both colour pickers share this class name; code tells
    // them apart by type.
    const char* GetClassName() const override { return "CUIControlColor"; }
    const String& GetControlType() const override { return control_type::Color(); }
    void Detach() override;

    // Red, green and blue / 255, times the intensity with the intensity row.
    void GetColorVector(float& r, float& g, float& b) const;
    // The largest component above 1 becomes the intensity (the three are
    // divided by it); the colour is opaque. Raises nothing.
    void SetColorFromVector(float r, float g, float b);

    // Nothing while a window is open or in the frame one closed.
    void OpenPickWindow();

    uint32_t GetColour() const { return m_uint != nullptr ? *m_uint : 0; }
    float GetIntensity() const { return m_intensity; }
    const Ptr<CUIWindow>& GetPickWindow() const { return m_window; }
    const Ptr<CUIControlColorPicker>& GetPicker() const { return m_picker; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancel; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_ok; }
    bool IsHdr() const;

    // Outside vectors (null: none); the three-float one wins.
    float* colourVector = nullptr;
    float* colourAlphaVector = nullptr;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

    // ---- The pick window and its controls
    void OnWindowShown(const Ptr<CUIWindow>& window) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;
    using CUIItemObserver::OnChar;
    using CUIItemObserver::OnMouseButton;

private:
    // Writes the colour and intensity into the bound vector, if any.
    void WriteVector();
    // Reads the bound vector, if any, into the colour; whether there was one.
    bool ReadVector();
    // Forgets the open window without telling anyone (teardown).
    void DropPickWindow();

    Ptr<CUIWindow> m_window;
    Ptr<CUIControlColorPicker> m_picker;
    Ptr<CUIControlButton> m_cancel;
    Ptr<CUIControlButton> m_ok;
    Vec2 m_boxPosition;
    float m_boxTop = 0.0f;
    bool m_justClosed = false;
    uint32_t m_savedColour = 0;
    float m_savedIntensity = 1.0f;
    bool m_showAlpha;
    bool m_showIntensity;
    int32_t m_widthChars;
    float m_intensity = 1.0f;
};
