#pragma once

// CUIControlColorCurve: edits a colour gradient (the content of a
// CCurveColor) as two bars: alpha keys as pins above the upper bar, colour
// keys as pins below the lower one. A press picks a pin (alpha keys first),
// a drag moves it along 0..1, "del" removes it; a double click on a bar adds
// a key with the gradient's value there, one on the picked pin opens a
// value dialog (alpha) or the colour dialog (colour) whose results the key
// follows live; a Cancel restores it. A colour key brighter than 1 shows
// "HDR" and reaches the dialog as a colour and an intensity.
//
// GetCurve adds end keys at t = 0 and 1 holding the first and last colours
// when no key is there; SetCurve drops such end keys again. Main thread
// only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/Vec3.h"
#include "ui/controls/UIControl.h"
#include "ui/controls/UIDialog.h"
#include "ui/editor/PinBar.h"

class CCurveColor;

class CUIControlColorCurve : public CUIControl, public CUIDialogObserver
{
public:
    class CControlPoint : public CRefCountedObject
    {
    public:
        enum EKind : int32_t
        {
            KIND_COLOR = 0,
            KIND_ALPHA = 1,
        };
        CControlPoint(float t, const Vec3& colour, int32_t kind);
        const char* GetClassName() const override { return "CControlPoint"; }

        float t;
        // Red, green, blue; an alpha key keeps its alpha in x.
        Vec3 colour;
        int32_t id;
        int32_t kind;
        SPinRect pin;
    };
    using Keys = TDynArray<Ptr<CControlPoint>>;

    CUIControlColorCurve();

    const char* GetClassName() const override { return "CUIControlColorCurveBar"; }
    const String& GetControlType() const override;
    // A press picked a key; nothing here.
    virtual void OnPointPicked() {}
    // Detaches and lets every key go.
    void Detach() override;

    void SetCurve(const Ptr<CCurveColor>& curve);
    Ptr<CCurveColor> GetCurve() const;
    // The key of the id (alpha keys first); empty when none.
    Ptr<CControlPoint> GetPointById(int32_t id) const;
    // The colour of the keys' gradient at t: white without keys, the end
    // keys' colours beyond them, linear between; a pair of keys at one t
    // gives its first key's colour.
    static Vec3 EvaluateGradient(const Keys& keys, float t);

    Keys& GetColorKeys() { return m_colorKeys; }
    Keys& GetAlphaKeys() { return m_alphaKeys; }
    const Ptr<CControlPoint>& GetActiveKey() const { return m_active; }
    int32_t GetSelectedId() const { return m_selectedId; }
    bool IsDragging() const { return m_dragging; }

    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool IsFocusable() override { return true; }
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

    // ---- The dialogs' answers, for the active key
    void OnColorAccepted(int32_t dialogId, const SPackedColor& colour) override;
    void OnColorChanged(int32_t dialogId, const SPackedColor& colour) override;
    void OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control) override;
    void OnDialogValueChanged(int32_t dialogId, const Ptr<CUIControl>& control) override;
    void OnDialogCancelled(int32_t dialogId) override;
    using CUIControl::OnValueChanged;

private:
    // The alpha bar's and the colour bar's rectangles (corner, size).
    void BarRects(Vec2& alphaAt, Vec2& colourAt, Vec2& barSize) const;
    void DrawBar(Keys& keys, const Vec2& at, const Vec2& size, bool lower);
    void OpenDialog();

    Keys m_colorKeys;
    Keys m_alphaKeys;
    Vec2 m_lastSize;
    Vec2 m_lastPosition;
    int32_t m_selectedId = -1;
    Ptr<CControlPoint> m_active;
    bool m_dragging = false;
    float m_grabOffset = 0.0f;
};
