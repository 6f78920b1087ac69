/*
 * Shows the statistics after a level, a survival game or a benchmark, or on demand during play,
 * and leads on from there. The constructor settles the variant first, then builds buttons and
 * rows; in-game statistics open at once with their values visible, while the other variants wait
 * for a "start" event. From then on the page is driven by delayed events it posts to itself: ticks
 * count the rows up in pairs, tracked by m_stepIndex and m_stepStart, "save" asks for a pending
 * initial save, and "readonly" enables the buttons. Presses arrive in OnValueChanged, which starts
 * what follows and then leaves.
 */
#include "menus/pages/LevelCompletedPage.h"

#include "app/EventManager.h"
#include "console/definitions/GameVars.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/InLevelServices.h"
#include "menus/LoadingServices.h"
#include "script/ScriptCall.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "world/AgentEvents.h"

#include <algorithm>

namespace
{
// The agent event that tells the level's script entity the page closed.
constexpr int32_t kStatisticsClosedEvent = 19;
// Seconds each pair of rows takes (a pair counts up in 0.75 s of it).
constexpr float kRowPairSeconds = 1.0f;
// The inverse of 0.75 s: 0.375 s into a pair gives a progress of 0.5, and 0.75 s gives 1.
constexpr float kCountSpeed = 1.3333334f;
// The delay before the next tick is posted, so a running count is refreshed at most about 50 times
// a second.
constexpr float kTickSeconds = 0.02f;
constexpr int32_t kDifficultyCount = 4;

const String& Start()
{
    static const String name("start");
    return name;
}
// OnStart posts this event and "readonly" as literals, so the spellings there and here must stay
// the same, or OnEvent drops the event silently.
const String& Save()
{
    static const String name("save");
    return name;
}
const String& ReadOnly()
{
    static const String name("readonly");
    return name;
}

// Accepts null, because each variant builds just some of the buttons and OnReadOnly passes them
// all.
void Enable(const Ptr<CUIItem>& item)
{
    if (item && item->IsDisabled())
        item->SetDisabled(false);
}

// The scripts' level continues after this entity: its template names a
// next level. An entity the scripts do not know keeps every button.
bool EntityEndsCampaign(int32_t parameter)
{
    // Values of zero or below are no entity ids, so they are answered without asking the scripts
    // and keep the return and restart buttons.
    if (parameter <= 0)
        return false;
    const CScriptObject entity = GetScriptAgentById(uint32_t(parameter));
    if (entity.IsNull())
        return false;
    const char* next = entity.GetValue("qm_Template").GetString("NextLevel");
    return next == nullptr || next[0] == 0;
}

} // namespace

// ---- Construction

