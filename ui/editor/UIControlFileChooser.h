#pragma once

// CUIControlFileChooser: a file path as an editor property row. The find
// button opens the file dialog (one root: limited to it when in root mode;
// no root or several: the roots' dialog), or, with an atlas name, the
// atlas's image names in a value dialog; the optional open button hands
// the file to the desktop. The row shows the path without the first root
// found in it (root mode), its name alone (name-only) or without its
// extension. CUIControlDirectoryChooser holds a folder the same way.
// Main thread only.

#include "core/DynArray.h"
#include "ui/editor/UIControlChooser.h"

class CUIControlFileChooser : public CUIControlChooser
{
public:
    CUIControlFileChooser(const String& rootFolder, bool rootMode, bool relative, const String& masks, bool newName,
                          bool clearButton, bool openButton);
    // Root mode always set.
    CUIControlFileChooser(const String& historyVariable, const TDynArray<String>& roots, bool relative,
                          const String& masks, bool newName, bool clearButton, bool openButton);
    CUIControlFileChooser(const String& historyVariable, const String& rootFolder, bool rootMode, bool relative,
                          const String& masks, bool newName, bool clearButton, bool openButton);
    const char* GetClassName() const override { return "CUIControlFileChooser"; }

    String GetShownText(const String& value) const override;
    const TDynArray<String>& GetRoots() const { return m_roots; }

    // Not changed by the chooser itself.
    void SetAtlasName(const String& atlas) { m_atlasName = atlas; }
    void SetRootDisplayPrefix(const String& prefix) { m_rootDisplayPrefix = prefix; }
    void SetNameOnly(bool nameOnly) { m_nameOnly = nameOnly; }
    void SetKeepExtension(bool keep) { m_keepExtension = keep; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnFileChosen(int32_t dialogId, const String& path) override;
    void OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;

private:
    void Init(const String& historyVariable, const TDynArray<String>& roots, bool rootMode, bool relative,
              const String& masks, bool newName, bool clearButton, bool openButton);

    TDynArray<String> m_roots;
    String m_masks;
    bool m_rootMode = false;
    bool m_nameOnly = false;
    bool m_keepExtension = true;
    bool m_relative = false;
    bool m_newName = false;
    String m_rootDisplayPrefix;
    String m_atlasName;
};

class CUIControlDirectoryChooser : public CUIControlChooser
{
public:
    CUIControlDirectoryChooser(const String& historyVariable, const String& rootFolder, bool rootMode, bool relative,
                               bool clearButton);
    const char* GetClassName() const override { return "CUIControlDirectoryChooser"; }

    String GetShownText(const String& value) const override;
    void SetNameOnly(bool nameOnly) { m_nameOnly = nameOnly; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDirectoryChosen(int32_t dialogId, const String& path) override;
    using CUIControl::OnValueChanged;

private:
    String m_root;
    bool m_rootMode = false;
    bool m_nameOnly = false;
    bool m_relative = false;
};

// The history text as a directory chooser repairs it before listing it: a
// double quote becomes "\", a comma "\,", then "\\" becomes "\".
String RepairDirectoryHistory(const String& text);
