#pragma once

// CUIDialogChooseSound: the modal tree of every sound event path (kind 0,
// "Choose sound") or every reverb preset (kind 1, "Choose reverb"), rows of
// a common "/" prefix sharing their group rows. Ok is enabled only on a
// leaf (a listed name) and reports it; Clear (when asked for) reports the
// empty name; Cancel reports that. Each closes the dialog. The current name
// opens its groups and is selected. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIContainerTree.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIDialog.h"

class CUIDialogChooseSound : public CUIDialog, public CUIWindow, public CUIItemObserver, public CUIContainerTreeObserver
{
public:
    enum EKind : int32_t
    {
        KIND_EVENT = 0,
        KIND_REVERB = 1,
    };

    static Ptr<CUIDialogChooseSound> Create(const Ptr<CUIWindow>& owner, int32_t kind, const String& currentName,
                                            bool clearButton, CUIDialogObserver* observer);
    CUIDialogChooseSound(const Ptr<CUIWindow>& owner, int32_t kind, const String& currentName, bool clearButton,
                         CUIDialogObserver* observer);

    // The pre-destroy: the window closes and the owner is active again.
    void Detach() override;

    // The name Ok (or, as the empty name, Clear) chose, before the observer
    // hears it. A dialog made for one caller overrides it; the base does
    // nothing.
    virtual void OnSoundChosen(String name);

    const Ptr<CUIContainerTree>& GetTree() const { return m_tree; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_ok; }
    const Ptr<CUIControlButton>& GetClearButton() const { return m_clear; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancel; }
    // The row of a path; -1 for none.
    int32_t FindRow(const String& path) const;

    void OnSelectionChanged(const Ptr<CUIContainerTree>& tree, int32_t row) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIItemObserver::OnSelectionChanged;

private:
    bool IsName(const String& path) const;

    Ptr<CUIWindow> m_owner;
    Ptr<CUIContainerTree> m_tree;
    TDynArray<String> m_names;
    TMap<int32_t, String> m_rowPaths;
    TMap<String, int32_t> m_pathRows;
    Ptr<CUIControlButton> m_ok;
    Ptr<CUIControlButton> m_clear;
    Ptr<CUIControlButton> m_cancel;
    CUIDialogObserver* m_observer = nullptr;
};
