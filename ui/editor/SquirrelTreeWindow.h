#pragma once

// CSquirrelTreeWindow: the script object tree window. A tree whose items
// the scripts add, rename and remove, a filter line and six buttons that ask
// the scripts' "q_World" for a quick look at objects ("QuickLookByTag",
// "QuickLookById", "QuickLookByName", "QuickLookNear" around the camera,
// "QuickLook" for all, "QuickLookNone"). Opening or closing an item asks
// "q_World" for "QuickLookUpdate". The window decides nothing itself: every
// choice of what to show is the scripts'.
//
// Item ids are the tree control's. The window is made shown; the user may
// close it through its frame. Main thread.

#include <functional>

#include "core/Ptr.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowObserver.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlTree.h"

class CSquirrelTreeWindow : public CUIItemObserver, public CUIWindowObserver
{
public:
    struct SHooks
    {
        // The active camera's position for "near camera"; empty: the origin.
        std::function<Vec3()> cameraPosition;
        // The user opened or closed an item; runs before "QuickLookUpdate".
        std::function<void(int32_t item, bool open)> itemOpenChanged;
    };

    explicit CSquirrelTreeWindow(const String& caption, SHooks hooks = SHooks());
    ~CSquirrelTreeWindow() override;
    CSquirrelTreeWindow(const CSquirrelTreeWindow&) = delete;
    CSquirrelTreeWindow& operator=(const CSquirrelTreeWindow&) = delete;

    // Shows the window when hidden; the new top-level item's id.
    int32_t AddRootItem(const String& text);
    int32_t AddSubItem(const String& text, int32_t parent);
    void SetCaption(int32_t item, const String& text);
    // The item with its sub-items; the tree lays itself out again.
    void RemoveItem(int32_t item);
    bool IsItemOpen(int32_t item) const;
    bool IsVisible() const;
    // Shows a hidden window or hides a shown one; the show's result.
    bool Toggle();

    const Ptr<CUIWindow>& GetWindow() const { return m_window; }
    const Ptr<CUIControlTree>& GetTree() const { return m_tree; }
    const Ptr<CUIControlLineEdit>& GetFilterEdit() const { return m_filterEdit; }
    // The quick-look buttons in their columns' order.
    const Ptr<CUIControlButton>& GetButton(int32_t index) const { return m_buttons[index]; }
    String GetFilter() const;

    // A quick-look button was pressed.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open) override;

    // The quick look the style name of a pressed button asks for, with the
    // filter text; for tests and the button handler alike.
    void QuickLook(const String& styleName) const;

private:
    SHooks m_hooks;
    Ptr<CUIContainerGrid> m_grid;
    Ptr<CUIWindow> m_window;
    Ptr<CUIControlLineEdit> m_filterEdit;
    Ptr<CUIControlButton> m_buttons[6];
    Ptr<CUIControlTree> m_tree;
};
