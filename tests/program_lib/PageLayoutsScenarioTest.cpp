// corv run in the test process at each window height the menu skin is
// made for (720, 768 and 1080 lines): every page of the front end a player
// reaches, and the pages over the sample level, is opened in turn and the
// texts it draws are checked: no caption is shortened to fit ("Key bi...",
// "..."), as a layout that cuts its texts draws them, no content is wider
// than its view (its right side cut off behind a scroll bar), and no page's
// own rows overflow it (its buttons out of view behind a scroll bar). Texts of the language
// table that end in "..." themselves ("Please wait...") are whole.
#include "ProgramScenario.h"

#include "app/System.h"
#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace
{
// The language table's texts that end in "..." of their own.
std::set<std::u32string> WholeTextsWithDots()
{
    // The sample's loose text file (the program may read it packed).
    std::ifstream in(std::filesystem::path(build_paths::kDataRoot) / "data" / "localisation_unicode" /
                         "Database_EN.uni",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char32_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    std::set<std::u32string> whole;
    for (size_t end = text.find(U"...\""); end != std::u32string::npos; end = text.find(U"...\"", end + 1))
    {
        const size_t start = text.rfind(U'"', end - 1);
        whole.insert(text.substr(start + 1, end + 3 - start - 1));
    }
    return whole;
}

std::u32string Trimmed(const std::u32string& text)
{
    const size_t first = text.find_first_not_of(U' ');
    if (first == std::u32string::npos)
        return std::u32string();
    return text.substr(first, text.find_last_not_of(U' ') - first + 1);
}

struct SPageLook
{
    std::string page;
    std::vector<std::string> shortened;
    // Containers whose content is wider than their view: what lies right of
    // the view is cut off.
    int32_t cutWide = 0;
    // The page's own content scrolls: its last rows (the buttons) lie out
    // of view until the player scrolls (a list within the page may).
    bool pageScrolls = false;
};

// A caption shortened to fit ends in "..." after what is left of it, or
// is "..." alone within a button's blanks; a line of dots alone is a
// caption's leader to its value.
bool Shortened(const std::u32string& text, const std::set<std::u32string>& whole)
{
    const std::u32string trimmed = Trimmed(text);
    if (trimmed.size() < 3 || trimmed.compare(trimmed.size() - 3, 3, U"...") != 0 || whole.count(trimmed) != 0)
        return false;
    return trimmed.find_first_not_of(U'.') != std::u32string::npos || trimmed != text;
}

int32_t CountCutWide(CUIItem& item)
{
    auto* container = dynamic_cast<CUIContainer*>(&item);
    if (container == nullptr)
        return 0;
    int32_t cut = container->IsHorizontalBarShown() ? 1 : 0;
    for (TMap<CUIItem*, CUIContainer::CChildInfo>::Iterator it(container->GetChildMap()); !it.AtEnd(); it.Next())
        cut += CountCutWide(*it.Key());
    return cut;
}

// Steps that open each page (by the menu manager, as its row would; the
// level's statistics page by its console command) and note the texts it
// draws shortened once it has stood a while.
void AddPageSteps(std::vector<SScenarioStep>& steps, const std::vector<std::string>& pages,
                  std::vector<SPageLook>& looks, const std::set<std::u32string>& whole)
{
    for (const std::string& page : pages)
    {
        steps.push_back({"the previous page stands", AfterFrames(20),
                         [page](SProgramFrame& f, win::ScriptedBackend&) {
                             if (page == "ingame_stats")
                             {
                                 f.system.GetServices().menus->ClearMenuStack(true, false);
                                 f.system.GetServices().console->ExecuteLine("ingame_stats");
                             }
                             else
                                 f.system.GetServices().menus->ShowMenu(String(page.c_str()), 0);
                         }});
        const std::string shown = page == "ingame_stats" ? "level_completed" : page;
        steps.push_back({"the page opens", [shown](SProgramFrame& f) { return TopMenu(f) == shown; }, nullptr});
        steps.push_back({"the page has stood a while", AfterFrames(40),
                         [page, &looks, &whole](SProgramFrame& f, win::ScriptedBackend&) {
                             SPageLook look{page, {}, 0, false};
                             for (const std::u32string& text : f.texts)
                                 if (Shortened(text, whole))
                                     look.shortened.push_back(Narrow(text));
                             CUIFormsManager* forms = CUIFormsManager::GetCurrent();
                             const Ptr<CUIWindow> top = forms != nullptr ? forms->GetTopWindow() : Ptr<CUIWindow>();
                             if (top && top->GetContent())
                             {
                                 look.cutWide = CountCutWide(*top->GetContent());
                                 look.pageScrolls = top->GetContent()->IsVerticalBarShown();
                             }
                             looks.push_back(look);
                         }});
    }
}
} // namespace

class PageLayoutsScenario : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(PageLayoutsScenario, NoPageShortensACaption)
{
    const auto [width, height] = GetParam();
    const std::set<std::u32string> whole = WholeTextsWithDots();
    ASSERT_FALSE(whole.empty());
    CProgramScenario scenario;
    scenario.MakeActiveProfile("tester");
    std::vector<SPageLook> looks;
    std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); },
         KeyStroke(win::VK_SPACE, win::SCAN_SPACE)},
        {"the main menu stands", [](SProgramFrame& f) { return TopMenu(f) == "main"; }, nullptr},
    };
    AddPageSteps(steps,
                 {"main", "options", "options/video", "options/audio", "options/game", "options/controls",
                  "options/controls/keys", "profile", "profile_change", "achievements", "extras", "new_game"},
                 looks, whole);
    // The pages over the sample level.
    steps.push_back({"the front end's pages are seen", AfterFrames(1), [](SProgramFrame& f, win::ScriptedBackend&) {
                         f.system.GetServices().console->ExecuteLine("d_auto_start_level 1");
                         f.system.GetServices().console->ExecuteLine("map sample");
                     }});
    steps.push_back({"the level runs", [](SProgramFrame& f) { return LoadingState(f) == 0 && TopMenu(f).empty(); },
                     nullptr});
    AddPageSteps(steps, {"ingame", "ingame_stats", "level_completed", "death"}, looks, whole);
    steps.push_back({"every page is seen", AfterFrames(1),
                     [](SProgramFrame& f, win::ScriptedBackend&) { f.system.RequestQuit(true); }});

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const SScenarioResult result =
        scenario.Run("r_fullscreen_modes " + size + "\nvid_restart\n", steps, 9000);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps);
    for (const SPageLook& look : looks)
    {
        EXPECT_TRUE(look.shortened.empty()) << size << ", page " << look.page << ": "
                                            << testing::PrintToString(look.shortened);
        EXPECT_EQ(look.cutWide, 0) << size << ", page " << look.page << ": content wider than its view";
        EXPECT_FALSE(look.pageScrolls) << size << ", page " << look.page << ": its rows do not fit the page";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowHeights, PageLayoutsScenario,
                         testing::Values(std::pair<int, int>{1280, 720}, std::pair<int, int>{1024, 768},
                                         std::pair<int, int>{1920, 1080}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.second) + "Lines";
                         });
