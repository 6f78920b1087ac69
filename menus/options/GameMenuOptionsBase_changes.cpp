// The options page's changes: control edits, Apply with the keep-changes
// countdown, Revert, the buttons and the saving of the configuration.

#include "menus/options/GameMenuOptionsBase.h"

#include "console/CVar.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIDialogContainer.h"

#include <algorithm>
#include <cmath>

namespace
{

// A slow frame counts at most this much towards the countdown.
constexpr float kCountdownFrameCap = 0.1f;

// Touches the button only when its state differs: IsDisabled() equal to enabled means the two
// disagree. Null is accepted, because a page may have been set up without a Default button.
void SetEnabled(CUIControlButton* button, bool enabled)
{
    if (button != nullptr && button->IsDisabled() == enabled)
        button->SetDisabled(!enabled);
}

} // namespace

// Works in memory only. Callers that want the configuration written must follow it with
// SaveConfig, as StoreAndSave does.
void CGameMenuOptionsBase::StoreValues()
{
    for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
        it->value.storedValue = it->value.appliedValue;
}

// With no saves service the stored values still advance, so the page treats the changes as kept
// although no configuration is written.
void CGameMenuOptionsBase::StoreAndSave()
{
    StoreValues();
    if (IGameMenuSaves* saves = m_manager.GetServices().saves)
        saves->SaveConfig();
}

// Compares the sender with the page's own controls first and looks it up among the bound controls
// last. Whichever branch ran, the button states are worked out again at the end.
void CGameMenuOptionsBase::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* item = control.Get();
    if (item == nullptr)
        return;
    if (m_presetCombo && item == m_presetCombo.Get())
        ChoosePreset();
    else if (m_defaultButton && item == m_defaultButton.Get())
        HandleButton(1);
    else if (m_cancelButton && item == m_cancelButton.Get())
        HandleButton(0);
    else if (m_applyButton && item == m_applyButton.Get())
    {
        // False means Apply left a dialog open. The flag hands the saving over to OnDialogAnswer,
        // which does it once the player accepts.
        if (Apply())
            StoreAndSave();
        else
            m_saveAfterQuestion = true;
    }
    else if (m_okButton && item == m_okButton.Get())
        HandleButton(2);
    else if (const auto* bound = m_controlVariables.Find(control))
    {
        CVar* variable = bound->value;
        CVarInfo* info = FindInfo(variable);
        if (info != nullptr)
        {
            const String value = variable->ReadControl(item);
            if (info->mode == APPLY_IMMEDIATE)
            {
                variable->SetString(value);
                // Read back from the variable rather than copied from the control, so the applied
                // value is the text the variable itself reports.
                info->appliedValue = variable->GetString();
                OnVariableChanged(variable);
            }
            else
                OnDeferredValueChanged(variable, value);
        }
    }
    UpdateButtons();
}

// Compares three texts per variable: control, applied and stored. With stored "1", applied "1" and
// control "2", both OK and Apply are enabled. Once applied is "2" as well, only OK stays enabled,
// since the value is in effect but not yet stored. Moving the control back to "1" then enables
// Apply again.
void CGameMenuOptionsBase::UpdateButtons()
{
    bool changed = false;
    bool pending = false;
    bool allDefault = true;
    for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
    {
        CVar* variable = it->key;
        const CVarInfo& info = it->value;
        if (!info.control)
            continue;
        const String text = variable->ReadControl(info.control.Get());
        if (!variable->IsDefaultValue(text))
            allDefault = false;
        const bool controlStored = variable->ValuesEqual(text, info.storedValue);
        const bool appliedStored = variable->ValuesEqual(info.appliedValue, info.storedValue);
        if (controlStored && appliedStored)
            continue;
        changed = true;
        if (!variable->ValuesEqual(text, info.appliedValue))
            pending = true;
    }
    // A page's own changes enable OK but not Apply, which depends on the bound controls alone.
    m_hasChanges = changed || HasOwnChanges();
    SetEnabled(m_applyButton.Get(), pending);
    SetEnabled(m_okButton.Get(), m_hasChanges);
    SetEnabled(m_defaultButton.Get(), !(allDefault && AreOwnSettingsDefault()));
}

