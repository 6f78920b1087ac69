#include "menus/GameMenuManager.h"
#include "menus/pages/GameMenuAchievements.h"
#include "menus/MenuEvents.h"

#include "app/EventManager.h"
#include "console/CommandNames.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "menus/GameMenuPages.h"
#include "menus/pages/LevelCompletedPage.h"
#include "menus/GameStateQueries.h"
#include "menus/IMenuWindow.h"
#include "menus/MenuUtilities.h"
#include "menus/ProfileName.h"
#include "filesystem/localisation/Localization.h"
#include "script/ScriptCall.h"
#include "script/ScriptVM.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{

const String& ViewportResized()
{
    static const String name("eventViewportResized");
    return name;
}

// The manager whose skin follows ui_font_vertical_shift.
CGameMenuManager* g_fontShiftListener = nullptr;

void OnFontShiftChanged(String name, CVar* variable)
{
    if (g_fontShiftListener != nullptr)
        g_fontShiftListener->GetMenuSkin().OnVerticalShiftChanged();
}

// A page name the scripts answered (interned, so it compares by identity);
// empty for anything but a string.
String PageNameOf(const CScriptObject& value)
{
    return value.IsString() ? String(value.ToString()) : String();
}

} // namespace

CGameMenuManager::CGameMenuManager(const SGameMenuServices& services)
    : m_services(services.Resolved()), m_menuSkin(services.skinHost)
{
    if (m_services.events != nullptr)
        m_services.events->Subscribe(ViewportResized(), this);
    g_fontShiftListener = this;
    ui_font_vertical_shift.AddChangeCallback(OnFontShiftChanged);
}

CGameMenuManager::~CGameMenuManager()
{
    StopLoadingThread();
    if (g_fontShiftListener == this)
        g_fontShiftListener = nullptr;
    // Windows may still name the manager as their observer.
    if (m_openPage && m_openPage->GetObserver() == this)
        m_openPage->SetObserver(nullptr);
}

// ---- Life of the front end

void CGameMenuManager::Initialize(bool again)
{
    if (!again)
    {
        m_menuVideoId = m_services.video->CreateInstance(String("menu"), 1, 200);
        const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        m_menuSkin.Build(forms != nullptr ? forms->GetDefaultSkin() : Ptr<CUIWindowSkin>());
        m_menuSkin.OnViewportResized(m_services.application->GetViewportHeight());
        m_ready = true;
    }
    FetchScriptMenuManager();
    CallStack("Init");
    // Showing a page may queue nothing more (m_ready is set), but take the
    // list first: the calls re-enter the manager.
    const TDynArray<String> queued = m_queuedPages;
    m_queuedPages.Clear();
    for (uint32_t i = 0; i < queued.Count(); ++i)
        ShowMenu(queued[i], 0);
}

void CGameMenuManager::FetchScriptMenuManager()
{
    m_scriptMenuManager = CScriptObject::GetRootTable().GetValue("q_menuManager");
}

bool CGameMenuManager::InitReady()
{
    return CallStack("InitReady").ToBool();
}

void CGameMenuManager::StartInitAnimation()
{
    CallStack("StartInitAnimation");
}

void CGameMenuManager::Shutdown()
{
    // Nothing opens after this: a page waiting for a closing window's
    // animation would otherwise be built when the forms tear that window
    // down, outside any page stack, and never be released.
    m_pendingPage = String();
    m_pendingMessage = UniString();
    m_pendingNoticeKey = String();
    const Ptr<CUIWindow> page = m_openPage;
    m_openPage = nullptr;
    if (!page)
        return;
    if (page->GetObserver() == this)
        page->SetObserver(nullptr);
    page->SetFrameBlendTimes(page->GetFrameBlendIn(), 0.0f);
    page->SetAnimatedClose(false);
    page->SetWindowSounds(false);
    page->Detach();
}

