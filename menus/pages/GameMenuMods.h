#pragma once

// CGameMenuMods, the page "mods": every mod folder below the data folder's
// "mods" with its caption and description, a check box to switch it on and
// arrows to move it up and down, then disable-all, OK and cancel. Nothing is
// applied while the page is open; OK writes the enabled mods into
// g_mods_active and the order of all mods into g_mods_order (names joined by
// ";"); cancel and back write nothing. Folders are listed by name (letter
// case ignored, then bytes) before the stored order is applied; a folder
// whose name holds ";" could not be stored and read back as itself and is
// left out. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "menus/GameMenu.h"

class CUIContainerGrid;
class CUIContainerOrder;
class CUIControlButton;
class CUIControlCheckBox;
class CUIControlLabel;

class CGameMenuMods : public CGameMenu
{
public:
    // One mod row: its data (which moves when rows swap) and its controls
    // (which stay in place).
    struct CMod
    {
        String m_name;
        UniString m_caption;
        UniString m_info;
        bool m_enabled = false;
        Ptr<CUIControlCheckBox> m_checkBox;
        Ptr<CUIControlLabel> m_captionLabel;
        Ptr<CUIControlLabel> m_infoLabel;
        Ptr<CUIControlLabel> m_upArrow;
        Ptr<CUIControlLabel> m_downArrow;
        Ptr<CUIContainerGrid> m_grid;

        // Shows the data in the row's controls ("Primary" colour when
        // enabled, "PrimaryRO" when not).
        void Refresh(const CGameMenuMods& page);
    };

    // Builds the page over the mods folder and opens it.
    explicit CGameMenuMods(CGameMenuManager& manager);
    ~CGameMenuMods() override;
    const char* GetClassName() const override { return "CGameMenuMods"; }

    // Exchanges the data of two rows and shows both again.
    void SwapRows(int32_t a, int32_t b);
    // The lists OK would write, and the OK and disable-all states.
    void UpdatePending();

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    using CGameMenu::OnKey;
    void OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down) override;
    using CUIWindow::OnMouseButton;
    // Keys scroll the list while it shows a scroll bar.
    bool OnChildEvent(int32_t key, bool down) override;

    const TDynArray<CMod>& GetMods() const { return m_mods; }
    const String& GetPendingOrder() const { return m_order; }
    const String& GetPendingActive() const { return m_active; }
    const Ptr<CUIControlButton>& GetDisableAllButton() const { return m_disableAllButton; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_okButton; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancelButton; }

private:
    Ptr<CUIControlButton> MakeButton(const char* key);
    // An arrow moved its row (Enter, Space, pad A or a press).
    void MoveRow(CUIControl* control);
    uint32_t ColourOf(bool enabled) const;

    TDynArray<CMod> m_mods;
    TMap<Ptr<CUIControl>, int32_t> m_upArrows;
    TMap<Ptr<CUIControl>, int32_t> m_downArrows;
    TMap<Ptr<CUIControl>, int32_t> m_checkBoxes;
    Ptr<CUIControlButton> m_disableAllButton;
    Ptr<CUIControlButton> m_okButton;
    Ptr<CUIControlButton> m_cancelButton;
    Ptr<CUIContainerOrder> m_list;
    bool m_built = false;
    String m_savedOrder;
    String m_savedActive;
    String m_order;
    String m_active;
};
