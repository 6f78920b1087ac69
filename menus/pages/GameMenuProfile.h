#pragma once

// CGameMenuProfile, the page "profile": the active profile's statistics as
// one table (totals, two statistics columns, points per level, survival
// points) above a button row leading to the profile selection (argument 0
// and local profiles only), the leaderboard, the achievements and back.
// With a statistics service the page first waits, disabled behind a message
// box, until the service has read the user's data; otherwise the table is
// built one frame after the page opens, once. Main thread only.

#include "menus/GameMenu.h"
#include "ui/controls/UIDialog.h"

class CUIContainerGrid;
class CUIControlButton;
class CUIDialogQuestion;

class CGameMenuProfile : public CGameMenu, public CUIDialogObserver
{
public:
    // argument: the page argument (0: the profiles button may be offered).
    CGameMenuProfile(CGameMenuManager& manager, int32_t argument);
    ~CGameMenuProfile() override;
    const char* GetClassName() const override { return "CGameMenuProfile"; }

    // "external_profile" polls the statistics service; any other event the
    // base leaves builds the table once.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The service's error box closed: the error text in the table area.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // Keys scroll the statistics while they show a scroll bar.
    bool OnChildEvent(int32_t key, bool down) override;

    bool IsTableBuilt() const { return m_tableBuilt; }
    const Ptr<CUIContainerGrid>& GetStatsGrid() const { return m_statsGrid; }
    const Ptr<CUIControlButton>& GetProfilesButton() const { return m_profilesButton; }
    const Ptr<CUIControlButton>& GetLeaderboardButton() const { return m_leaderboardButton; }
    const Ptr<CUIControlButton>& GetAchievementsButton() const { return m_achievementsButton; }
    const Ptr<CUIControlButton>& GetBackButton() const { return m_backButton; }

private:
    Ptr<CUIControlButton> MakeButton(const char* key);
    void BuildTable();
    void CloseForPage();
    void PostToSelf(const String& name, float seconds);

    Ptr<CUIControlButton> m_backButton;
    Ptr<CUIControlButton> m_profilesButton;
    Ptr<CUIControlButton> m_achievementsButton;
    Ptr<CUIControlButton> m_leaderboardButton;
    Ptr<CUIContainerGrid> m_statsGrid;
    Ptr<CUIDialogQuestion> m_infoDialog;
    bool m_tableBuilt = false;
};