void CGameMenuManager::RevertUnkeptChanges()
{
    if (IMenuWindow* page = GetOpenPage())
        page->RevertUnkeptChanges();
}

void CGameMenuManager::ReleaseHeldObjects()
{
    Shutdown();
    m_restartQuestion = nullptr;
    {
        CMutexLock lock(m_loadingLock);
        m_loadingScreen.reset();
    }
    // The skin holds the UI's atlas, whose textures go with the 2D
    // animation's caches right after this.
    m_menuSkin = CMenuSkin(m_services.skinHost);
}

void CGameMenuManager::ClearMenuStack(bool first, bool second)
{
    m_services.input->StopPadVibration();
    m_pagesState.levelCompletedReturn = 0;
    // The script takes the flags the other way round.
    CallStackFlags("Clear", second, first, 2);
}

void CGameMenuManager::ClearScriptMenus()
{
    CallStack("Clear");
}

bool CGameMenuManager::IsMenuSaveActive()
{
    return CallStack("IsMenuSaveActive").ToBool();
}

// ---- The script stack

namespace
{

// Calls function on the scripts' page stack with the arguments push adds;
// null when there is no stack or the call fails. The stack object is
// copied first: the call may replace the manager's handle.
template <class Push>
CScriptObject CallOnStack(const CScriptObject& stackObject, const char* function, Push&& push)
{
    CScriptObject result;
    if (stackObject.IsNull())
        return result;
    const CScriptObject stack = stackObject;
    CScriptCall call;
    push(CScriptCall::Begin(stack, call, function));
    call.GetResult(result);
    return result;
}

} // namespace

CScriptObject CGameMenuManager::CallStack(const char* function)
{
    return CallOnStack(m_scriptMenuManager, function, [](CScriptCall&) {});
}

CScriptObject CGameMenuManager::CallStackPage(const char* function, const String& page, int32_t argument)
{
    const String name = page;
    return CallOnStack(m_scriptMenuManager, function,
                       [&](CScriptCall& call) { call.PushString(name.GetText()).PushInt(argument); });
}

CScriptObject CGameMenuManager::CallStackPageFlag(const char* function, const String& page, bool flag)
{
    const String name = page;
    return CallOnStack(m_scriptMenuManager, function,
                       [&](CScriptCall& call) { call.PushString(name.GetText()).PushBool(flag); });
}

CScriptObject CGameMenuManager::CallStackFlags(const char* function, bool first, bool second, int32_t count)
{
    return CallOnStack(m_scriptMenuManager, function, [&](CScriptCall& call) {
        if (count > 0)
            call.PushBool(first);
        if (count > 1)
            call.PushBool(second);
    });
}

bool CGameMenuManager::HasCurrentArea()
{
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (world.IsNull())
        return false;
    CScriptObject area;
    CScriptCall call;
    CScriptCall::Begin(world, call, "GetArea");
    call.GetResult(area);
    return !area.IsNull();
}

CScriptObject CGameMenuManager::StackArray(const char* member) const
{
    if (m_scriptMenuManager.IsNull())
        return CScriptObject();
    CScriptObject array = m_scriptMenuManager.RawGetValue(member);
    return array.IsArray() ? array : CScriptObject();
}

String CGameMenuManager::GetTopMenu()
{
    // The raw reads are the VM's too: while another thread (a save's) is
    // inside, the answer is a refused call's, no page.
    CScriptThreadCheck inside;
    if (inside.IsRefused())
        return String();
    const CScriptObject pages = StackArray("qm_Stack");
    if (pages.IsNull())
        return PageNameOf(CallStack("Top"));
    const int64_t size = pages.GetSize();
    return size > 0 ? PageNameOf(pages.RawGetValue(CScriptKey(size - 1)).RawGetValue("Page")) : String();
}

String CGameMenuManager::GetBottomMenu()
{
    return PageNameOf(CallStack("Bottom"));
}

