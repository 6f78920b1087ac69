#pragma once

// CUIControlIndicators: a row of coloured pins along 0..1. A press picks
// the first visible pin under the mouse, a drag moves it (a value change at
// every step), a double click in the row adds a white pin there, active and
// selected. Pins whose ids are hidden are neither drawn nor picked; a
// disabled control ignores the mouse and double clicks. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "ui/controls/UIControl.h"
#include "ui/editor/PinBar.h"

class CUIControlIndicators : public CUIControl
{
public:
    class CControlPoint : public CRefCountedObject
    {
    public:
        explicit CControlPoint(float t);
        const char* GetClassName() const override { return "CControlPoint"; }

        int32_t id;
        float t;
        SPinRect pin;
        uint32_t colour = 0xFFFFFFFFu;
    };

    CUIControlIndicators();

    const char* GetClassName() const override { return "CUIControlIndicators"; }
    const String& GetControlType() const override;
    // Detaches and lets every indicator go.
    void Detach() override;

    Ptr<CControlPoint> GetPointById(int32_t id) const;
    int32_t IndexOfId(int32_t id) const;
    TDynArray<Ptr<CControlPoint>>& GetIndicators() { return m_indicators; }
    TSet<int32_t>& GetHiddenIds() { return m_hidden; }
    const Ptr<CControlPoint>& GetActive() const { return m_active; }
    int32_t GetSelectedId() const { return m_selectedId; }

    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;

private:
    TDynArray<Ptr<CControlPoint>> m_indicators;
    Vec2 m_lastSize;
    Vec2 m_lastPosition;
    int32_t m_selectedId = -1;
    Ptr<CControlPoint> m_active;
    bool m_dragging = false;
    float m_grabOffset = 0.0f;
    TSet<int32_t> m_hidden;
};
