/*
 * Offers the gameplay settings and takes a difficulty change in a level through a question before
 * it reaches the world. A changed g_difficulty posts an event one frame ahead, the event opens the
 * dialog, and the answer keeps the variable or puts it back. Only Detach writes the world's
 * difficulty, so g_difficulty may run ahead of the world while the page is open. The handlers
 * therefore ask QueryWorldDifficulty for the value in force instead of trusting the variable.
 */
#include "menus/options/GameMenuOptionsGame.h"

#include "app/EventManager.h"
#include "console/CVar.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/SystemVars.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "menus/options/OptionsPageHost.h"
#include "ui/UIWindowSkin.h"
#include "menus/options/OptionsWorldQueries.h"
#include "ui/controls/UIDialogContainer.h"

#include <cstdint>

namespace
{
using B = CGameMenuOptionsBase;

// The world's difficulty from which the row is no longer offered.
constexpr int32_t kHighestOfferedDifficulty = 4;

// Which rows show, in display order.
enum class EShown
{
    Always,
    DifficultyOffered,
    Katana,
    WeaponsCaption,
};

// The variable is null for the caption row, which must therefore never reach AddVariableRow.
struct SGameOptionRow
{
    EShown shown;
    const char* captionKey;
    CVar* variable;
};

const SGameOptionRow kGameOptionRows[] = {
    {EShown::DifficultyOffered, "UI_option_game_diff", &g_difficulty},
    {EShown::Always, "UI_option_language", &s_language},
    {EShown::Always, "UI_option_enable_checkpoints", &g_enable_checkpoints},
    {EShown::Always, "UI_option_game_hints", &g_enable_hints},
    {EShown::WeaponsCaption, "UI_option_game_weapons", nullptr},
    {EShown::Katana, "UI_option_game_katana_mode", &g_katana_mouse_direction},
    {EShown::Always, "UI_option_game_weapon_inertia", &g_player_inertia_range},
    {EShown::Always, "UI_option_disable_sprint_effects", &g_disable_sprint_effects},
};

// Subscribing, posting and comparing share this one string, so the three cannot drift apart. It is
// built on first use.
const String& DifficultyChanged()
{
    static const String name("diff_changed");
    return name;
}

} // namespace

CGameMenuOptionsGame::CGameMenuOptionsGame(CGameMenuManager& manager)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_game"))
{
    m_inLevel = IsLevelLoaded();
    // The baseline for Detach, taken before any row can change the variable.
    m_difficultyAtOpening = g_difficulty.GetInt();
    // Outside a level the test stops at m_inLevel and the world is not asked. In a level,
    // difficulty 3 still offers the row and 4 does not.
    const bool difficultyOffered =
        m_inLevel && !manager.IsSurvivalGame() && QueryWorldDifficulty() < kHighestOfferedDifficulty;
    if (CEventManager* events = manager.GetServices().events)
        events->Subscribe(DifficultyChanged(), this);
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    for (const SGameOptionRow& row : kGameOptionRows)
    {
        switch (row.shown)
        {
        case EShown::DifficultyOffered:
            if (!difficultyOffered)
                continue;
            break;
        case EShown::Katana:
            if (!IsKatanaEnabled())
                continue;
            break;
        case EShown::WeaponsCaption:
            AddCaptionRow(manager.Translate(row.captionKey));
            continue;
        case EShown::Always:
            break;
        }
        AddVariableRow(row.variable, String(row.captionKey), false, B::APPLY_IMMEDIATE, 0, nullptr, -1, false);
        if (row.variable == &s_language && m_inLevel)
            SetVariableDisabled(&s_language, true);
    }
    Build();
    Show(true, true);
    Activate(true, true);
}