int32_t CGameMenuManager::GetMenuStackSize()
{
    CScriptThreadCheck inside;
    if (inside.IsRefused())
        return 0;
    const CScriptObject pages = StackArray("qm_Stack");
    return static_cast<int32_t>(pages.IsNull() ? CallStack("Size").ToInteger() : pages.GetSize());
}

// ---- The open page

IMenuWindow* CGameMenuManager::GetOpenPage() const
{
    return dynamic_cast<IMenuWindow*>(m_openPage.Get());
}

void CGameMenuManager::SetOpenPage(const String& name, const Ptr<CUIWindow>& window)
{
    m_openPageName = name;
    m_openPage = Ptr<IMenuWindow>::DynamicCastFrom(window);
}

bool CGameMenuManager::IsLevelCompletedFinal() const
{
    const Ptr<CGameMenuLevelCompleted> page = Ptr<CGameMenuLevelCompleted>::DynamicCastFrom(m_openPage);
    return page && IsGameMenuPage(m_openPageName, EGameMenuPage::LevelCompleted) &&
           page->GetParameter() == CGameMenuLevelCompleted::kIngameStats;
}

bool CGameMenuManager::IsPendingDestroy(const Ptr<CUIItem>& item)
{
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr && item && forms->IsDestroyDeferred(item);
}

// ---- Events and windows

bool CGameMenuManager::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (name == ViewportResized())
    {
        // Floating messages keep their layout but follow the ticker font's
        // size steps.
        const int32_t steps = m_menuSkin.OnViewportResized(m_services.application->GetViewportHeight());
        if (steps != 0)
            for (auto& entry : m_floatingMessages)
                entry.value.m_font = CMenuSkin::ResizeFont(entry.value.m_font, steps);
        return true;
    }
    if (name == menu_events::NoPadConnected())
    {
        OnNoPadConnected();
        return false;
    }
    return false;
}

// ---- Settings

int32_t CGameMenuManager::GetMenuDrawLevel() const
{
    const int32_t forced = d_draw_menu_level.GetInt();
    return forced != 0 ? forced : m_drawLevel;
}

bool CGameMenuManager::AnyKeyDown()
{
    return m_services.input->AnyKeyDown();
}

void CGameMenuManager::SetCurrentMenuWindowPosition(float xPixels, float yPixels)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (!m_openPage || forms == nullptr || m_openPage->GetPlayId() == -1)
        return;
    const float width = m_services.application->GetViewportWidth();
    const float height = m_services.application->GetViewportHeight();
    if (width <= 0.0f || height <= 0.0f)
        return;
    forms->GetAnimatix().SetPosition(m_openPage->GetPlayId(), Vec2(xPixels / width, yPixels / height));
}

void CGameMenuManager::SetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut)
{
    m_windowFadeIn = fadeIn;
    m_windowFadeOut = fadeOut;
}

void CGameMenuManager::SetGameStatus(const String& key)
{
    m_services.users->SetStatusText(Translate(key.GetText()));
}

bool CGameMenuManager::TakeSwallowNextKey()
{
    const bool was = m_swallowNextKey;
    m_swallowNextKey = false;
    return was;
}

// ---- Game-state texts and queries

UniString CGameMenuManager::Translate(const char* key) const
{
    return m_services.localization != nullptr ? m_services.localization->Translate(String(key))
                                              : String(key).Translate();
}

UniString CGameMenuManager::GetDifficultyText(int32_t difficulty) const
{
    return ::GetDifficultyText(m_services.localization, difficulty);
}

UniString CGameMenuManager::FilterProfileName(const UniString& name, bool forDisplay) const
{
    return ::FilterProfileName(name, forDisplay, m_menuSkin, m_services.localization);
}

UniString CGameMenuManager::ReplaceKeyPlaceholders(const UniString& text) const
{
    return m_keyPlaceholders.Replace(text, GetPadConnected(), {m_services.bindings, m_services.localization});
}

