/*
 * Shows a list of sound names as a tree in a modal window and reports one choice to a single
 * observer. The constructor fills the tree and two maps, row to path and path to row; the first
 * serves selection and Ok, the second finds the starting row. Each button ends in the same
 * deferred destruction, and Detach later lets go of the children and wakes the owner.
 */
#include "ui/editor/UIDialogChooseSound.h"

#include "ui/UIContainerOrder.h"
#include "ui/editor/DialogCaption.h"
#include "ui/editor/SoundNames.h"

Ptr<CUIDialogChooseSound> CUIDialogChooseSound::Create(const Ptr<CUIWindow>& owner, int32_t kind,
                                                       const String& currentName, bool clearButton,
                                                       CUIDialogObserver* observer)
{
    Ptr<CUIDialogChooseSound> dialog(new CUIDialogChooseSound(owner, kind, currentName, clearButton, observer));
    dialog->Show(true, true);
    dialog->Activate(true, true);
    return dialog;
}

CUIDialogChooseSound::CUIDialogChooseSound(const Ptr<CUIWindow>& owner, int32_t kind, const String& currentName,
                                           bool clearButton, CUIDialogObserver* observer)
    : CUIWindow(UniString(), -1, -1), m_owner(owner), m_observer(observer)
{
    Ptr<CUIContainerOrder> content(new CUIContainerOrder(true, -1.0f, -1));
    SetContent(Ptr<CUIContainer>(content.Get()));
    SetHeight(500.0f);
    SetWidth(300.0f);
    SetStyleFlags(GetStyleFlags() & ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON));

    m_tree = new CUIContainerTree(-1.0f);
    // The tree reports here from now on, while m_ok is still null; OnSelectionChanged has a test
    // for that.
    m_tree->SetObserver(this);
    m_tree->SetSort(0, 1);
    content->Append(Ptr<CUIItem>(m_tree.Get()), UniString(), -1, true);

    std::vector<std::string> names;
    // Without a source the tree stays empty, and the dialog can still be cancelled.
    ISoundNames* source = GetSoundNames();
    if (kind == KIND_EVENT)
    {
        if (source != nullptr)
            source->ListEvents(names);
        SetCaption(UniString("Choose sound"), kDialogCaptionCharacters);
    }
    else if (kind == KIND_REVERB)
    {
        if (source != nullptr)
            source->ListReverbPresets(names);
        SetCaption(UniString("Choose reverb"), kDialogCaptionCharacters);
    }
    for (const std::string& name : names)
        m_names.PushBack(String(name.c_str()));
    m_tree->AddPaths(m_names, String("/"), m_rowPaths, &m_pathRows, false);

    m_ok = new CUIControlButton(UniString("Ok"));
    m_ok->AddObserver(this);
    // Disabled before the starting row is selected below, so that the selection can enable it
    // again.
    m_ok->SetDisabled(true);
    content->Append(Ptr<CUIItem>(m_ok.Get()), UniString(), -1, false);
    if (clearButton)
    {
        m_clear = new CUIControlButton(UniString("Clear"));
        m_clear->AddObserver(this);
        content->Append(Ptr<CUIItem>(m_clear.Get()), UniString(), -1, false);
    }
    m_cancel = new CUIControlButton(UniString("Cancel"));
    m_cancel->AddObserver(this);
    content->Append(Ptr<CUIItem>(m_cancel.Get()), UniString(), -1, false);

    if (!currentName.IsEmpty())
    {
        // Needs the filled path map, so it comes after AddPaths. A name that is no longer listed
        // gives -1 and leaves the tree without a selection.
        const int32_t row = FindRow(currentName);
        if (row != -1)
            m_tree->SelectRow(row, true);
    }
    SetModal(true);
}

int32_t CUIDialogChooseSound::FindRow(const String& path) const
{
    const auto* found = m_pathRows.Find(path);
    return found != nullptr ? found->value : -1;
}

bool CUIDialogChooseSound::IsName(const String& path) const
{
    for (uint32_t i = 0; i < m_names.Count(); ++i)
        if (m_names[i] == path)
            return true;
    return false;
}

void CUIDialogChooseSound::OnSelectionChanged(const Ptr<CUIContainerTree>& tree, int32_t row)
{
    if (!m_ok)
        return;
    const auto* path = m_rowPaths.Find(row);
    // A row may have a path and still be no name: with only "ui/click" listed, a row with the path
    // "ui" keeps Ok disabled.
    m_ok->SetDisabled(path == nullptr || !IsName(path->value));
}

void CUIDialogChooseSound::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Keeps the dialog alive while the override and the observer run, since either may drop the
    // last other reference.
    const Ptr<CUIItem> self(this);
    CUIControl* sender = control.Get();
    if (m_ok && sender == m_ok.Get())
    {
        const auto* path = m_rowPaths.Find(m_tree->GetSelectedRow());
        if (path == nullptr)
            return;
        // Copied, so the calls below do not depend on the map entry staying in place.
        const String chosen = path->value;
        OnSoundChosen(chosen);
        if (m_observer != nullptr)
            m_observer->OnDialogText(dialogId, chosen);
    }
    else if (m_clear && sender == m_clear.Get())
    {
        OnSoundChosen(String());
        if (m_observer != nullptr)
            m_observer->OnDialogText(dialogId, String());
    }
    else if (m_cancel && sender == m_cancel.Get())
    {
        if (m_observer != nullptr)
            m_observer->OnDialogCancelled(dialogId);
    }
    else
        return;
    // The observer is forgotten after its one report, so another click before the destruction does
    // not reach it. Destruction is deferred because this call comes from one of the dialog's own
    // buttons.
    m_observer = nullptr;
    CUIItem::DestroyDeferred(self);
}

void CUIDialogChooseSound::OnSoundChosen(String) {}

void CUIDialogChooseSound::Detach()
{
    const Ptr<CUIItem> self(this);
    m_observer = nullptr;
    Close();
    if (m_tree)
        m_tree->SetObserver(nullptr);
    m_tree = nullptr;
    m_ok = nullptr;
    m_clear = nullptr;
    m_cancel = nullptr;
    // An owner that is itself detached is not activated again.
    if (m_owner && !m_owner->IsDetached())
        m_owner->Activate(true, true);
    m_owner = nullptr;
    SetClosed();
}
