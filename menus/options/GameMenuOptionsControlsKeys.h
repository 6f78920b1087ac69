#pragma once

// CGameMenuOptionsControlsKeys: the key-binding page ("options/controls/
// keys"). One row per entry of the binding store's controls list: section
// entries are caption rows, action entries a caption and two key buttons
// (first and second key). Pressing a key button waits for the next key,
// mouse button or wheel step through the store's key hook; a key that
// another row holds is taken only after the overwrite question. The rows'
// keys are edited in the controls list in place; OK (StoreValues) clears
// every listed command from the binding table, binds each row's keys again
// in modifier combination 0 and the base then saves the configuration and
// the binds file.
//
// Capture: Idle -> (key button) Waiting for key: hook = this page, prompt
// open -> Escape or a free key: Idle; a key held elsewhere: hook cleared,
// prompt gone, question 1001 open -> its answer: Idle. A key without a name
// leaves the page waiting and goes its normal way.
//
// The hook never outlives the page: the pre-destroy hook (Detach), which
// runs whichever way the page goes (its own close, the manager's CloseMenu,
// a cleared page stack), clears it when it is still this page, and the
// prompt and the question close with the page (the base's dialog record),
// so no key and no answer reaches a page the manager dropped while it
// waited.
//
// Main thread only.

#include "core/AVLtree.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "input/InputServices.h"
#include "menus/options/GameMenuOptionsBase.h"

#include <cstdint>

class CInputBindings;
class CUIContainerGrid;
struct SControlsEntry;

class CGameMenuOptionsControlsKeys : public CGameMenuOptionsBase, public ICatchKey
{
public:
    // The overwrite question and the prompt.
    static constexpr int32_t kQuestionOverwrite = 1001;
    static constexpr int32_t kQuestionPrompt = 1002;

    struct CBindButtons
    {
        Ptr<CUIControlButton> first;
        Ptr<CUIControlButton> second;
    };

    // Builds the page from a freshly built controls list (which may bind a
    // default key to an action without one), shows and activates it.
    CGameMenuOptionsControlsKeys(CGameMenuManager& manager, CInputBindings& bindings);
    ~CGameMenuOptionsControlsKeys() override;
    const char* GetClassName() const override { return "CGameMenuOptionsControlsKeys"; }

    // ICatchKey: true when the key was taken (Escape, a free key, or a key
    // that now waits for the overwrite question).
    bool OnKeyCaught(int32_t code, int32_t windowsKey) override;
    // Puts the key into the current row and slot; every other slot that
    // held it becomes empty.
    void AssignKey(int32_t code);
    // The "UI_keyname_" translation when there is one, else the name, with
    // a-z in capitals.
    UniString GetKeyDisplayName(const String& name) const;

    // ---- CGameMenuOptionsBase
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    bool HasOwnChanges() override;
    void StoreValues() override;
    void ResetOwnToDefaults() override;
    bool AreOwnSettingsDefault() override;
    void Detach() override;

    // ---- Read-outs
    const CBindButtons* FindRowButtons(int32_t row) const;
    const Ptr<CUIDialogQuestion>& GetPrompt() const { return m_prompt; }

private:
    TDynArray<SControlsEntry>& Entries();
    // The button of the row's slot; null for a row without buttons.
    CUIControlButton* SlotButton(int32_t row, int32_t slot) const;
    void ShowKey(int32_t row, int32_t slot, const String& name);
    // The prompt destroyed and the hook cleared (when it is this page).
    void EndCapture();

    CInputBindings& m_bindings;
    TMap<Ptr<CUIControl>, int32_t> m_buttonIndex;
    int32_t m_currentRow = 0;
    int32_t m_currentSlot = 0;
    int32_t m_caughtKey = 0;
    Ptr<CUIDialogQuestion> m_prompt;
    TMap<int32_t, CBindButtons> m_rowButtons;
};