CGameMenuLevelCompleted::CGameMenuLevelCompleted(CGameMenuManager& manager, int32_t parameter)
    : CGameMenu(manager, UniString(u" "), SEPARATOR_PICTURE_BEFORE_LAST), m_parameter(parameter)
{
    const SGameMenuServices& services = manager.GetServices();
    // The hand-on of a video-options visit is taken first, so the title and
    // the benchmark's input release follow the variant that is built; the
    // in-game statistics never take it (they are no way back from there).
    SMenuPagesState& state = manager.GetPagesState();
    if (state.levelCompletedReturn != 0 && m_parameter != kIngameStats)
    {
        m_parameter = state.levelCompletedReturn;
        // Cleared as it is taken, so the next statistics page shows the variant its own argument
        // asks for.
        state.levelCompletedReturn = 0;
    }
    if (m_parameter == kBenchmark)
    {
        services.loadHost->SetBlockEvents(false);
        manager.ClearBenchmark();
    }
    const char* title = m_parameter == kBenchmark     ? "UI_menu_benchmark_completed"
                        : m_parameter == kIngameStats ? "UI_menu_ingame_stats"
                                                      : "UI_menu_level_completed";
    SetStatusText(manager.Translate(title), 20);
    SetFrameBackground("hud\\menu_window_3x2_big");

    BuildGrids();
    const bool survival = manager.IsSurvivalGame();
    if (survival)
        services.saves->RequestProfileSave();
    BuildButtons(survival);

    const Ptr<CUIWindowSkin>& skin = manager.GetSkin();
    const String font = skin ? skin->fonts[0] : String();
    // Without a skin host the line height is 0 and the icons get no size; a line height of 20
    // gives icons of 35 by 35.
    const float fontLine = services.skinHost != nullptr ? services.skinHost->GetLineHeight(font) : 0.0f;
    m_iconWidth = 1.75f * fontLine;
    m_iconHeight = 1.75f * fontLine;

    if (m_parameter == kBenchmark)
        AddBenchmarkRows();
    else
        AddLevelRows(survival);

    AddControlItem(Ptr<CUIItem>(m_statisticsGrid.Get()), -1, true, UniString());
    AddControlItem(Ptr<CUIItem>(m_buttonRow.Get()), 2, false, UniString());

    // This variant posts no events, so nothing would count its rows up or open it later: the
    // values are made visible here and the page opens at once. A row may lack an icon but must
    // have a value label.
    if (m_parameter == kIngameStats)
    {
        for (CStatRow& row : m_rows)
        {
            if (row.m_icon)
                row.m_icon->SetVisible(true);
            row.m_valueLabel->SetVisible(true);
        }
        Open();
        return;
    }
    if (services.events != nullptr)
        services.events->PostAfterFrames(0, Start(), nullptr, this);
}

CGameMenuLevelCompleted::~CGameMenuLevelCompleted()
{
    m_rows.Clear();
}

Ptr<CUIControlButton> CGameMenuLevelCompleted::MakeButton(const char* key)
{
    Ptr<CUIControlButton> button(
        new CUIControlButton(UniString(u"  ") + GetManager().Translate(key) + UniString(u"  ")));
    // Makes presses arrive in OnValueChanged, which tells the buttons apart by comparing pointers.
    button->AddObserver(this);
    // The row has room for every whole caption: none is cut.
    button->minimumIsPreferred = true;
    return button;
}

void CGameMenuLevelCompleted::BuildButtons(bool survival)
{
    m_buttonRow = new CUIContainerOrder(false, 0.0f, 4096);
    m_buttonRow->SetSpacing(GetLineHeight(GetSkin()));
    // The row never scrolls: it asks the page for the room its buttons'
    // whole captions take rather than hiding them behind a bar.
    m_buttonRow->SetScrollingAllowed(false, false);
    // The in-game statistics keep an empty row, and all button members stay null.
    if (m_parameter == kIngameStats)
        return;
    if (!EntityEndsCampaign(m_parameter))
    {
        m_return = MakeButton("UI_label_return_to_main");
        m_restart = MakeButton(m_parameter == kBenchmark ? "UI_label_restart_benchmark" : "UI_label_restart_level");
    }
    if (m_parameter == kBenchmark)
    {
        m_video = MakeButton("UI_menu_label_options_video");
        m_buttonRow->Append(Ptr<CUIItem>(m_restart.Get()), UniString(), -1, true);
        m_buttonRow->Append(Ptr<CUIItem>(m_video.Get()), UniString(), -1, true);
        m_buttonRow->Append(Ptr<CUIItem>(m_return.Get()), UniString(), -1, true);
        return;
    }
    // Outside the benchmark the buttons start disabled and are released by OnReadOnly, 2.5 s after
    // the page opens.
    if (m_return)
        m_return->SetDisabled(true);
    if (m_restart)
    {
        m_restart->SetDisabled(true);
        m_buttonRow->Append(Ptr<CUIItem>(m_restart.Get()), UniString(), -1, true);
    }
    if (survival)
    {
        TUIValueLabels options;
        for (int32_t d = 0; d < kDifficultyCount; ++d)
            options.PushBack(TPair<UniString, UniString>(FormatChecked(u"%i", {d}), GetManager().GetDifficultyText(d)));
        // Hero mode's difficulty lies past the four entries: the nearest
        // entry is selected.
        const int32_t selected = std::clamp(g_difficulty.GetInt(), 0, kDifficultyCount - 1);
        // The clamp keeps the index inside the list: a difficulty of 4 gives entry 3, the last
        // one.
        m_difficulty = new CUIControlComboBox(options, options[uint32_t(selected)].first);
        m_difficulty->SetDisabled(true);
        m_difficulty->AddObserver(this);
        m_buttonRow->Append(Ptr<CUIItem>(m_difficulty.Get()), UniString(), 1, true);
        SetStatusText(GetManager().Translate("UI_menu_survival_death"), 20);
        if (m_return)
            m_buttonRow->Append(Ptr<CUIItem>(m_return.Get()), UniString(), -1, true);
        return;
    }
    m_continue = MakeButton("UI_label_continue");
    m_continue->minWidth = 9;
    m_continue->SetDisabled(true);
    if (m_return)
        m_buttonRow->Append(Ptr<CUIItem>(m_return.Get()), UniString(), -1, true);
    m_buttonRow->Append(Ptr<CUIItem>(m_continue.Get()), UniString(), -1, true);
}

