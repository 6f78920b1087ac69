/*
 * Builds a menu manager over a scripted page stack and a set of fakes, then steps it frame by
 * frame for tests. Control runs in a circle: the manager drives the Squirrel stack, the stack
 * calls the QMenu natives, and these find the manager again through one global pointer. Script
 * notes and the fakes' calls meet in one shared log. Forms and manager can be rebuilt with other
 * services, which has to happen before the start because a rebuild drops the old object without
 * shutting it down.
 */
#include "support/menus/MenuHarness.h"

#include "input/InputBindings.h"
#include "menus/GameMenu.h"
#include "save/SaveSystem.h"
#include "script/ScriptObject.h"
#include "support/FakeSaveServices.h"
#include "ui/UIFormsInput.h"
#include "script/ScriptVM.h"
#include "ui/controls/UIDialogContainer.h"

#include <random>

namespace
{

// The natives are plain functions that carry no harness pointer, so they reach it here. It is set
// first in the constructor and cleared last in the destructor; a second live harness would take
// over the first one's calls.
CMenuHarness* g_harness = nullptr;

// Tick swaps in a new readies array before firing, so a ready queued by a callback waits for the
// next Tick instead of growing the array being walked. Fire updates playing or hidden before
// calling QMenu, so the manager sees the animation as finished. With pages [main, exit], Pop drops
// exit and returns before QMenu.Reset, leaving main untouched; with [main, options] it resets and
// starts main again.
const char* const kStackScript = R"(
::__answerAtOnce <- false;
::q_menuManager <- {
    pages = [],
    playing = false,
    hidden = true,
    readies = [],
    overlays = ["exit", "return_to_main", "restart_level", "resume_game", "credits_video", "play_video"],

    Ready = function(kind) {
        if (::__answerAtOnce) { Fire(kind); return; }
        foreach (k in readies) if (k == kind) return;
        readies.append(kind);
    },
    Fire = function(kind) {
        if (kind == "show") { playing = false; ::QMenu.ShowAnimReady(); return; }
        hidden = true;
        ::QMenu.HideAnimReady();
    },
    IsOverlay = function(name) { foreach (o in overlays) if (o == name) return true; return false; },

    Init = function() { ::__menuNote("Init"); },
    InitReady = function() { return true; },
    Push = function(name, arg) {
        ::__menuNote("Push " + name + " " + arg);
        playing = true;
        // The page joins the stack once QMenu.Start has taken it: a question
        // asked over an empty stack finds the stack empty.
        ::QMenu.Start(name, arg);
        pages.append({ name = name, arg = arg });
        return true;
    },
    Pop = function() {
        ::__menuNote("Pop");
        if (pages.len() == 0) return;
        local left = pages.pop();
        if (IsOverlay(left.name)) return;
        ::QMenu.Reset(false);
        if (pages.len() > 0) { local top = pages.top(); ::QMenu.Start(top.name, top.arg); }
    },
    Clear = function(...) {
        local line = "Clear";
        for (local i = 0; i < vargc; i++) line += " " + vargv[i];
        ::__menuNote(line);
        pages.clear();
        if (!hidden) ::QMenu.Reset(true);
    },
    Top = function() { return pages.len() > 0 ? pages.top().name : null; },
    Bottom = function() { return pages.len() > 0 ? pages[0].name : null; },
    Size = function() { return pages.len(); },
    IsAnimHidden = function() { return hidden; },
    IsPlaying = function() { return playing; },
    SetPlaying = function(on) { ::__menuNote("SetPlaying " + on); playing = on; },
    StartShowAnim = function(name, flag) { ::__menuNote("StartShowAnim " + name + " " + flag); hidden = false; Ready("show"); },
    StartHideAnim = function(flag) { ::__menuNote("StartHideAnim " + flag); Ready("hide"); },
    StartInitAnimation = function() { ::__menuNote("StartInitAnimation"); },
    ClearQueuedEvents = function() { ::__menuNote("ClearQueuedEvents"); },
    UpdateQueuedEvents = function() {},
    IsMenuSaveActive = function() { return false; },
    Tick = function() { local due = readies; readies = []; foreach (kind in due) Fire(kind); },
};

::q_World <- {
    area = null,
    qm_Area = null,
    GetArea = function() { return area; },
    qm_User = {
        dead = false,
        cutscene = false,
        allowAutoPause = true,
        survival = null,
        difficulty = 0,
        IsPlayerDead = function() { return dead; },
        UpdateProfile = function() { ::__menuNote("UpdateProfile"); },
        SaveSurvivalScore = function() { ::__menuNote("SaveSurvivalScore"); },
        IsCutscenePlaying = function() { return cutscene; },
        AllowAutoPause = function() { return allowAutoPause; },
        GetSurvivalController = function() { return survival; },
        GetPlaythroughDifficulty = function() { return difficulty; },
    },
};
)";

