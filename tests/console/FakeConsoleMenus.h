/*
 * Reports menu, loading and game state from plain fields and logs the requests to show or clear
 * something. Requests leave the fields alone, apart from SetBenchmark, so a test that needs a menu
 * on the stack after ShowMenu sets stackSize and topMenu by hand.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleMenus.h"

#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleMenus : public IConsoleMenus
{
public:
    explicit FakeConsoleMenus(ConsoleCallLog& log) : m_log(log) {}
    int32_t stackSize = 0;
    std::string topMenu;
    int32_t loadingState = 0;
    std::string pendingPage;
    bool survival = false;
    int32_t difficulty = 1;
    bool menuSaveActive = false;
    bool benchmark = false;
    void ShowMenu(const String& page, int32_t argument) override
    {
        m_log.Add(std::string("ShowMenu(") + page.GetText() + "," + std::to_string(argument) + ")");
    }
    int32_t GetMenuStackSize() override { return stackSize; }
    String GetTopMenu() override { return String(topMenu.c_str()); }
    int32_t GetLoadingState() override { return loadingState; }
    String GetPendingPage() override { return String(pendingPage.c_str()); }
    bool IsSurvivalGame() override { return survival; }
    int32_t QueryPlaythroughDifficulty() override { return difficulty; }
    void ShowLoadingScreen() override { m_log.Add("ShowLoadingScreen()"); }
    void ShowIngameStats() override { m_log.Add("ShowIngameStats()"); }
    bool IsMenuSaveActive() override { return menuSaveActive; }
    void ClearScriptMenus() override { m_log.Add("ClearScriptMenus()"); }
    bool IsBenchmark() override { return benchmark; }
    // Changes the field as well as the log, so later IsBenchmark calls answer true; a repeated
    // request is logged again.
    void SetBenchmark() override
    {
        benchmark = true;
        m_log.Add("SetBenchmark()");
    }

private:
    ConsoleCallLog& m_log;
};
