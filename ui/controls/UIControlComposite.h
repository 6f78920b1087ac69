#pragma once

// TUIControlComposite: the shape every composite control shares. A
// composite is a container (TContainer, a grid or an ordered grid) and a
// control at once, over one element with one count, and observes its child
// controls. To its parent, observers and bound variable it is one control;
// inside, layout, drawing, input and focus run through the container half
// down to the children:
//   - measuring, sizing, updating, input (refused while disabled unless the
//     container's takeInputWhileDisabled is on), focus (given to the first
//     child that takes it) and moving the focus are the container's;
//   - the control half answers IsFocusable (true), so the window reports
//     the composite as its focused item; none of CUIControl's own input
//     handlers run for the composite itself, only for the children;
//   - the disabled flag is copied by the class to the children it names
//     (PassDisabled, only to those that differ), the hint to the children
//     it names at every SetHint (PassHint);
//   - the clear hook runs the container's clear step and the element's
//     Detach; a class adds the clear hooks of its child members.
// A composite class ends its Render with the container's, and its
// observer half hears its children's value changes. Main thread only.

#include "ui/UIItemObserver.h"
#include "ui/controls/UIControl.h"

#include <utility>

template <class TContainer>
class TUIControlComposite : public TContainer, public CUIControl, public CUIItemObserver
{
public:
    template <class... TArgs>
    explicit TUIControlComposite(EControlValueType type, TArgs&&... containerArguments)
        : TContainer(std::forward<TArgs>(containerArguments)...), CUIControl(type)
    {
    }

    const char* GetClassName() const override { return "CUIControlComposite"; }
    void Detach() override
    {
        TContainer::Detach();
        CUIItem::Detach();
    }

    // ---- Which half answers: the container, except where said.
    void OnStateChanged() override {}
    void DrawDebugBounds(const Vec2& position, const Vec2& size) override { CUIItem::DrawDebugBounds(position, size); }
    bool OnChar(int32_t character) override { return TContainer::OnChar(character); }
    bool OnKey(int32_t key, bool down) override { return TContainer::OnKey(key, down); }
    bool OnMouseButton(const Vec2& position, bool down) override { return TContainer::OnMouseButton(position, down); }
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override
    {
        return TContainer::OnMouseMove(position, movement);
    }
    bool OnMouseEnter(const Vec2& position) override { return TContainer::OnMouseEnter(position); }
    void OnMouseLeave() override { TContainer::OnMouseLeave(); }
    void OnFocusGained(bool scroll) override { TContainer::OnFocusGained(scroll); }
    void OnFocusLost() override { TContainer::OnFocusLost(); }
    bool IsFocusable() override { return true; }
    // The observer half's operations of the same names stay visible.
    using CUIControl::OnValueChanged;
    using CUIItemObserver::OnValueChanged;
    using CUIItemObserver::OnChar;
    using CUIItemObserver::OnKey;
    using CUIItemObserver::OnMouseButton;
    using CUIItemObserver::OnFocusGained;
    using CUIItemObserver::OnFocusLost;

protected:
    // The composite's disabled flag into a child whose flag differs (the
    // child's OnStateChanged runs); a child that agrees is not touched.
    void PassDisabled(CUIItem& child) { child.SetDisabled(CUIItem::IsDisabled()); }
    // The composite's hint to a child (its OnHintChanged runs, also for an
    // unchanged text).
    void PassHint(CUIControl& child) { child.SetHint(m_hint); }
};
