// What the list's rows set up, on fresh objects: the system commands in a
// registry of their own beside the input commands, the script symbols' list,
// the name-search table and the first-use statics.

#include "console/CCommands.h"
#include "console/CommandNames.h"
#include "console/NameSearchResults.h"
#include "console/SystemCommands.h"
#include "core/Memory.h"
#include "input/InputBindings.h"
#include "script/ScriptSymbolRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
// The system words: registered by RegisterSystemCommands ("help" with its
// own handler), by the input bindings, or by nothing.
TEST(Registrations, SystemWordsAreRegisteredAsTheTablesSay)
{
    CCommands registry;
    RegisterSystemCommands(registry);
    EXPECT_EQ(registry.Count(), 24u);
    const std::set<std::string> kInput = {"achievements", "bind", "tex_report"};
    const std::set<std::string> kNone = {"menu_hints",         "arrow_toggle",       "menu_recorder",
                                         "r_screenshot",       "r_screenshot_3d",    "r_shader_list_save",
                                         "r_shader_list_load", "pause",              "pause_debug",
                                         "imbad"};
    uint32_t shared = 0;
    for (uint32_t i = 0; i < SystemCommandNames.Count(); ++i)
    {
        const std::string word = SystemCommandNames.GetText(ESystemCommandName(i));
        const CCommands::CRegisteredFunction* bound = registry.Find(String(word.c_str()));
        if (kInput.count(word) != 0 || kNone.count(word) != 0)
        {
            EXPECT_EQ(bound, nullptr) << word;
            continue;
        }
        ASSERT_NE(bound, nullptr) << word;
        EXPECT_EQ(bound->modeMask, 3) << word;
        if (word == "help")
            EXPECT_EQ(bound->handler, &HelpCommandHandler);
        else
            shared += bound->handler == &SystemCommandHandler ? 1u : 0u;
    }
    EXPECT_EQ(shared, 23u);
}

// The input bindings register the actions (all but eight), "bind",
// "tex_report" and "achievements"; only "-weapon_circle" takes the pad's
// release call.
TEST(Registrations, ActionNamesAreRegisteredAsTheTablesSay)
{
    CInputBindings bindings;
    bindings.RegisterKeysAndActions();
    const CCommands& registry = CCommands::Global();
    const std::set<std::string> kNotCommands = {"+crouch",
                                                "-crouch",
                                                "crouch_toggle",
                                                "special_attack_select",
                                                "special_attack_next",
                                                "special_attack_prev",
                                                "gizmo_mode_toggle",
                                                "gizmo_space_toggle"};
    for (uint32_t i = 0; i < ActionCommandNames.Count(); ++i)
    {
        const std::string word = ActionCommandNames.GetText(EActionCommandName(i));
        const CCommands::CRegisteredFunction* bound = registry.Find(String(word.c_str()));
        if (kNotCommands.count(word) != 0)
        {
            EXPECT_EQ(bound, nullptr) << word;
            continue;
        }
        ASSERT_NE(bound, nullptr) << word;
        EXPECT_EQ(bound->modeMask, word == "-weapon_circle" ? 7 : 3) << word;
    }
    for (const char* word : {"bind", "tex_report", "achievements"})
        EXPECT_NE(registry.Find(String(word)), nullptr) << word;
    bindings.UnregisterCommands();
}

TEST(Registrations, TheSymbolListRunsFromTheLastDeclaredToTheFirst)
{
    LinkScriptSymbolRecords();
    LinkScriptSymbolRecords();
    const SScriptSymbolRecord* head = GetScriptSymbolListHead();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->name, "GetAchievementTier");
    size_t expected = kScriptSymbolCount;
    const SScriptSymbolRecord* last = nullptr;
    for (const SScriptSymbolRecord* record = head; record; record = record->next)
    {
        ASSERT_GT(expected, 0u);
        --expected;
        EXPECT_EQ(size_t(record->symbol), expected);
        EXPECT_STREQ(record->name, GetScriptSymbolName(record->symbol));
        last = record;
    }
    EXPECT_EQ(expected, 0u) << "every one of the 534 records is visited once";
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "q_World");
    // Without a started host every handle is null.
    EXPECT_TRUE(GetScriptSymbol(EScriptSymbol::GetAchievementTier).IsNull());
    EXPECT_TRUE(GetScriptSymbol(EScriptSymbol::q_World).IsNull());
}

TEST(Registrations, NameSearchResultsAre1024EmptySlots)
{
    BuildNameSearchResults();
    for (uint32_t i = 0; i < kNameSearchResultCount; ++i)
        ASSERT_EQ(GetNameSearchResult(i).GetText(), String::Empty().GetText()) << i;
    GetNameSearchResult(3) = String("r_fov");
    ReleaseNameSearchResults();
}

// A singleton built on first use is built once whichever thread asks first,
// and the memory statistics are never torn down at exit.
TEST(FirstUseStatics, ConcurrentFirstCallsShareOneObject)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<const CMemoryStats*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            seen[size_t(t)] = &CMemoryStats::Get();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const CMemoryStats* stats : seen)
        EXPECT_EQ(stats, &CMemoryStats::Get());
    static_assert(std::is_trivially_destructible_v<CMemoryStats>, "the statistics do nothing at exit");
}
}  // namespace
