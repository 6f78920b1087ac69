#pragma once

// CGameMenuInGame ("ingame"): the pause menu of a running level: save,
// load, restart, options, cheats (when d_enable_cheats_menu is set),
// return to the main menu and back to the game.
//
// Whether quick saving is offered is decided once, when the page is built;
// a save that is not possible shows the save button disabled, never hides
// it. The load row is usable while a save exists: decided when the page is
// built, and again when a save ends ("refresh_resume_load"), so the save
// just made from this page can be loaded from it. The save button hands the save
// to the scripts (q_World.qm_User.SaveGameFromMenu) and the page stays.
// Main thread only.

#include "menus/GameMenu.h"

class CUIControlButton;

class CGameMenuInGame : public CGameMenu
{
public:
    explicit CGameMenuInGame(CGameMenuManager& manager);
    ~CGameMenuInGame() override;
    const char* GetClassName() const override { return "CGameMenuInGame"; }

    // Start-up finished, nothing loading, no survival game, no benchmark
    // run, a playthrough below hero difficulty, and the scripts'
    // q_World.IsQuickSavePossible() says yes; the scripts are asked only
    // when everything else holds.
    static bool IsQuickSaveOffered(CGameMenuManager& manager);

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The base page's handling, then reported handled whatever it said.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The base page's hook, then off the user-changed event.
    void Detach() override;

    const Ptr<CUIControlButton>& GetSaveButton() const { return m_saveButton; }

private:
    void RefreshLoadRow();

    Ptr<CUIControlButton> m_saveButton;
    int32_t m_loadRow = -1;
};
