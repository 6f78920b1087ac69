#pragma once

// CGameMenuLeaderboard: the page "leaderboard": a board box (five boards by
// name) and a view box (top, around the player, friends) over a table of
// up to 50 entries: rank, profile picture, display name and score, rows
// shaded even and odd and the player's own row marked. The page asks the
// user service for the selected board with the view's kind and range and
// waits behind a message while the service works (polling
// "external_profile" every 0.05 s, its input blocked; the message's Cancel,
// Escape and the pad's back leave the page), then builds the table and
// refreshes names and pictures the service fills in later once a second
// ("external_profile_refresh"). A box change starts the cycle again. A
// service that is not signed in, a restricted board, a failed download or
// a service still working after CServiceWait::kGiveUpSeconds shows one
// message that closes the page ("pop", a frame after the answer).
//
// The records are the service's: the page reads at most the 50 entries a
// record holds, whatever count it claims, and shows scores as 64-bit
// numbers. The page's dialogs close with it. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/GameMenu.h"
#include "menus/pages/PageDialogs.h"
#include "menus/pages/ServiceWait.h"
#include "ui/controls/UIDialog.h"

#include <cstdint>

class CUIContainerGrid;
class CUIControlComboBox;
class CUIControlLabel;
class CUIDialogQuestion;
class IUsers;

// One shown entry.
struct CLeaderboardRow
{
    // The name as last shown (interned: compared by identity).
    UniString name;
    uint64_t pictureId = UINT64_MAX;
    bool pictureReady = false;
    Ptr<CUIControlLabel> nameLabel;
    Ptr<CUIControlLabel> pictureLabel;
};

class CGameMenuLeaderboard : public CGameMenu, public CUIDialogObserver
{
public:
    static constexpr int32_t kEntryCount = 50;
    // Request state bits.
    static constexpr int32_t kFailed = 1;
    static constexpr int32_t kWorking = 6;
    static constexpr int32_t kAvailable = 10;
    static constexpr int32_t kAgeRestricted = 0x11;
    static constexpr int32_t kOtherAgeRestricted = 0x21;

    explicit CGameMenuLeaderboard(CGameMenuManager& manager);
    ~CGameMenuLeaderboard() override;
    const char* GetClassName() const override { return "CGameMenuLeaderboard"; }

    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // Page and wheel keys scroll the table while it is taller than its view.
    bool OnChildEvent(int32_t key, bool down) override;
    // Escape and the pad's back still work while the input is blocked.
    bool OnKey(int32_t key, bool down) override;
    using CGameMenu::OnKey;
    using CUIItemObserver::OnChar;
    using CUIItemObserver::OnMouseButton;
    bool OnChar(int32_t character) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    void Detach() override;

    const Ptr<CUIContainerGrid>& GetResultsGrid() const { return m_grid; }
    const Ptr<CUIControlComboBox>& GetViewBox() const { return m_viewBox; }
    const Ptr<CUIControlComboBox>& GetBoardBox() const { return m_boardBox; }
    const Ptr<CUIDialogQuestion>& GetWaitingDialog() const { return m_wait.GetMessage(); }
    const TDynArray<CLeaderboardRow>& GetRows() const { return m_rows; }
    const String& GetBoardName() const { return m_boardName; }
    bool AreRowsBuilt() const { return m_rowsBuilt; }
    bool IsInputBlocked() const { return m_inputBlocked; }
    int32_t GetRequestState() const { return m_requestState; }

private:
    IUsers& Users() const;
    void PostToSelf(float delay, const char* name);
    void SetInputBlocked(bool blocked);
    // A box changed: a new request cycle.
    void Restart(float delay);
    void RequestStep();
    void RebuildTable();
    void Refresh();
    // The table's one label "UI_label_leaderboard_empty".
    void ShowEmptyTable();
    // A closing message (one per page until "pop").
    void ShowClosingMessage(const char* key);
    UniString DisplayName(const UniString& name) const;

    CServiceWait m_wait;
    Ptr<CUIContainerGrid> m_grid;
    Ptr<CUIControlComboBox> m_viewBox;
    Ptr<CUIControlComboBox> m_boardBox;
    int32_t m_entryCount = kEntryCount;
    int32_t m_requestState = 0;
    String m_boardName;
    bool m_messageShown = false;
    bool m_rowsBuilt = false;
    bool m_inputBlocked = false;
    TDynArray<CLeaderboardRow> m_rows;
    CPageDialogs m_dialogs;
};

// The page table's builder for "leaderboard".
Ptr<CUIWindow> BuildLeaderboardMenu(CGameMenuManager& manager, const String& name, int32_t argument);
