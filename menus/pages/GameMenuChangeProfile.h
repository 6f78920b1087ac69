#pragma once

// CGameMenuChangeProfile: the page "profile_change": the local profiles of
// the save system in a list (sorted without regard to case, shown in
// capitals), and buttons to make the selected one active, create one
// through a name dialog and delete one behind a question. Pad A activates,
// Y deletes (both only on a profile other than the active one, consumed
// either way), X creates, B goes back.
//
// Names are user input: the name dialog takes only the characters of the
// translation "UI_profile_allowed_chars", at most 16 of them and not none,
// typed or pasted; the user service's name is offered only as the stored
// form of it (FilterProfileName), and the save system checks every name
// again before it builds a path. A profile activated that turns out to be
// bound to the platform account waits for the user service's data
// ("external_profile", polled every 0.05 s while the service says 1) behind
// a box whose Cancel (or Escape) stops the wait; a service still busy after
// CServiceWait::kGiveUpSeconds is treated as failed
// ("UI_label_service_no_answer"): either way, as after a failure, the
// previous profile comes back while the user is signed in.
//
// The page's dialogs close with it. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/GameMenu.h"
#include "menus/pages/PageDialogs.h"
#include "menus/pages/ServiceWait.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIDialog.h"

class CSaveSystem;
class CUIControlButton;
class CUIControlCheckBox;
class CUIControlListBox;
class CUIDialogQuestion;
class CUIDialogValue;
class IUsers;

class CGameMenuChangeProfile : public CGameMenu, public CUIDialogObserver
{
public:
    // Dialog ids.
    static constexpr int32_t kNameDialog = 99;
    static constexpr int32_t kDeleteQuestion = 100;
    static constexpr int32_t kActivationError = 101;
    static constexpr int32_t kServiceError = 102;
    static constexpr int32_t kMaxNameLength = 16;

    // RunAction's actions.
    enum EAction : int32_t
    {
        ACTION_ACTIVATE = 0,
        ACTION_CREATE = 1,
        ACTION_DELETE = 2,
    };

    // Builds the whole page (not yet shown: Open does that).
    explicit CGameMenuChangeProfile(CGameMenuManager& manager);
    ~CGameMenuChangeProfile() override;
    const char* GetClassName() const override { return "CGameMenuChangeProfile"; }

    // Any other action does nothing.
    void RunAction(int32_t action);

    bool OnKey(int32_t key, bool down) override;
    using CGameMenu::OnKey;
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDialogCancelled(int32_t dialogId) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    void OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control) override;
    // The page's dialogs close with it.
    void Detach() override;

    const Ptr<CUIControlListBox>& GetProfileList() const { return m_list; }
    const Ptr<CUIControlButton>& GetSetActiveButton() const { return m_setActive; }
    const Ptr<CUIControlButton>& GetCreateButton() const { return m_create; }
    const Ptr<CUIControlButton>& GetDeleteButton() const { return m_delete; }
    const Ptr<CUIDialogValue>& GetNameDialog() const { return m_nameDialog; }
    const Ptr<CUIDialogQuestion>& GetWaitingMessage() const { return m_wait.GetMessage(); }
    const String& GetPreviousProfile() const { return m_previous; }

private:
    CSaveSystem* Saves() const;
    IUsers& Users() const;
    String ActiveName() const;
    // The selected profile's name (the list's value); empty when none.
    String SelectedName() const;
    // The rows and their info texts read again from the save system, sorted,
    // handed to the list with the active profile selected.
    void ReadProfiles();
    // The info text of a row: the account kind while s_use_steam is on.
    UniString InfoText(bool external) const;
    // Hands the rows to the list and selects the value.
    void ShowRows(const UniString& selected);
    // Activates name; on failure the previous profile comes back with the
    // error message naming name, and the list selects it again.
    void Activate(const String& name, bool reload);
    void CreateFromDialog(const UniString& typed);
    void DeleteSelected();
    // A message box with "UI_label_ok", the page as observer, tagged id.
    void ShowMessage(const UniString& text, int32_t id);
    // Both buttons follow the selection: disabled on the active profile.
    void RefreshButtons();

    Ptr<CUIControlListBox> m_list;
    Ptr<CUIControlButton> m_setActive;
    Ptr<CUIControlButton> m_create;
    Ptr<CUIControlButton> m_delete;
    TUIValueLabels m_rows;
    // Never made here: no profile is bound to the platform account when it
    // is created (see InfoText and CreateFromDialog).
    Ptr<CUIControlCheckBox> m_externalCheckBox;
    CServiceWait m_wait;
    Ptr<CUIDialogValue> m_nameDialog;
    String m_previous;
    CPageDialogs m_dialogs;
};

// The page table's builder for "profile_change".
Ptr<CUIWindow> BuildChangeProfileMenu(CGameMenuManager& manager, const String& name, int32_t argument);