// Pushes each control's text into its variable where it differs from the applied value. The
// variables are already set when it returns false, so false means "a dialog is open", not "nothing
// happened". Callers must then leave storing and closing to OnDialogAnswer.
bool CGameMenuOptionsBase::Apply()
{
    bool needsQuestion = false;
    bool fullRestart = false;
    bool restart = false;
    for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
    {
        CVar* variable = it->key;
        CVarInfo& info = it->value;
        if (!info.control)
            continue;
        const String text = variable->ReadControl(info.control.Get());
        if (variable->ValuesEqual(text, info.appliedValue))
            continue;
        variable->SetString(text);
        info.appliedValue = variable->GetString();
        // The modes are only collected here, so the device restarts at most once, after every
        // variable has its new value. One full-restart variable makes that restart a full one.
        switch (info.mode)
        {
        case APPLY_RESTART:
            needsQuestion = true;
            break;
        case APPLY_RESTART_FULL:
            needsQuestion = true;
            fullRestart = true;
            break;
        case APPLY_NEEDS_GAME_RESTART:
            restart = true;
            break;
        default:
            break;
        }
    }
    // Remembered for later because the keep-changes question goes first. If a device variable and
    // a game-restart variable change together, the restart message opens only after the first
    // question is answered with OK.
    m_restartRequired = restart;
    if (needsQuestion)
    {
        // A negative countdown means "not started"; RunCountdown turns it into 0 on its first
        // pass.
        m_countdown = -1.0f;
        if (ApplyDeviceChanges(fullRestart))
            m_keepQuestion =
                OpenDialog(kQuestionKeepChanges, "UI_question_keep_changes", "UI_label_ok", "UI_label_undo");
        else
            OpenDialog(kQuestionApplyFailed, "UI_info_changes_error", "UI_label_ok", nullptr);
        return false;
    }
    if (restart)
    {
        OpenDialog(kQuestionRestartRequired, "UI_info_changes_requires_restart", "UI_label_ok", nullptr);
        return false;
    }
    SyncPresetSelection();
    return true;
}

bool CGameMenuOptionsBase::Revert()
{
    m_reverting = true;
    bool needsDevice = false;
    bool fullRestart = false;
    for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
    {
        CVar* variable = it->key;
        CVarInfo& info = it->value;
        if (!info.control)
            continue;
        switch (info.mode)
        {
        case APPLY_IMMEDIATE:
            // Applied against stored is enough here, because an immediate variable has already
            // followed its control.
            if (!variable->ValuesEqual(info.appliedValue, info.storedValue))
            {
                info.appliedValue = info.storedValue;
                variable->SetString(info.storedValue);
                variable->WriteControl(info.control.Get());
            }
            break;
        case APPLY_RESTART:
        case APPLY_RESTART_FULL:
            if (variable->ValuesEqual(variable->ReadControl(info.control.Get()), info.storedValue))
            {
                variable->WriteControl(info.control.Get());
                break;
            }
            // Equal texts mean the edit never left the control, so no device restart is needed.
            // With stored "1" and control "2", an applied "1" only resets the control, while an
            // applied "2" also restarts the device.
            if (!variable->ValuesEqual(info.appliedValue, info.storedValue))
            {
                info.appliedValue = info.storedValue;
                needsDevice = true;
                if (info.mode == APPLY_RESTART_FULL)
                    fullRestart = true;
            }
            variable->SetString(info.storedValue);
            // WriteControl is given no text, so the variable must hold the stored value before
            // this call.
            variable->WriteControl(info.control.Get());
            break;
        default:
            // Values that wait for confirmation or a game restart stay.
            break;
        }
    }
    m_reverting = false;
    if (!needsDevice || ApplyDeviceChanges(fullRestart))
    {
        SyncPresetSelection();
        return true;
    }
    OpenDialog(kQuestionRevertFailed, "UI_info_restore_changes_error", "UI_label_ok", nullptr);
    SyncPresetSelection();
    return false;
}

void CGameMenuOptionsBase::HandleButton(int32_t action)
{
    switch (action)
    {
    case 0:
        // A failed revert has opened a message; the page closes when that message is answered.
        if (Revert())
            ClosePage();
        else
            m_closeAfterQuestion = true;
        break;
    case 1:
        for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
        {
            CVar* variable = it->key;
            const Ptr<CUIControl> control = it->value.control;
            if (!control || IsExcludedFromDefaults(variable))
                continue;
            // Only the control receives the default text here; the variable is not set by this
            // loop.
            if (!variable->IsDefaultValue(variable->ReadControl(control.Get())))
                control->SetValueFromText(UniString(variable->GetDefault()));
        }
        ResetOwnToDefaults();
        // Goes through the same path as a press of Apply, including the save or the deferred save.
        if (m_applyButton && !m_applyButton->IsDisabled())
            OnValueChanged(Ptr<CUIControl>(m_applyButton.Get()));
        break;
    case 2:
        if (Apply())
        {
            // Storing comes before closing. ClosePage destroys the page deferred, so its members
            // can still be used for the save that follows.
            StoreValues();
            ClosePage();
            if (IGameMenuSaves* saves = m_manager.GetServices().saves)
                saves->SaveConfig();
        }
        else
        {
            m_closeAfterQuestion = true;
            m_saveAfterQuestion = true;
        }
        break;
    default:
        break;
    }
}

