#pragma once

// CGameMenuObjectives ("objectives"): the current area's mission objectives
// as an indented tree, one check box per objective (checked when completed),
// the title in the skin's "Primary" colour ("PrimaryRO" when completed or
// failed) and, for open objectives only, the description. Objectives are
// read once, when the page opens, in the order of SortByOrderId. The back
// button closes the page, and so does the key that opened it; the keys of
// the level's other pages lead there (InLevelPageKeys.h); while the list
// shows its scroll bar the keys scroll it. Main thread only.

#include "menus/GameMenu.h"
#include "menus/MenuObjectives.h"

class CUIContainerOrder;
class CUIControlButton;

class CGameMenuObjectives : public CGameMenu
{
public:
    explicit CGameMenuObjectives(CGameMenuManager& manager);
    ~CGameMenuObjectives() override;
    const char* GetClassName() const override { return "CGameMenuObjectives"; }

    // Appends the objective at the depth (a spacer before every objective
    // but the first on the page, counted by counter), then its
    // sub-objectives one level deeper.
    void AddObjectiveRow(const SObjectiveEntry& objective, const Ptr<CUIContainerOrder>& list, int32_t depth,
                         int32_t& counter);

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The level's page keys first (InLevelPageKeys.h), then the base's.
    bool OnKey(int32_t key, bool down) override;
    using CUIItemObserver::OnKey;
    // A key goes to the list while it shows its vertical scroll bar.
    bool OnChildEvent(int32_t key, bool down) override;

    const Ptr<CUIContainerOrder>& GetList() const { return m_list; }
    const Ptr<CUIControlButton>& GetBackButton() const { return m_back; }

private:
    Ptr<CUIContainerOrder> m_list;
    Ptr<CUIControlButton> m_back;
};