// Script arguments start at index 2, since index 1 holds the call's "this". An argument that is
// not a string gives an empty String.
String StringArg(HSQUIRRELVM vm, SQInteger index)
{
    const SQChar* text = nullptr;
    return SQ_SUCCEEDED(sq_getstring(vm, index, &text)) ? String(text) : String();
}

SQInteger IntArg(HSQUIRRELVM vm, SQInteger index)
{
    // Stays 0 when the argument is not a number, because the failed read writes nothing.
    SQInteger value = 0;
    sq_getinteger(vm, index, &value);
    return value;
}

SQInteger Note(HSQUIRRELVM vm)
{
    g_harness->log.push_back(StringArg(vm, 2).GetText());
    return 0;
}

SQInteger StartNative(HSQUIRRELVM vm)
{
    // Returning 1 hands the pushed bool to the script as the call's result. Push ignores it and
    // appends the page even when StartPage answers false.
    sq_pushbool(vm, g_harness->manager->StartPage(StringArg(vm, 2), int32_t(IntArg(vm, 3))));
    return 1;
}

SQInteger ShowAnimReady(HSQUIRRELVM vm)
{
    sq_pushbool(vm, g_harness->manager->OpenPendingMenu());
    return 1;
}

SQInteger HideAnimReady(HSQUIRRELVM vm)
{
    sq_pushbool(vm, g_harness->manager->OnHideAnimReady());
    return 1;
}

SQInteger Reset(HSQUIRRELVM vm)
{
    // Pop passes false and Clear passes true; an argument that is not a bool keeps the false set
    // here.
    SQBool instant = SQFalse;
    sq_getbool(vm, 2, &instant);
    g_harness->manager->CloseMenu(instant != SQFalse, true);
    return 0;
}

// QMenu.PlayVideo(name, ...): the manager's menu video with the sample
// scripts' other arguments (no text delay, no loop or hold, input blocked,
// the movie's sound).
SQInteger PlayVideo(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    sq_pushbool(vm, g_harness->manager->PlayVideo(String(name != nullptr ? name : ""), 0.0f, false, false, true,
                                                  false, -1, true, 0, 0.0f));
    return 1;
}

// Expects the target table on top of the stack. The name and the closure push it down to -3, and
// sq_newslot pops both, so the table is on top again for the next call.
void AddNative(HSQUIRRELVM vm, const char* name, SQFUNCTION function)
{
    sq_pushstring(vm, name, -1);
    sq_newclosure(vm, function, 0);
    sq_newslot(vm, -3, SQFalse);
}

} // namespace

