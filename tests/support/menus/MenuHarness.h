#pragma once

// The menu harness: a game menu manager as the program runs it, over
// - a started script host whose root table holds the recording page stack
//   "q_menuManager" (a real script: Push calls QMenu.Start, then appends; Pop
//   removes the top and, unless the page left was one that opens over the
//   page below, hides the shown page (QMenu.Reset(false)) and starts the new
//   top; StartShowAnim and StartHideAnim answer QMenu.ShowAnimReady and
//   QMenu.HideAnimReady at once or from the next Tick, once each; the
//   playing flag drops when the show animation ends), a world
//   object "q_World" with its user object, and a "QMenu" table of natives
//   that reach the manager as the script API's QMenu does;
// - an event bus, a forms manager without drawing (made current), and the
//   recording fakes of MenuFakes.h.
// Everything the stack, the world's user object and the fakes are asked to
// do goes into one log in call order ("Push exit 0", "StartShowAnim main
// false", "Pop", "Clear false true", "SetPlaying false", "UpdateProfile",
// "pause 1", "profile save" ...); queries (Top, Size, IsAnimHidden ...)
// and Tick are not logged. One harness at a time (one script host).

#include "support/menus/LoadFakes.h"
#include "support/menus/MenuFakes.h"

#include "app/EventManager.h"
#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "menus/GameMenuManager.h"
#include "script/ScriptSystem.h"
#include "ui/UIFormsManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CLocalization;
class CUIDialogQuestion;

class CMenuHarness
{
public:
    enum class EAnswer
    {
        // The animations' ready calls come from inside StartShowAnim and
        // StartHideAnim.
        AtOnce,
        // They come from the stack's next Tick (the manager's Update).
        OnTick,
    };

    // texts: the manager's translation table (null: the installed
    // translator); it must outlive the harness.
    explicit CMenuHarness(EAnswer answer = EAnswer::OnTick, const CLocalization* texts = nullptr);
    ~CMenuHarness();
    CMenuHarness(const CMenuHarness&) = delete;
    CMenuHarness& operator=(const CMenuHarness&) = delete;

    // Runs Squirrel source in the root table; false on an error.
    bool Run(const std::string& source);
    void SetAnswer(EAnswer answer);

    // Initialize(false), then the log is emptied.
    void Start();
    // One frame: the manager's Update (the stack's Tick), the bus
    // dispatched, the deferred UI elements destroyed.
    void Frame();
    // Frames until nothing is left to answer (at most 8).
    void Settle();

    // The log so far, and emptied.
    MenuLog TakeLog();
    // The stack's pages, bottom first.
    std::vector<std::string> Stack();
    // Replaces the stack without any call (a state to start from; no
    // animation playing).
    void SetStack(std::initializer_list<const char*> pages);
    // The animation readies still waiting for a Tick.
    int32_t PendingReadies();

    // The world: a current area or none, a dead player, a cutscene, the
    // user's AllowAutoPause answer, a survival game.
    void SetArea(bool present);
    void SetUser(const char* member, const char* expression);

    // The top window when it is a question dialog; null otherwise.
    CUIDialogQuestion* TopQuestion();
    // Presses the top question's button.
    void Answer(int32_t button);
    // The open page as a menu page (null when none or not one).
    class CGameMenu* OpenPage();
    static std::string Narrow(const UniString& text);
    // The harness's folder (the file system's root) and its file system.
    const std::filesystem::path& GetFolder() const { return m_folder; }
    CFileSystem& GetFiles() { return *m_files; }

    MenuLog log;
    CEventManager events;
    std::unique_ptr<CUIFormsManager> forms;
    CFakeMenuApplication application{log};
    CFakeMenuInput input{log};
    CFakeMenuSaves saves{log};
    CFakeMenuUsers users{log};
    CFakeMenuVideo video;
    CFakeMenuLoading loading{log};
    CFakeMenuSkinHost skinHost;
    CFakeLoadHost loadHost;
    CTestUsers userService{log};
    // No worker runs until a test starts one (or runs a job itself).
    CJobManager jobs;
    std::unique_ptr<CGameMenuManager> manager;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CScriptSystem> m_scripts;
};
