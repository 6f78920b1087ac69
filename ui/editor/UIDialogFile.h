#pragma once

// CUIDialogFile: the modal dialog that browses the disk for a file (mode 0)
// or a folder (mode 1). It lists one folder at a time: "[..]" for the
// parent, "[name]" per sub-folder, then the files matching the masks (file
// mode). Enter or a double click on a folder enters it; going up selects
// the folder that was left. With a limit the dialog enters no folder
// outside it; with several roots a box above the list switches between
// them. A history box offers the recently chosen paths, a name edit lets
// the user type a file that need not exist. Ok (or Enter on a file)
// reports the choice once (relative to the base folder when one is set),
// records it in the history and closes the dialog; Cancel reports that.
//
// Paths keep the engine's form: lower-cased, "\" separators, a folder ends
// with "\", a leading "\" counts as absolute (the root "\" has no "[..]").
// Listing goes through the program's file system (GetFileSystem) and its
// case-insensitive lookup. The window's rectangle is kept in
// e_window_file_chooser when the dialog goes. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIDialog.h"

class CUIDialogFile : public CUIDialog, public CUIWindow, public CUIItemObserver
{
public:
    enum EMode : int32_t
    {
        MODE_FILE = 0,
        MODE_DIRECTORY = 1,
    };

    // The four creators show and activate the new dialog. historyVariable:
    // the console variable that keeps the recent choices (empty: no
    // history box); startFolder empty: the current folder.
    //
    // File mode from one start folder, without a history.
    static Ptr<CUIDialogFile> CreateForFile(const Ptr<CUIWindow>& owner, const String& initialPath, const String& masks,
                                     bool newName, const String& startFolder, bool limitMode, bool relative,
                                     CUIDialogObserver* observer);
    // File mode from one start folder, with a history.
    static Ptr<CUIDialogFile> CreateForFile(const Ptr<CUIWindow>& owner, const String& historyVariable,
                                     const String& initialPath, const String& masks, bool newName,
                                     const String& startFolder, bool limitMode, bool relative,
                                     CUIDialogObserver* observer);
    // Folder mode.
    static Ptr<CUIDialogFile> CreateForDirectory(const Ptr<CUIWindow>& owner, const String& historyVariable,
                                     const String& initialPath, const String& startFolder, bool limitMode,
                                     bool relative, CUIDialogObserver* observer);
    // File mode inside the roots, starting in the first that holds the
    // initial path; no history.
    static Ptr<CUIDialogFile> CreateWithRoots(const Ptr<CUIWindow>& owner, const String& initialPath, const String& masks,
                                     bool newName, const TDynArray<String>& roots, bool relative,
                                     CUIDialogObserver* observer);

    CUIDialogFile(const Ptr<CUIWindow>& owner, int32_t mode, const String& initialPath, const String& startFolder,
                  bool limitMode, bool relative, const String& masks, bool newName, CUIDialogObserver* observer,
                  const String& historyVariable);
    CUIDialogFile(const Ptr<CUIWindow>& owner, int32_t mode, const String& initialPath,
                  const TDynArray<String>& roots, bool relative, const String& masks, bool newName,
                  CUIDialogObserver* observer, const String& historyVariable);

    const char* GetClassName() const override { return "CUIDialogFile"; }
    // The pre-destroy: the rectangle is stored, the window closes and the
    // owner is active again.
    void Detach() override;

    // With two roots or more, the roots box shows each root without the
    // prefix (it still delivers whole roots).
    void SetRootDisplayPrefix(const String& prefix);

    const String& GetFolder() const { return m_folder; }
    const String& GetLimit() const { return m_limit; }
    const String& GetBase() const { return m_base; }
    const Ptr<CUIControlListBox>& GetListBox() const { return m_list; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_ok; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancel; }
    const Ptr<CUIControlLineEdit>& GetNameEdit() const { return m_nameEdit; }
    const Ptr<CUIControlComboBox>& GetRootsBox() const { return m_rootsBox; }
    const Ptr<CUIControlComboBox>& GetHistoryBox() const { return m_historyBox; }

    // Enters the folder (a separator is added) unless it lies outside the
    // limit.
    void ChangeFolder(const String& path);

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    using CUIWindow::OnKey;

private:
    void BuildLayout();
    void FillList();
    void NavigateTo(const String& path);
    void OnListChanged();
    void Accept();
    void Start(const String& initialPath);
    String WithoutBase(const String& path) const;

    Ptr<CUIWindow> m_owner;
    Ptr<CUIControlComboBox> m_rootsBox;
    TDynArray<String> m_roots;
    String m_folder;
    Ptr<CUIControlListBox> m_list;
    TSet<String> m_folderKeys;
    Ptr<CUIControlButton> m_ok;
    Ptr<CUIControlButton> m_cancel;
    int32_t m_mode = MODE_FILE;
    String m_masks;
    String m_limit;
    CUIDialogObserver* m_observer = nullptr;
    String m_base;
    bool m_relative = false;
    bool m_newName = false;
    bool m_limitMode = false;
    Ptr<CUIControlLineEdit> m_nameEdit;
    String m_previousFolder;
    String m_historyVariable;
    Ptr<CUIControlComboBox> m_historyBox;
};