// Finishes what Apply, Revert or HandleButton had to leave open, guided by m_closeAfterQuestion
// and m_saveAfterQuestion.
void CGameMenuOptionsBase::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    switch (dialogId)
    {
    case kQuestionApplyFailed:
        // If this revert fails too, it opens its own message, and that answer closes the page
        // instead.
        if (Revert() && m_closeAfterQuestion)
            ClosePage();
        break;
    case kQuestionKeepChanges:
    {
        m_countdown = -1.0f;
        bool closed = false;
        if (button == 1)
        {
            // Undo cancels the pending close and save, so a player who pressed OK stays on the
            // page with the old values. The countdown's end arrives here as well.
            m_closeAfterQuestion = false;
            m_saveAfterQuestion = false;
            Revert();
        }
        else if (button == 0)
        {
            // The device change may have altered a variable, so the applied values are read again
            // before they can be stored.
            for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
                it->value.appliedValue = it->key->GetString();
            // Saving and closing then wait for the restart message, whose case below checks the
            // same two flags.
            if (m_restartRequired)
                OpenDialog(kQuestionRestartRequired, "UI_info_changes_requires_restart", "UI_label_ok", nullptr);
            else
            {
                if (m_saveAfterQuestion)
                    StoreAndSave();
                UpdateButtons();
                if (m_closeAfterQuestion)
                {
                    ClosePage();
                    closed = true;
                }
                else
                    SyncPresetSelection();
            }
        }
        if (!closed)
            m_keepQuestion = nullptr;
        break;
    }
    case kQuestionRevertFailed:
        if (m_closeAfterQuestion)
            ClosePage();
        break;
    case kQuestionRestartRequired:
        if (m_saveAfterQuestion)
            StoreAndSave();
        UpdateButtons();
        if (m_closeAfterQuestion)
            ClosePage();
        else
            SyncPresetSelection();
        break;
    default:
        break;
    }
}

void CGameMenuOptionsBase::RunCountdown()
{
    if (!m_keepQuestion)
        return;
    // The frame that restarted the device is not counted.
    if (m_countdown < 0.0f)
    {
        m_countdown = 0.0f;
        return;
    }
    IGameMenuApplication* application = m_manager.GetServices().application;
    const float delta = application != nullptr ? application->GetRealDelta() : 0.0f;
    // A two-second stall adds only 0.1, and a negative delta adds nothing, so at least 200 counted
    // frames pass before the revert.
    m_countdown += std::clamp(delta, 0.0f, kCountdownFrameCap);
    if (m_countdown > kKeepChangesSeconds)
    {
        // The local pointer keeps the dialog alive while its answer makes OnDialogAnswer clear
        // m_keepQuestion. The return keeps SetText below from using the cleared pointer.
        const Ptr<CUIDialogQuestion> question = m_keepQuestion;
        question->Answer(1);
        return;
    }
    // Rounded up, so 0.05 seconds elapsed shows 20 and 19.95 shows 1.
    const int32_t left = int32_t(std::ceil(kKeepChangesSeconds - m_countdown));
    m_keepQuestion->SetText(FormatChecked(m_manager.Translate("UI_question_keep_changes_time"), {left}));
}

// The OK button's state, last set by UpdateButtons, stands for "something changed". Nothing is
// stored or saved here when Apply opens a dialog.
void CGameMenuOptionsBase::CommitChanges()
{
    if (!m_okButton || m_okButton->IsDisabled())
        return;
    if (Apply())
        StoreAndSave();
}

void CGameMenuOptionsBase::DiscardChanges()
{
    Revert();
}

void CGameMenuOptionsBase::ApplyOnClose(bool apply)
{
    if (apply)
        CommitChanges();
    else
        DiscardChanges();
}

// Holds its own pointer for the same reason as RunCountdown, and does nothing when no question is
// open.
void CGameMenuOptionsBase::RevertUnkeptChanges()
{
    if (const Ptr<CUIDialogQuestion> question = m_keepQuestion)
        question->Answer(1);
}

// Takes the variables as the truth: stored, applied and control all follow them, so edits not yet
// applied are dropped.
void CGameMenuOptionsBase::ReloadValues()
{
    for (TMap<CVar*, CVarInfo>::Iterator it(m_variables); !it.AtEnd(); it.Next())
    {
        it->value.storedValue = it->key->GetString();
        it->value.appliedValue = it->value.storedValue;
        if (it->value.control)
        {
            // The options are refreshed first so that the value is written against the current
            // list.
            it->key->RefreshOptionControl(it->value.control.Get());
            it->key->WriteControl(it->value.control.Get());
        }
    }
    SyncPresetSelection();
}