// ---- Events

float CGameMenuLevelCompleted::Clock() const
{
    return GetManager().GetServices().application->GetRealTime();
}

void CGameMenuLevelCompleted::Post(float seconds, const char* name)
{
    // Without an event manager the request is dropped.
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostDelayed(seconds, String(name), nullptr, this);
}

bool CGameMenuLevelCompleted::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // The base class sees each event first; what it leaves is told apart by name, the empty name
    // being the counting tick.
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name == Start())
        OnStart();
    else if (name == Save())
        OnSave();
    else if (name == ReadOnly())
        OnReadOnly();
    else if (name.IsEmpty())
        OnTick();
    return true;
}

void CGameMenuLevelCompleted::OnStart()
{
    const SGameMenuServices& services = GetManager().GetServices();
    // While the message area is busy the page stays unopened and posts "start" again, so the test
    // repeats until the area is free.
    if (services.inLevel->IsMessageAreaBusy(2.0f, 2))
    {
        if (services.events != nullptr)
            services.events->PostAfterFrames(0, Start(), nullptr, this);
        return;
    }
    Open();
    m_stepIndex = 0;
    // The start lies one second ahead, when the first tick is due, so the count begins near 0.
    // Opened at 10.0, the first pair starts at 11.0, is at 0.5 at 11.375, at 1 at 11.75, and gives
    // way to the next pair after 12.0.
    m_stepStart = Clock() + kRowPairSeconds;
    Post(kRowPairSeconds, "");
    // The save comes at 1.5 s, before "readonly" at 2.5 s, so it is asked for while the level's
    // buttons are still disabled.
    if (!GetManager().IsSurvivalGame() && services.inLevel->HasPendingInitialSave())
        Post(1.5f, "save");
    Post(2.5f, "readonly");
}

void CGameMenuLevelCompleted::OnSave()
{
    // The save is asked for first and the game stopped only once it was
    // accepted: a refused request (a load or another save running) would
    // otherwise leave the game stopped with no save to lift the stop, and
    // the request stays pending for the next chance.
    const SGameMenuServices& services = GetManager().GetServices();
    if (services.inLevel->RequestPendingInitialSave())
        services.loadHost->SetFullStop(true);
}

