#pragma once

// CGameMenuPDA ("pda"): pages through the current area's PDA entries, each a
// 2D animation played inside the page with an optional sound. It opens on
// the last (newest) entry; first, previous, next and last step through
// them, a label shows "entry of count". Exactly one entry animation and at
// most one entry sound play at a time: changing the entry or closing the
// page stops both. An entry shown for the first time is reported to the
// scripts (SetPDAEntryRead on the area), at most once per opening. Entries
// are read once, when the page opens. The key that opened the page closes
// it; the keys of the level's other pages lead there (InLevelPageKeys.h).
// Main thread only.

#include "core/DynArray.h"
#include "menus/GameMenu.h"
#include "menus/MenuObjectives.h"

class CUIContainerGrid;
class CUIControlButton;
class CUIControlLabel;

class CGameMenuPDA : public CGameMenu
{
public:
    explicit CGameMenuPDA(CGameMenuManager& manager);
    ~CGameMenuPDA() override;
    const char* GetClassName() const override { return "CGameMenuPDA"; }

    // Stops what the previous entry played, sets the buttons and the info
    // label, and plays the entry at the current index.
    void ShowEntry();
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The level's page keys first (InLevelPageKeys.h), then the base's.
    bool OnKey(int32_t key, bool down) override;
    using CUIItemObserver::OnKey;
    // The base's hook, then the entry's sound and animation stop.
    void Detach() override;

    int32_t GetCurrentIndex() const { return m_current; }
    int32_t GetAnimationId() const { return m_animation; }
    const TDynArray<SPdaEntry>& GetEntries() const { return m_entries; }
    const Ptr<CUIControlButton>& GetCloseButton() const { return m_close; }
    const Ptr<CUIControlButton>& GetFirstButton() const { return m_first; }
    const Ptr<CUIControlButton>& GetPreviousButton() const { return m_previous; }
    const Ptr<CUIControlButton>& GetNextButton() const { return m_next; }
    const Ptr<CUIControlButton>& GetLastButton() const { return m_last; }
    const Ptr<CUIControlLabel>& GetInfoLabel() const { return m_info; }

private:
    Ptr<CUIControlButton> MakeButton(const char* key, int32_t minWidth);
    void StopPlaying();

    Ptr<CUIControlButton> m_close;
    Ptr<CUIControlButton> m_first;
    Ptr<CUIControlButton> m_previous;
    Ptr<CUIControlButton> m_next;
    Ptr<CUIControlButton> m_last;
    Ptr<CUIControlLabel> m_info;
    // Made only when there are entries; emptied on every change.
    Ptr<CUIContainerGrid> m_entryGrid;
    // -1: no entry.
    int32_t m_current = -1;
    // The entry sound's handle (0: none) and the animation's play id.
    uint32_t m_sound = 0;
    int32_t m_animation = -1;
    TDynArray<SPdaEntry> m_entries;
};
