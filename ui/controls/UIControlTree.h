#pragma once

// CUIControlTree: the tree view windows place. A composite around one simple
// tree that it frames and gives a minimum size; the inner tree shares the
// composite's int (the selected item id, -1 none), and its selection, keys
// and open or close events reach the composite's observers with the
// composite as the control. Owners build the items through GetTree. Main
// thread only.

#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlComposite.h"
#include "ui/controls/UIControlSimpleTree.h"

class CUIControlTree : public TUIControlComposite<CUIContainerOrder>
{
public:
    CUIControlTree();
    const char* GetClassName() const override { return "CUIControlTree"; }
    const String& GetControlType() const override;
    void Detach() override;

    const Ptr<CUIControlSimpleTree>& GetTree() const { return m_tree; }

    // The inner tree follows the composite's int wherever it is bound.
    void RefreshFromBinding() override;
    void OnHintChanged() override;
    void OnStateChanged() override;
    // The grid's, then at least 16 characters by 4 lines.
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

    // ---- What the inner tree tells
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    void OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open) override;
    using CUIControl::OnValueChanged;
    using TUIControlComposite<CUIContainerOrder>::OnKey;

private:
    Ptr<CUIControlSimpleTree> m_tree;
};
