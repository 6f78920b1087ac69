#pragma once

// CGameMenuOptionsBase: the base of every options page. A derived page
// declares rows (console variables with an apply mode, items, captions, a
// quality-preset combo box) and calls Build, which lays them out with the
// button row (Default, OK, Apply, Cancel and an optional page button).
//
// Each bound variable keeps two texts: the stored value (what the saved
// configuration holds) and the applied value (what this page last put into
// the variable). Immediate variables follow their control at once; the
// others wait for Apply or OK. Restart modes restart the device and ask
// whether to keep the changes, reverting after a 20-second countdown that
// counts real frame time (at most 0.1 s a frame, the first frame skipped).
// Keeping changes stores the applied values and saves the configuration.
//
// Every dialog the page opens is recorded; the pre-destroy hook closes the
// ones still open without telling the page, so no answer reaches a
// destroyed page (a keep-changes question left open by CommitChanges ends
// unanswered and the applied values stay).
//
// Life: built by the menu manager's page opening, destroyed through the
// forms manager's deferred set. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/IMenuWindow.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIItemObserver.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIDialogContainer.h"

#include <cstdint>

class CGameMenuManager;
class CVar;

class CGameMenuOptionsBase : public IMenuWindow, public CUIItemObserver, public CUIDialogObserver
{
public:
    enum EApplyMode : int32_t
    {
        APPLY_IMMEDIATE = 0,
        APPLY_ON_CONFIRM = 1,
        APPLY_RESTART = 2,
        APPLY_RESTART_FULL = 3,
        APPLY_NEEDS_GAME_RESTART = 4,
    };

    // The page's dialog ids.
    static constexpr int32_t kQuestionApplyFailed = 1;
    static constexpr int32_t kQuestionKeepChanges = 2;
    static constexpr int32_t kQuestionRevertFailed = 3;
    static constexpr int32_t kQuestionRestartRequired = 4;
    // Seconds the keep-changes question waits before it reverts.
    static constexpr float kKeepChangesSeconds = 20.0f;
    // The share of the viewport height a row caption may take before its
    // font steps down, and the combo boxes' minimum width.
    static constexpr float kCaptionWidthShare = 0.35f;
    // The characters of its options a row's combo box is measured by.
    static constexpr int32_t kComboMeasureChars = 16;

    struct CRow
    {
        UniString caption;
        UniString hint;
        CVar* variable = nullptr;
        Ptr<CUIItem> item;
        bool isPreset = false;
        int32_t alignment = -1;
        bool stretch = false;
    };

    struct CVarInfo
    {
        int32_t mode = APPLY_IMMEDIATE;
        Ptr<CUIControl> control;
        String storedValue;
        String appliedValue;
        bool disabled = false;
        int32_t editStyle = 0;
    };

    // display name -> (variable -> value text)
    using TPreset = TMap<CVar*, UniString>;
    using TPresets = TMap<UniString, TPreset>;

    CGameMenuOptionsBase(CGameMenuManager& manager, const UniString& caption);
    ~CGameMenuOptionsBase() override;
    const char* GetClassName() const override { return "CGameMenuOptionsBase"; }

    // ---- The page's own settings (all with working defaults)
    virtual bool HasOwnChanges() { return false; }
    // Brings restart-mode variables into effect; false on failure.
    virtual bool ApplyDeviceChanges(bool fullRestart) { return true; }
    // storedValue := appliedValue for every variable.
    virtual void StoreValues();
    virtual void ResetOwnToDefaults() {}
    virtual bool AreOwnSettingsDefault() { return true; }
    // A control of a variable that waits for Apply changed.
    virtual void OnDeferredValueChanged(CVar* variable, const String& value) {}
    // A variable was just set from its control.
    virtual void OnVariableChanged(CVar* variable) {}
    virtual bool IsExcludedFromDefaults(CVar* variable) { return false; }

    // ---- Declaring rows (before Build), in display order
    // The caption key is translated (two leading spaces when indented); its
    // "_hint" translation, when the table has one, becomes the control's hint.
    CVarInfo& AddVariableRow(CVar* variable, const String& captionKey, bool indented, int32_t mode,
                             int32_t editStyle, const Ptr<CUIControl>& extra, int32_t alignment, bool stretch);
    void AddCaptionRow(const UniString& caption);
    void AddItemRow(const UniString& caption, const Ptr<CUIItem>& item, int32_t alignment, bool stretch);
    // Presets must name only variables that have rows; no empty name.
    void AddPresetRow(const UniString& caption, const TPresets& presets, const TDynArray<UniString>& order);
    // A variable edited by a control the page places itself.
    void AddVariableControlRow(CVar* variable, int32_t mode, const Ptr<CUIControl>& control);
    // Sets the record's flag and its control's state (when built).
    void SetVariableDisabled(CVar* variable, bool disabled);
    // Re-reads the variable into its row (options refreshed first, then the
    // value); with resetStored the applied value becomes its current text
    // and the stored value follows. The preset shown is matched again
    // whether or not the variable has a row.
    void ReloadVariable(CVar* variable, bool resetStored);

    // ---- Building
    // Once: rows, separator, button row; then the preset shown and the
    // buttons' states; the focus hint is taken a frame later.
    void Build();
    // Build, then shows and activates the window.
    void Open();
    void SetSideItem(const Ptr<CUIItem>& item) { m_sideItem = item; }
    void SetPageButton(const Ptr<CUIControlButton>& button) { m_pageButton = button; }
    void SetRowsScroll(bool on) { m_rowsScroll = on; }
    void SetHasDefaultButton(bool on) { m_hasDefaultButton = on; }
    void AddNamedItem(const String& name, const Ptr<CUIItem>& item);

