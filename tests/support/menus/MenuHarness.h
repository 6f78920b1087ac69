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
//
// Input reaches the pages as the program's does: key and character records
// pushed into the harness's input ring are drained at the start of the next
// Frame through a binding table (CInputBindings) into the forms manager,
// which is enabled and runs its frame pass in every Frame. Nothing is drawn
// unless a drawing is given (no drawing by default), so every item of a
// shown window gets the update of an undrawn item instead: a button pressed
// by a key completes its press there.
//
// Read-outs: the top dialog, items found by caption or by the page name
// their row leads to, the console lines run through the application, and
// the files below the harness's folder, where an optional real save system
// (StartSaveSystem) writes the active profile's settings files.

#include "support/menus/HudFakes.h"
#include "support/menus/ExtrasFakes.h"
#include "support/menus/LoadFakes.h"
#include "support/menus/MenuFakes.h"
#include "support/menus/OptionsFakes.h"

#include "app/EventManager.h"
#include "app/SystemEvent.h"
#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "console/IConsoleMenus.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuState.h"
#include "script/ScriptSystem.h"
#include "ui/UIFormsManager.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CFakeSaveConsole;
class CFakeSaveInput;
class CInputBindings;
class CSaveSystem;
class CLocalization;
class CUIDialogQuestion;
class CUIItem;
class CUIWindow;
class CVar;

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

    // bindings: the binding store the manager's pages edit (null: none).
    // texts: the manager's translation table (null: the installed
    // translator); it must outlive the harness. drawing: what the forms
    // manager measures and draws with (none by default; a test that needs
    // texts measured or the safe region gives the UI test kit's, which then
    // draws every shown window in each Frame).
    explicit CMenuHarness(EAnswer answer = EAnswer::OnTick, CInputBindings* bindings = nullptr,
                          const CLocalization* texts = nullptr, const SUIDrawing& drawing = SUIDrawing());
    ~CMenuHarness();
    CMenuHarness(const CMenuHarness&) = delete;
    CMenuHarness& operator=(const CMenuHarness&) = delete;

    // Runs Squirrel source in the root table; false on an error.
    bool Run(const std::string& source);
    void SetAnswer(EAnswer answer);

    // Rebuilds the manager over a real save system (the manager's
    // saveSystem service), before Start; the save system must outlive the
    // manager's shutdown.
    void UseSaveSystem(CSaveSystem& saveSystem);
    // Rebuilds the forms manager over an Animatix player, where the windows'
    // frames play, before Start; the player must outlive the harness.
    void UseAnimatix(IUIAnimatix& animatix);
    // Initialize(false), then the log is emptied.
    void Start();
    // One frame: the input ring drained, the manager's Update (the stack's
    // Tick), the forms manager's frame pass, the bus dispatched, the
    // deferred UI elements destroyed.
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

    // ---- Input: records into the ring, routed in the next Frame.
    // A key record (engine key code; virtualKey -1 marks a key the pad
    // makes up, as the pad input pushes them).
    void PushKey(int32_t code, bool down, int32_t virtualKey = 0);
    // A press and a release record.
    void PressKey(int32_t code, int32_t virtualKey = 0);
    void PushChar(char16_t character);
    // Records waiting for the next Frame.
    size_t QueuedInput() const { return m_ring.size(); }
    // The binding table the ring drains into (its key hook, its bindings).
    CInputBindings& Bindings();

    // ---- Read-outs
    // The top window when it is a dialog: its id, caption, text and button
    // captions (texts without the blanks at both ends); open false else.
    struct SDialogView
    {
        bool open = false;
        int32_t id = -1;
        std::string caption;
        std::string text;
        std::vector<std::string> buttons;
    };
    SDialogView TopDialog();
    // The first item, depth first in row order, of the window (null: the top
    // window) whose caption is the text: the caption of its container cell,
    // or its own value text (a button's caption, a label's text) without
    // the blanks at both ends. Null when none.
    CUIItem* FindByCaption(const std::string& caption, CUIWindow* window = nullptr);
    // The item of the open page's row that leads to the page name (a menu
    // page's text row, an options page's named item). Null when none.
    CUIItem* FindRowByPage(const std::string& page);
    // The console lines the pages ran through the application, in order.
    const std::vector<std::string>& LinesRun() const { return application.lines; }
    // The harness's folder (the file system's root), and the text of a file
    // below it ('/'-separated relative path); empty when it cannot be read.
    const std::filesystem::path& Folder() const { return m_folder; }
    std::string ReadFile(const std::string& path) const;
    bool FileExists(const std::string& path) const;
    // Starts a real save system over the folder with the profile "player"
    // active (folder "local/profiles/player"). The variables join its
    // registry before the start, so their values now are the snapshot the
    // settings files are written against; from now on the manager's
    // SaveConfig also writes them (logged "config save" as before).
    void StartSaveSystem(std::initializer_list<CVar*> variables);
    static constexpr const char* kProfileFolder = "local/profiles/player";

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
    CFakeHudHost hud;
    // The pages' run-wide state, fresh for each harness.
    CGameMenuState state;
    CFakeMenuInLevel inLevel{log};
    CFakeMenuExtras extras{log};
    CFakeOptionsHost optionsHost{log};
    CTestUsers userService{log};
    // No worker runs until a test starts one (or runs a job itself).
    CJobManager jobs;
    std::unique_ptr<CGameMenuManager> manager;

private:
    // The manager over the harness's services and the save system (null:
    // none).
    void BuildManager(CSaveSystem* saveSystem);
    void BuildForms(const SUIServices& services);
    void DrainInput();
    // The frame pass draws into no drawing, so no item is drawn: every item
    // of a shown window gets the update of an undrawn item (a button pressed
    // by a key completes its press there).
    void UpdateUndrawnItems();

    // What the forms draw into (empty: nothing is drawn).
    SUIDrawing m_drawing;
    CInputBindings* m_bindings = nullptr;
    const CLocalization* m_texts = nullptr;
    std::filesystem::path m_folder;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CScriptSystem> m_scripts;
    std::deque<SSystemEvent> m_ring;
    // The binding table (with its "bind" command) the ring drains into and
    // the save system writes "binds.cfg" from.
    std::unique_ptr<CFakeSaveInput> m_saveInput;
    std::unique_ptr<CFakeSaveConsole> m_saveConsole;
    std::unique_ptr<CSaveSystem> m_saveSystem;
    std::unique_ptr<class IUIForms> m_formsInput;
    // The forms' view of the menus: the manager's page count, so the arrow
    // keys move the focus on a page as in the game.
    struct SFormsMenus : IConsoleMenus
    {
        CMenuHarness* harness = nullptr;
        int32_t GetMenuStackSize() override
        {
            return harness->manager ? harness->manager->GetMenuStackSize() : 0;
        }
    } m_formsMenus;
};
