#pragma once

// The pages that start a playthrough:
// - CGameMenuNewGame ("new_game"): the hub: campaign, continue (new game
//   plus), hero mode (after a question) and survival;
// - CGameMenuNewCampaign ("new_campaign"): the campaign's difficulty;
// - CGameMenuNewSurvival ("new_survival"): a survival map and difficulty;
// - CGameMenuNewGamePlus ("new_game_plus"): the difficulty a finished
//   playthrough continues at, from the final save picked on the load page.
//
// A page that starts something disables itself before the start runs, so a
// second activation in the same frame starts nothing more. Main thread.

#include "core/DynArray.h"
#include "menus/GameMenu.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIDialog.h"

class CUIControlButton;
class CUIControlComboBox;
class CUIDialogQuestion;

class CGameMenuNewGame : public CGameMenu, public CUIDialogObserver
{
public:
    static constexpr int32_t kQuestionHeroMode = 0;

    explicit CGameMenuNewGame(CGameMenuManager& manager);
    ~CGameMenuNewGame() override;
    const char* GetClassName() const override { return "CGameMenuNewGame"; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The hero question: OK starts the hero playthrough; anything else
    // leaves the page as it was.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // The base page's hook; an open hero question closes with the page.
    void Detach() override;

    const Ptr<CUIControlButton>& GetHeroButton() const { return m_heroButton; }

private:
    Ptr<CUIControlButton> m_heroButton;
    Ptr<CUIDialogQuestion> m_question;
};

class CGameMenuNewCampaign : public CGameMenu
{
public:
    explicit CGameMenuNewCampaign(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuNewCampaign"; }
    void OnValueChanged(const Ptr<CUIControl>& control) override;
};

class CGameMenuNewSurvival : public CGameMenu
{
public:
    // The survival maps in the order offered: the map name "map" takes and
    // the key of its label.
    struct SSurvivalMap
    {
        const char* map;
        const char* labelKey;
    };
    static const SSurvivalMap kMaps[4];

    explicit CGameMenuNewSurvival(CGameMenuManager& manager);
    ~CGameMenuNewSurvival() override;
    const char* GetClassName() const override { return "CGameMenuNewSurvival"; }
    void OnValueChanged(const Ptr<CUIControl>& control) override;

    const Ptr<CUIControlComboBox>& GetMapBox() const { return m_mapBox; }
    const Ptr<CUIControlButton>& GetDifficultyButton(int32_t difficulty) const { return m_buttons[difficulty]; }

private:
    Ptr<CUIControlComboBox> m_mapBox;
    Ptr<CUIControlButton> m_buttons[4];
    TUIValueLabels m_maps;
};

class CGameMenuNewGamePlus : public CGameMenu
{
public:
    explicit CGameMenuNewGamePlus(CGameMenuManager& manager);
    ~CGameMenuNewGamePlus() override;
    const char* GetClassName() const override { return "CGameMenuNewGamePlus"; }
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // "refresh_focus" (one frame after showing): the first difficulty takes
    // the focus; the rest is the base page's.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;

    const Ptr<CUIControlButton>& GetDifficultyButton(int32_t difficulty) const { return m_buttons[difficulty]; }

private:
    Ptr<CUIControlButton> m_buttons[4];
};