void CGameMenuOptionsGame::OnVariableChanged(CVar* variable)
{
    if (variable != &g_difficulty || !m_inLevel)
        return;
    const int32_t world = QueryWorldDifficulty();
    // Going back to the world's own value needs no question: with the world at 2, picking 2 ends
    // here.
    if (world == g_difficulty.GetInt() || GetManager().IsSurvivalGame())
        return;
    // The bus's parameter is pointer-sized: the difficulty travels in it.
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostAfterFrames(1, DifficultyChanged(), reinterpret_cast<void*>(intptr_t(world)));
}

bool CGameMenuOptionsGame::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenuOptionsBase::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name != DifficultyChanged())
        return false;
    CGameMenuManager& manager = GetManager();
    // Undoes the cast made in OnVariableChanged. The value is the world's difficulty at posting
    // time, one frame ago.
    const int32_t world = int32_t(reinterpret_cast<intptr_t>(parameter));
    // The question belongs to the game page that is open now, if any.
    CGameMenuOptionsGame* page = dynamic_cast<CGameMenuOptionsGame*>(manager.GetOpenPage());
    // The difficulty in force comes first and the chosen one second. The chosen one is read now,
    // so a later pick within the waiting frame is the one named.
    const UniString text = FormatChecked(manager.Translate("UI_question_change_diff"),
                                         {manager.GetDifficultyText(world),
                                          manager.GetDifficultyText(g_difficulty.GetInt())});
    Ptr<CUIDialogQuestion> question =
        ShowQuestionDialog(Ptr<CUIItem>(page), UniString(), text, manager.Translate("UI_label_ok"),
                           manager.Translate("UI_label_cancel"), page, manager.GetSkin(), Ptr<CUIItem>());
    if (question)
    {
        // The id lets OnDialogAnswer tell this question from the base's dialogs. The reference
        // goes to the open page, which need not be the object that received the event.
        question->dialogId = kQuestionDifficulty;
        if (page != nullptr)
            page->m_question = question;
    }
    return true;
}

void CGameMenuOptionsGame::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    if (dialogId != kQuestionDifficulty)
    {
        CGameMenuOptionsBase::OnDialogAnswer(dialogId, button);
        return;
    }
    // Dropped before anything else, so that Detach does not try to close a dialog that has been
    // answered.
    m_question = nullptr;
    if (!m_inLevel || button == 0)
        return;
    // With the world at 1 and 3 picked, Cancel sets the variable back to 1 and reloads the row.
    // Should this reach OnVariableChanged, both values are equal and no second question follows.
    g_difficulty.SetInt(QueryWorldDifficulty());
    ReloadVariable(&g_difficulty, false);
}

void CGameMenuOptionsGame::OnValueChanged(const Ptr<CUIControl>& control)
{
    // The argument is only a reference and its owner may go away during the call, so the control
    // gets a holder of its own beside the page.
    const Ptr<CUIControl> held = control;
    const Ptr<CGameMenuOptionsGame> self(this);
    CGameMenuOptionsBase::OnValueChanged(held);
}

void CGameMenuOptionsGame::Detach()
{
    // A second pass (the frame has played back) only closes the window.
    if (m_cleared)
        return CGameMenuOptionsBase::Detach();
    // Set before the work starts, so a Detach called from within it takes the short way above.
    m_cleared = true;
    const Ptr<CGameMenuOptionsGame> self(this);
    if (const Ptr<CUIDialogQuestion> question = m_question)
    {
        m_question = nullptr;
        // The observer goes first, so closing the dialog cannot call back into a page that is
        // being taken down.
        question->ClearDialogObserver();
        if (!question->IsDialogClosed())
            CUIItem::DestroyDeferred(Ptr<CUIItem>(question.Get()));
    }
    CGameMenuOptionsBase::Detach();
    CGameMenuManager& manager = GetManager();
    manager.GetServices().options->LoadOptions(false);
    // Opened at 1 and left at 3, the page sets the world to 3. After a Cancel that restored 1
    // nothing is written.
    if (g_difficulty.GetInt() != m_difficultyAtOpening)
        SetWorldDifficulty(g_difficulty.GetInt());
    if (CEventManager* events = manager.GetServices().events)
        events->UnsubscribeAll(this);
}