CMenuHarness::CMenuHarness(EAnswer answer, CInputBindings* bindings, const CLocalization* texts,
                           const SUIDrawing& drawing)
{
    g_harness = this;
    std::random_device random;
    // The random suffix keeps test processes running side by side out of each other's files.
    m_folder = std::filesystem::temp_directory_path() / ("corv_menus_" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    m_files = std::make_unique<CFileSystem>(String(m_folder.string().c_str()));
    m_scripts = std::make_unique<CScriptSystem>(m_files.get());
    m_scripts->Start();

    HSQUIRRELVM vm = SqPlus::CurrentVM;
    sq_pushroottable(vm);
    AddNative(vm, "__menuNote", Note);
    // The root table, this key and the new table now lie on the stack, so AddNative fills the new
    // table. The sq_newslot at -3 then stores it in the root as "QMenu", and the final pop removes
    // the root, leaving the stack as it was found.
    sq_pushstring(vm, "QMenu", -1);
    sq_newtable(vm);
    AddNative(vm, "Start", StartNative);
    AddNative(vm, "ShowAnimReady", ShowAnimReady);
    AddNative(vm, "HideAnimReady", HideAnimReady);
    AddNative(vm, "Reset", Reset);
    AddNative(vm, "PlayVideo", PlayVideo);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    Run(kStackScript);
    // Must follow the stack script, which creates the __answerAtOnce slot: a plain "=" in Squirrel
    // fails on a slot that does not exist.
    SetAnswer(answer);

    // BuildForms reads the drawing and writes into the save input's bindings, so both must be in
    // place before it runs.
    m_drawing = drawing;
    m_saveInput = std::make_unique<CFakeSaveInput>();
    BuildForms(SUIServices());
    m_bindings = bindings;
    m_texts = texts;
    BuildManager(nullptr);
}

// The services point at members of this harness, and m_bindings and m_texts must be set before the
// call.
void CMenuHarness::BuildManager(CSaveSystem* saveSystem)
{
    SGameMenuServices services;
    services.events = &events;
    services.application = &application;
    services.input = &input;
    services.saves = &saves;
    services.users = &users;
    services.video = &video;
    services.loading = &loading;
    services.skinHost = &skinHost;
    services.loadHost = &loadHost;
    services.hud = &hud;
    services.state = &state;
    services.bindings = m_bindings;
    services.inLevel = &inLevel;
    services.extras = &extras;
    services.options = &optionsHost;
    services.userService = &userService;
    services.localization = m_texts;
    services.jobs = &jobs;
    services.saveSystem = saveSystem;
    manager = std::make_unique<CGameMenuManager>(services);
}

void CMenuHarness::BuildForms(const SUIServices& given)
{
    // The input adapter refers to the forms manager about to be replaced, so it goes first.
    m_formsInput.reset();
    SUIServices services = given;
    m_formsMenus.harness = this;
    if (services.menus == nullptr)
        services.menus = &m_formsMenus;
    forms = std::make_unique<CUIFormsManager>(services, m_drawing);
    // Repeated on each rebuild, since being current belongs to the forms object and not to the
    // harness.
    forms->MakeCurrent();
    forms->SetEnabled(true);
    m_formsInput = std::make_unique<CUIFormsInput>(*forms);
    SInputServices inputServices;
    inputServices.forms = m_formsInput.get();
    // The bindings hold a raw pointer to the adapter, so they need the new one after each rebuild.
    m_saveInput->bindings.SetServices(inputServices);
}

void CMenuHarness::UseAnimatix(IUIAnimatix& animatix)
{
    // The menus service stays null, so BuildForms fills in the harness's own; the drawing given to
    // the constructor is kept.
    SUIServices services;
    services.animatix = &animatix;
    BuildForms(services);
}

void CMenuHarness::UseSaveSystem(CSaveSystem& saveSystem)
{
    BuildManager(&saveSystem);
}

CMenuHarness::~CMenuHarness()
{
    // The loading thread may still call the scripts; a refresh job the
    // manager.
    jobs.StopThreads();
    manager->StopLoadingThread();
    // Shutdown runs while forms, scripts and fakes still exist. After that each object goes before
    // those it points to: the save system before its console and input, the script host before the
    // file system.
    manager->Shutdown();
    forms->Clear();
    forms->DestroyDeferredItems();
    manager.reset();
    forms.reset();
    m_saveSystem.reset();
    m_saveConsole.reset();
    m_saveInput.reset();
    m_scripts.reset();
    m_files.reset();
    std::error_code error;
    // The error_code form keeps a folder that cannot be deleted from throwing out of the
    // destructor.
    std::filesystem::remove_all(m_folder, error);
    g_harness = nullptr;
}

bool CMenuHarness::Run(const std::string& source)
{
    return m_scripts->RunString(source.c_str());
}

void CMenuHarness::SetAnswer(EAnswer answer)
{
    // Readies already queued are not fired by a switch to AtOnce; they still wait for a Tick.
    Run(std::string("::__answerAtOnce = ") + (answer == EAnswer::AtOnce ? "true;" : "false;"));
}

void CMenuHarness::Start()
{
    manager->Initialize(false);
    // Settling before the log is emptied keeps start-up notes out of the test's first log.
    Settle();
    log.clear();
}

void CMenuHarness::Frame()
{
    DrainInput();
    manager->Update();
    forms->Update();
    // Runs before the dispatch, so anything a completed press posts is already on the bus, and
    // before the deferred destruction, so closed items outlast the walk.
    UpdateUndrawnItems();
    events.Dispatch();
    forms->DestroyDeferredItems();
}

void CMenuHarness::Settle()
{
    // One frame may not do: if answering "hide" starts a page that queues "show", one ready is
    // left and a second frame runs. The limit ends a menu that keeps queueing.
    for (int32_t i = 0; i < 8; ++i)
    {
        Frame();
        if (PendingReadies() == 0 && forms->GetDeferredCount() == 0)
            break;
    }
    // The focus a page built posts for the dispatch after next.
    events.Dispatch();
    events.Dispatch();
}

MenuLog CMenuHarness::TakeLog()
{
    MenuLog out;
    // Swapping contents keeps the log object itself in place, which the fakes hold by reference.
    out.swap(log);
    return out;
}

std::vector<std::string> CMenuHarness::Stack()
{
    std::vector<std::string> pages;
    const CScriptObject list = CScriptObject::GetRootTable().GetValue("q_menuManager").GetValue("pages");
    for (int64_t i = 0; i < list.GetSize(); ++i)
    {
        const char* name = list.GetValue(CScriptKey(i)).GetString("name");
        pages.push_back(name != nullptr ? name : "");
    }
    return pages;
}

void CMenuHarness::SetStack(std::initializer_list<const char*> pages)
{
    // SetStack({"main"}) runs pages = [{ name = "main", arg = 0 },]; Squirrel accepts the trailing
    // comma. Names go in unescaped, so they must not contain quotes or backslashes.
    std::string source = "::q_menuManager.pages = [";
    for (const char* page : pages)
        source += std::string("{ name = \"") + page + "\", arg = 0 },";
    Run(source + "]; ::q_menuManager.playing = false;");
}

int32_t CMenuHarness::PendingReadies()
{
    return int32_t(CScriptObject::GetRootTable().GetValue("q_menuManager").GetValue("readies").GetSize());
}

void CMenuHarness::SetArea(bool present)
{
    // Both members change together, so GetArea() and a direct read of qm_Area agree.
    Run(present ? "::q_World.area = {}; ::q_World.qm_Area = {};" : "::q_World.area = null; ::q_World.qm_Area = null;");
}

void CMenuHarness::SetUser(const char* member, const char* expression)
{
    // The expression is Squirrel source: SetUser("dead", "true") makes IsPlayerDead() return true,
    // while a string value needs its own quotes. The member must already exist in qm_User.
    Run(std::string("::q_World.qm_User.") + member + " = " + expression + ";");
}

CUIDialogQuestion* CMenuHarness::TopQuestion()
{
    // An empty window stack gives a null pointer, which the cast passes on. The result does not
    // own the window, so use it only while the forms keep it.
    const Ptr<CUIWindow> top = forms->GetTopWindow();
    return dynamic_cast<CUIDialogQuestion*>(top.Get());
}

void CMenuHarness::Answer(int32_t button)
{
    // Without a question on top this silently does nothing, so a test that depends on the answer
    // should check TopQuestion first.
    if (CUIDialogQuestion* question = TopQuestion())
        question->Answer(button);
}

CGameMenu* CMenuHarness::OpenPage()
{
    return dynamic_cast<CGameMenu*>(manager->GetOpenPage());
}

std::string CMenuHarness::Narrow(const UniString& text)
{
    return String(text).GetText();
}