    // ---- Presets
    // Shows the preset the controls match ("custom": empty), then the rows.
    void SyncPresetSelection();
    // The rows a chosen preset sets are disabled; "custom" enables them.
    void RefreshRowStates();

    // ---- Changes
    // 0 Cancel, 1 Default, 2 OK; others nothing.
    void HandleButton(int32_t action);
    // True when everything was applied and nothing waits for the player.
    bool Apply();
    // True when everything was put back without a failure message.
    bool Revert();
    void UpdateButtons();
    // The manager closes the page: keep (apply and save) or drop changes.
    void CommitChanges();
    void DiscardChanges();
    void ApplyOnClose(bool apply) override;
    // An open keep-changes question is answered "UI_label_undo", as its
    // countdown's end answers it.
    void RevertUnkeptChanges() override;
    // The focus from the manager's hint (a named row), the hint then
    // cleared.
    void RestoreFocus() override;
    // Re-reads every variable.
    void ReloadValues();

    // ---- Input, events, drawing
    bool OnKey(int32_t key, bool down) override;
    bool WantsKey(int32_t key) override;
    using CUIItemObserver::OnKey;
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // Draws the window, then runs the keep-changes countdown.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // The pre-destroy hook: the window and the page's open dialogs close. As
    // for every menu page, a window closing backwards through its frame runs
    // it twice; the page's own teardown runs once, the window's every time.
    void Detach() override;

    // ---- Read-outs
    const CVarInfo* FindVariable(CVar* variable) const;
    // The focus target filed under the name; empty when none.
    Ptr<CUIItem> FindNamedItem(const String& name) const;
    uint32_t GetVariableCount() const { return m_variables.Count(); }
    const Ptr<CUIControlComboBox>& GetPresetCombo() const { return m_presetCombo; }
    const Ptr<CUIControlButton>& GetDefaultButton() const { return m_defaultButton; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_okButton; }
    const Ptr<CUIControlButton>& GetApplyButton() const { return m_applyButton; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancelButton; }
    const Ptr<CUIDialogQuestion>& GetKeepQuestion() const { return m_keepQuestion; }
    float GetCountdown() const { return m_countdown; }
    bool HasChanges() const { return m_hasChanges; }
    bool IsReverting() const { return m_reverting; }
    bool IsBuilt() const { return m_built; }

protected:
    CGameMenuManager& GetManager() const { return m_manager; }
    // Opens a question (two buttons) or a message (secondKey null) with the
    // page as observer and records it, so it closes with the page.
    Ptr<CUIDialogQuestion> OpenDialog(int32_t id, const char* textKey, const char* firstKey,
                                      const char* secondKey);
    // The same with the texts as given, owned by an item of the page: a
    // question with both buttons, or a message with the first (none when it
    // is empty).
    Ptr<CUIDialogQuestion> OpenDialog(int32_t id, const Ptr<CUIItem>& owner, const UniString& text,
                                      const UniString& first, const UniString& second, bool question);
    // Disabled, focus hint, destroyed deferred, one page back.
    void ClosePage();

private:
    Ptr<CUIControlButton> MakeButton(const char* key, bool disabled);
    // Combo boxes of the rows: at least the caption share of the viewport
    // height wide, never stretched past their measured size; a label too
    // long for the box is drawn smaller to fit it.
    void FitCombo(CUIControlComboBox& combo) const;
    void BuildVariableRow(const CRow& row, CUIContainerOrder& rows, int32_t& applyCount);
    void BuildPresetRow(const CRow& row, CUIContainerOrder& rows);
    void ChoosePreset();
    bool PresetMatches(const TPreset& preset) const;
    void StoreAndSave();
    void RunCountdown();
    CVarInfo* FindInfo(CVar* variable);

    CGameMenuManager& m_manager;
    TDynArray<CRow> m_rows;
    TMap<CVar*, CVarInfo> m_variables;
    TMap<Ptr<CUIControl>, CVar*> m_controlVariables;
    TPresets m_presets;
    TDynArray<UniString> m_presetOrder;
    TMap<String, Ptr<CUIItem>> m_namedItems;
    Ptr<CUIItem> m_sideItem;
    Ptr<CUIControlButton> m_pageButton;
    Ptr<CUIControlComboBox> m_presetCombo;
    Ptr<CUIControlButton> m_defaultButton;
    Ptr<CUIControlButton> m_okButton;
    Ptr<CUIControlButton> m_applyButton;
    Ptr<CUIControlButton> m_cancelButton;
    Ptr<CUIDialogQuestion> m_keepQuestion;
    float m_countdown = -1.0f;
    Ptr<CUIContainerOrder> m_buttonRow;
    Ptr<CUIItem> m_rowContainer;
    Ptr<CUIWindow> m_noPadMessage;
    TDynArray<Ptr<CUIDialogQuestion>> m_dialogs;
    bool m_built = false;
    bool m_rowsScroll = true;
    bool m_hasDefaultButton = true;
    bool m_applyingPreset = false;
    bool m_reverting = false;
    bool m_hasChanges = false;
    bool m_closeAfterQuestion = false;
    bool m_saveAfterQuestion = false;
    bool m_restartRequired = false;
    bool m_detached = false;
};