void CGameMenuLevelCompleted::OnReadOnly()
{
    Enable(Ptr<CUIItem>(m_continue.Get()));
    Enable(Ptr<CUIItem>(m_restart.Get()));
    Enable(Ptr<CUIItem>(m_return.Get()));
    Enable(Ptr<CUIItem>(m_video.Get()));
    Enable(Ptr<CUIItem>(m_difficulty.Get()));
    // Focus goes to the first button that exists in the order continue, restart, return; a
    // benchmark has no continue button and so starts on restart.
    if (m_continue)
        m_continue->GrabFocus();
    else if (m_restart)
        m_restart->GrabFocus();
    else if (m_return)
        m_return->GrabFocus();
}

void CGameMenuLevelCompleted::OnTick()
{
    const int32_t count = int32_t(m_rows.Count());
    // Also ends a tick still under way after the continue button has finished all rows.
    if (m_stepIndex >= count)
        return;
    const float now = Clock();
    // The pair counts up in 0.75 s, then holds until its second is over.
    const bool stepDone = now > m_stepStart + kRowPairSeconds;
    const float progress = stepDone ? 1.0f : (now - m_stepStart) * kCountSpeed;
    // The bound covers an odd number of rows: with five, the last step updates row 4 alone, and
    // m_stepIndex then becomes 6, which still counts as finished.
    for (int32_t i = m_stepIndex; i < std::min(m_stepIndex + 2, count); ++i)
        m_rows[uint32_t(i)].Update(progress, true);
    if (stepDone)
    {
        m_stepIndex += 2;
        m_stepStart = now;
    }
    // Ticks are posted one at a time, so the chain ends by itself once the last pair is done.
    if (m_stepIndex < count)
        Post(kTickSeconds, "");
}

// ---- Buttons

void CGameMenuLevelCompleted::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    CUIItem* item = control.Get();
    // A change of difficulty does nothing yet; the chosen value is read when restart is pressed.
    if (item == nullptr || item == m_difficulty.Get())
        return;
    CGameMenuManager& manager = GetManager();
    if (item == m_continue.Get())
    {
        const int32_t count = int32_t(m_rows.Count());
        // A press during the count shows the final values of the remaining rows and stays on the
        // page; the next press goes on. Rows before m_stepIndex already have theirs.
        if (m_stepIndex < count)
        {
            for (int32_t i = std::max(m_stepIndex, 0); i < count; ++i)
                m_rows[uint32_t(i)].Update(1.0f, true);
            m_stepIndex = count;
            return;
        }
        // The page is disabled before the scripts are told, and left only after their call has
        // returned. Here m_parameter serves as the id of the agent that gets the event.
        SetDisabled(true);
        CScriptCall call;
        BeginAgentEventById(call, uint32_t(m_parameter), kStatisticsClosedEvent).PushString("OnLevelStatisticsClosed");
        call.Call();
        Leave();
        return;
    }
    if (item == m_return.Get())
    {
        manager.ShowMenu(String("return_to_main"), 1);
        Leave();
        return;
    }
    if (item == m_restart.Get())
    {
        // The constructor cleared the benchmark mark, so it has to be set again for the restart to
        // run as a benchmark.
        if (m_parameter == kBenchmark)
            manager.SetBenchmark();
        if (m_difficulty)
        {
            // The difficulty is kept both in the script world and in the console variable; both
            // are set before the loading screen is shown, so they agree when the level restarts.
            const int32_t value = m_difficulty->GetValueInt();
            const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
            CScriptCall call;
            CScriptCall::Begin(world, call, "SetDifficulty").PushInt(value);
            call.Call();
            g_difficulty.SetInt(value);
        }
        manager.ShowLoadingScreen();
        manager.ClearMenuStack(true, true);
        Leave();
        return;
    }
    if (item == m_video.Get())
    {
        // Remembers the variant for the next page built, whose constructor takes it in place of
        // its own argument unless it shows in-game statistics.
        manager.GetPagesState().levelCompletedReturn = m_parameter;
        manager.ShowMenu(String("options/video"), 0);
        Leave();
    }
}

Ptr<CUIWindow> BuildLevelCompletedPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuLevelCompleted(manager, argument));
}
