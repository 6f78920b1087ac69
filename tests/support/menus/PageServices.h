#pragma once

// What the profiles, achievements and leaderboard page tests add to the
// menu harness: a translation table with the formats and allowed characters
// the pages read, and on request a real save system over a scratch per-user
// folder (profiles on disk) with the harness's user service, whose answers
// a test sets frame by frame. The harness's manager is rebuilt over it.

#include "support/FakeSaveServices.h"
#include "support/menus/MenuHarness.h"

#include "filesystem/localisation/Localization.h"
#include "menus/GameMenu.h"
#include "save/ProfileScripts.h"
#include "save/SaveSystem.h"
#include "save/UsersGeneric.h"
#include "ui/controls/UIDialogContainer.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

class CPageServices
{
    static constexpr char kServicePrefix[] = "service ";

public:
    // withSaves: a save system over <scratch>/local with the shipped
    // settings files; its profile object (q_World.qm_User.qm_Profile)
    // refuses to load data whose "name" is "broken".
    explicit CPageServices(bool withSaves)
        : root(std::filesystem::temp_directory_path() / ("corv-pages-" + std::to_string(getpid()) + "-" +
                                                         std::to_string(reinterpret_cast<uintptr_t>(this))))
    {
        for (const auto& [key, text] : std::vector<std::pair<const char*, const char16_t*>>{
                 {"UI_profile_allowed_chars", u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"},
                 {"UI_info_profile_exists", u"%s exists"},
                 {"UI_info_profile_create_error", u"cannot create %s"},
                 {"UI_info_profile_change_error", u"cannot use %s"},
                 {"UI_info_profile_delete_error", u"cannot delete %s"},
                 {"ach_points", u"%d points"},
                 {"ach_points_range", u"%d-%d points"},
                 {"ach_progress", u"%d of %d"},
                 {"UI_label_leaderboard_top", u"top %d"}})
            localization.SetString(String(key), UniString(text));
        // Keys the tests read back shown as themselves.
        for (const char* key :
             {"UI_label_steam_retriving_data", "UI_label_steam_error", "UI_label_service_singed_out",
              "UI_label_service_no_answer",
              "UI_label_board_restricted_by_age", "UI_label_board_restricted_other_user_age",
              "UI_label_leaderboard_empty", "UI_label_achiev_hidden", "ach_special", "ach_hunter", "ach_hunter_text",
              "ach_tier_2", "UI_label_ok", "UI_label_cancel"})
            localization.SetString(String(key), UniString(String(key)));
        if (withSaves)
        {
            std::filesystem::create_directories(root / "data");
            std::ofstream(root / "data" / "default.cfg") << "# shipped\n";
            std::ofstream(root / "data" / "binds.cfg") << "# shipped\n";
            files = std::make_unique<CFileSystem>(String(root.c_str()));
            console = std::make_unique<CFakeSaveConsole>(*files);
            SSaveServices services;
            services.console = console.get();
            services.input = &input;
            services.scripts = &scripts;
            services.users = &users;
            saves = std::make_unique<CSaveSystem>(*files, services);
            h.Run(R"(::q_World.qm_User.qm_Profile <- {
                Load = function(data) { return !("name" in data) || data.name != "broken"; },
                CreateProfile = function(name) {},
            };)");
            saves->Start(String("local"));
            h.UseSaveSystem(*saves);
        }
        h.events.SetClock([this] { return now; });
        h.Start();
    }
    ~CPageServices()
    {
        h.manager->Shutdown();
        h.forms->Clear();
        h.forms->DestroyDeferredItems();
        saves.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // One frame later by seconds on the bus's and the application's clocks.
    void Frame(float seconds = 0.06f)
    {
        now += seconds;
        h.application.engineTime = now;
        h.Frame();
    }
    // Opens the page by name and lets it build.
    template <class TPage> TPage* Open(const char* name)
    {
        h.manager->ShowMenu(String(name), 0);
        h.Settle();
        return dynamic_cast<TPage*>(h.manager->GetOpenPage());
    }
    // The top window's text when it is a question or message; "" otherwise.
    std::string TopText()
    {
        CUIDialogQuestion* question = h.TopQuestion();
        return question != nullptr ? CMenuHarness::Narrow(question->GetDisplayedText()) : std::string();
    }
    std::filesystem::path Profiles() const { return root / "local" / "profiles"; }
    // The user service's calls since the log was last taken, in order.
    std::vector<std::string> ServiceCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& line : h.log)
            if (line.rfind(kServicePrefix, 0) == 0)
                calls.push_back(line.substr(sizeof kServicePrefix - 1));
        return calls;
    }

    // The harness reads the translations; they are built first.
    CLocalization localization;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &localization};
    CTestUsers& users = h.userService;
    float now = 0.0f;
    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CFakeSaveConsole> console;
    CFakeSaveInput input;
    CProfileScripts scripts;
    std::unique_ptr<CSaveSystem> saves;
};