int32_t CGameMenuManager::QueryPlaythroughDifficulty()
{
    return ::QueryPlaythroughDifficulty();
}

bool CGameMenuManager::IsSurvivalGame()
{
    return ::IsSurvivalGame();
}

// ---- Level completed, benchmark, statistics

void CGameMenuManager::LevelCompleted(int32_t argument)
{
    ClearMenuStack(true, false);
    ClearMessages(false);
    ShowMenu(GetGameMenuPageName(EGameMenuPage::LevelCompleted), argument);
}

void CGameMenuManager::BenchmarkCompleted(float averageFps, float minFps, float maxFps)
{
    ClearMessages(true);
    m_benchmarkFps[0] = averageFps;
    m_benchmarkFps[1] = minFps;
    m_benchmarkFps[2] = maxFps;
    ShowMenu(GetGameMenuPageName(EGameMenuPage::LevelCompleted), -1);
}

void CGameMenuManager::ShowIngameStats()
{
    const String& levelCompleted = GetGameMenuPageName(EGameMenuPage::LevelCompleted);
    if (IsIngameStatsUp())
    {
        CloseIngameStats();
        return;
    }
    // Asked for while another page still hides: a second call before that
    // ends (the key let go at once) takes the request back, or the view
    // would open after the key that wanted it is up.
    if (m_requestedPage == levelCompleted && m_requestedArg == CGameMenuLevelCompleted::kIngameStats &&
        GetMenuStackSize() == 0)
    {
        m_requestedPage = String();
        return;
    }
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (!world.IsNull() && !world.GetValue("qm_Area").IsNull() && GetMenuStackSize() == 0)
        ShowMenu(levelCompleted, -2);
}

bool CGameMenuManager::IsIngameStatsUp()
{
    const String& levelCompleted = GetGameMenuPageName(EGameMenuPage::LevelCompleted);
    if (GetMenuStackSize() != 1 || GetTopMenu() != levelCompleted)
        return false;
    if (IsLevelCompletedFinal())
        return true;
    // Pushed, and built once its show animation ends.
    return !m_openPage && m_pendingPage == levelCompleted && m_pendingArg == CGameMenuLevelCompleted::kIngameStats;
}

void CGameMenuManager::CloseIngameStats()
{
    ClearMenuStack(false, false);
    // That clear leaves a shown page to its caller and forgets a page on its
    // way in only on the scripts' side: the view goes with its entry, or it
    // would stand over the running game with no page under it.
    m_pendingPage = String();
    if (IsLevelCompletedFinal())
        CloseMenu(false, false);
    // Closed by a press (its key's or Escape's) while the statistics key is
    // down: letting that key go must not bring the view back, or every
    // later press and release would come the wrong way round.
    m_services.input->DropPendingRelease(SystemCommandNames.Of(ESystemCommandName::ingame_stats));
}

// ---- Achievements page: the scripts' calls reach it while it is open; the
// cast handle keeps the page while a call that may close it runs.

void CGameMenuManager::SetCurrentAchievement(int32_t index, const CScriptObject& achievement, float value)
{
    if (const Ptr<CGameMenuAchievements> page = Ptr<CGameMenuAchievements>::DynamicCastFrom(m_openPage))
        page->SetCurrentAchievement(index, achievement, value);
}

void CGameMenuManager::ClearCurrentAchievement(float value)
{
    if (const Ptr<CGameMenuAchievements> page = Ptr<CGameMenuAchievements>::DynamicCastFrom(m_openPage))
        page->ClearCurrentAchievement(value);
}

float CGameMenuManager::GetAchievementsAnimSpeed()
{
    const Ptr<CGameMenuAchievements> page = Ptr<CGameMenuAchievements>::DynamicCastFrom(m_openPage);
    return page ? page->GetSpeed() : 1.0f;
}

// ---- Loading

