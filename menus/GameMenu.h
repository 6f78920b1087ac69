#pragma once

// CGameMenu: the standard menu page: a top-level window whose content is
// one vertical list of rows. A row is a menu button that leads to a page by
// name (or runs a console command line), or any control with an optional
// caption beside it. The rows' controls are built once (RebuildItems); an
// activated button asks the menu manager for its page and the page closes
// itself (disabled, focus hint set to the open page's name, destroyed
// deferred); Escape and the pad's back button go one page back (not from a
// page that has closed itself); one frame after building, the focus goes to
// the row the manager's focus hint names (the row that leads to the page the
// player came back from).
//
// Life: built by the menu manager's page opening and held through a handle
// (like every window) before Open hands it out; destroyed through the
// forms manager's deferred set. After the pre-destroy hook (Detach) every
// event is consumed without effect. Main thread only.

#include "core/AVLtree.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/IMenuWindow.h"
#include "ui/UIItemObserver.h"

#include <cstdint>

class CGameMenuManager;
class CUIControl;

class CGameMenu : public IMenuWindow, public CUIItemObserver
{
public:
    // Separator layouts: where a separator goes when the rows are built.
    enum ESeparatorLayout : int32_t
    {
        SEPARATOR_NONE = 0,
        // A blank gap before the last row.
        SEPARATOR_GAP_BEFORE_LAST = 1,
        // The "window_separator" picture before the last row (else the gap).
        SEPARATOR_PICTURE_BEFORE_LAST = 2,
        // The picture after the last row (nothing without the style).
        SEPARATOR_PICTURE_AFTER_LAST = 3,
    };

    // Row kinds.
    static constexpr int32_t kKindButton = 0;
    static constexpr int32_t kKindControl = 1;
    // A text row's button text alignment when the row names none.
    static constexpr int32_t kDefaultTextAlignment = 6;

    // One row.
    struct CItem
    {
        int32_t m_kind = kKindButton;
        // The button's caption (translated).
        UniString m_text;
        // The page the button leads to; "__back": one page back.
        String m_target;
        // A console command line the button runs.
        String m_command;
        // The caption the content shows beside a control row.
        UniString m_label;
        // The control row's item, or the button built for a text row.
        Ptr<CUIItem> m_item;
        bool m_disabled = false;
        // Empty: "button_menu".
        String m_style;
        bool m_stretch = false;
        // -1: the container's default.
        int32_t m_alignment = -1;
        // The button's text alignment (1 left, 4 right, else centred);
        // -1: 6.
        int32_t m_textAlignment = -1;
    };

    // caption: the window's caption (no caption bar when empty).
    CGameMenu(CGameMenuManager& manager, const UniString& caption, int32_t separatorLayout);
    ~CGameMenu() override;
    const char* GetClassName() const override { return "CGameMenu"; }

    // ---- Rows: each takes the next key (the number of rows so far) and
    // returns it.
    int32_t AddItem(const UniString& caption, const String& target, int32_t alignment, bool stretch,
                    int32_t textAlignment, const String& style);
    int32_t AddCommandItem(const UniString& caption, const String& command, int32_t alignment, bool stretch,
                           int32_t textAlignment);
    int32_t AddControlItem(const Ptr<CUIItem>& item, int32_t alignment, bool stretch, const UniString& label);
    // Sets the row's flag and mirrors it into its control when that differs.
    void SetItemDisabled(int32_t rowId, bool disabled);
    // A control the focus can return to by the page name it leads to.
    void AddNamedControl(const String& name, const Ptr<CUIControl>& control);
    // The row of the key; null when there is none.
    const CItem* FindItem(int32_t rowId) const;
    uint32_t GetItemCount() const { return m_items.Count(); }

    // ---- Building and leaving
    // Creates the row controls and fills the content, once.
    void RebuildItems();
    // RebuildItems, then shows and activates the window.
    void Open();
    // One page back, and this page closes.
    void GoBack();
    // The caption-bar text and the characters the bar reserves at least.
    void SetStatusText(const UniString& text, int32_t minChars);
    void SetStretchSeparators(bool stretch) { m_stretchSeparators = stretch; }
    // The background: the frame's name followed by the manager's current
    // menu-window animation suffix.
    void SetFrameBackground(const char* frame);
    // Before RebuildItems: the separator layout (ESeparatorLayout).
    void SetSeparatorLayout(int32_t layout) { m_separatorLayout = layout; }

    // ---- Input and events
    bool OnKey(int32_t key, bool down) override;
    // A page wants every key.
    bool WantsKey(int32_t key) override;
    using CUIItemObserver::OnKey;
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // A row's control was activated.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The pre-destroy hook: the window closes, the page's message box too.
    // It runs twice for a window that closes backwards through its frame
    // (the second pass, once the frame has played back, closes the window):
    // the page tears itself down once and hands every pass to the window.
    void Detach() override;

    // The message box this page opened (the no-pad message); empty when none.
    const Ptr<CUIWindow>& GetDialog() const { return m_dialog; }
    bool IsItemsBuilt() const { return m_itemsBuilt; }
    bool IsPageDetached() const { return m_pageDetached; }

protected:
    CGameMenuManager& GetManager() const { return m_manager; }
    // Disabled, the manager's focus hint = the open page's name, destroyed
    // deferred.
    void Leave();

private:
    // The next row with its kind and placement; key receives its key.
    CItem& NewRow(int32_t kind, int32_t alignment, bool stretch, int32_t& key);
    // Appends the separator picture (layouts 2 and 3) or the blank gap.
    void AppendSeparator(bool picture, int32_t alignment);
    void FocusFromHint();
    // The focus from the manager's hint, the hint then cleared.
    void RestoreFocus() override;

    CGameMenuManager& m_manager;
    bool m_itemsBuilt = false;
    TMap<int32_t, CItem> m_items;
    TMap<Ptr<CUIItem>, int32_t> m_controlRows;
    int32_t m_separatorLayout;
    bool m_stretchSeparators = true;
    TMap<String, Ptr<CUIControl>> m_namedControls;
    Ptr<CUIWindow> m_dialog;
    bool m_pageDetached = false;
};
