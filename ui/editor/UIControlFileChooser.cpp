/*
 * Implements two path fields with buttons, one for files and one for folders. The constructors
 * build the value control and then the buttons asked for. A child reports through OnValueChanged,
 * which compares the sender with each button and opens a dialog, opens the file, clears the text
 * or leaves the sender to TakeHistoryPick. The dialogs answer through OnFileChosen,
 * OnDialogValueAccepted or OnDirectoryChosen, which end, as clearing does, in SetTextAndNotify.
 * GetShownText shortens a text for display and leaves the value it is given unchanged.
 */
#include "ui/editor/UIControlFileChooser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "filesystem/FileSystem.h"
#include "ui/UIFormsManager.h"
#include "ui/UIServices.h"
#include "ui/controls/UIDialogValue.h"
#include "ui/editor/ChooserServices.h"
#include "ui/editor/UIDialogFile.h"

namespace
{
constexpr int32_t kFindCaptionChars = 3;
constexpr int32_t kAtlasRows = 32;

std::string ReplaceAll(std::string text, const std::string& find, const std::string& with)
{
    // An empty search text would match at every position and the loop would not end.
    if (find.empty())
        return text;
    // The search goes on behind the inserted text, so a replacement containing the search text,
    // such as a comma turned into backslash and comma, is not replaced again.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size()))
        text.replace(at, find.size(), with);
    return text;
}

// Root mode: the first root found in the value is taken out wherever it
// stands.
String WithoutFirstRoot(const String& value, const TDynArray<String>& roots)
{
    const std::string text = value.GetText();
    for (uint32_t i = 0; i < roots.Count(); ++i)
        if (!roots[i].IsEmpty() && text.find(roots[i].GetText()) != std::string::npos)
            return String(ReplaceAll(text, roots[i].GetText(), "").c_str());
    return value;
}

String AfterLastBackslash(const String& value)
{
    // Only backslashes count; a value without one is returned whole, and one that ends in one
    // gives an empty text.
    const char* slash = std::strrchr(value.GetText(), '\\');
    return slash != nullptr ? String(slash + 1) : value;
}
} // namespace

String RepairDirectoryHistory(const String& text)
{
    // Turns each quote into a backslash, puts a backslash before each comma, then makes each
    // double backslash single. The last step also undoes the doubling at a comma that was escaped
    // already: x\,y becomes x\\,y and then x\,y again.
    std::string repaired = ReplaceAll(text.GetText(), "\"", "\\");
    repaired = ReplaceAll(repaired, ",", "\\,");
    repaired = ReplaceAll(repaired, "\\\\", "\\");
    return String(repaired.c_str());
}

CUIControlFileChooser::CUIControlFileChooser(const String& rootFolder, bool rootMode, bool relative,
                                             const String& masks, bool newName, bool clearButton, bool openButton)
{
    TDynArray<String> roots;
    roots.PushBack(rootFolder);
    Init(String(), roots, rootMode, relative, masks, newName, clearButton, openButton);
}

CUIControlFileChooser::CUIControlFileChooser(const String& historyVariable, const TDynArray<String>& roots,
                                             bool relative, const String& masks, bool newName, bool clearButton,
                                             bool openButton)
{
    Init(historyVariable, roots, true, relative, masks, newName, clearButton, openButton);
}

CUIControlFileChooser::CUIControlFileChooser(const String& historyVariable, const String& rootFolder, bool rootMode,
                                             bool relative, const String& masks, bool newName, bool clearButton,
                                             bool openButton)
{
    TDynArray<String> roots;
    roots.PushBack(rootFolder);
    Init(historyVariable, roots, rootMode, relative, masks, newName, clearButton, openButton);
}

void CUIControlFileChooser::Init(const String& historyVariable, const TDynArray<String>& roots, bool rootMode,
                                 bool relative, const String& masks, bool newName, bool clearButton, bool openButton)
{
    // With the separator at the end of each root, cutting the root from a value leaves no
    // separator in front of the rest.
    for (uint32_t i = 0; i < roots.Count(); ++i)
        m_roots.PushBack(CFileSystem::EnsureTrailingSeparator(roots[i]));
    m_masks = masks;
    m_rootMode = rootMode;
    m_relative = relative;
    m_newName = newName;
    MakeValueControl(historyVariable, false);
    m_find = MakeButton("icon_find", "icon_find_ro", kFindCaptionChars);
    if (clearButton)
        m_clear = MakeButton("icon_trash", "icon_trash_ro", 0);
    if (openButton)
        m_open = MakeButton("icon_open", "icon_open_ro", 0);
    PlaceChildren();
}

String CUIControlFileChooser::GetShownText(const String& value) const
{
    // Name only wins over root mode. The extension is cut afterwards, at the last dot, so with
    // both settings in force ui\a.b.png becomes a.b.
    String shown = m_nameOnly ? AfterLastBackslash(value) : m_rootMode ? WithoutFirstRoot(value, m_roots) : value;
    if (!m_keepExtension)
        if (const char* dot = std::strrchr(shown.GetText(), '.'))
            shown = String(shown.GetText(), int32_t(dot - shown.GetText()));
    return shown;
}

void CUIControlFileChooser::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* sender = control.Get();
    // A sender taken as the checkout option must not reach the last branch, where it would be
    // handled as a history pick.
    if (TakeCheckoutOption(sender))
        return;
    if (m_open && sender == m_open.Get())
        OpenFile(GetValueString());
    else if (m_find && sender == m_find.Get())
    {
        const Ptr<CUIWindow> owner = GetWindow();
        // An atlas name replaces the file dialog with a list of the atlas's images. Otherwise the
        // number of roots decides: exactly one opens the dialog that gets the history variable and
        // the root mode, any other number the one that gets the whole list.
        if (!m_atlasName.IsEmpty())
        {
            CUIFormsManager* forms = CUIFormsManager::GetCurrent();
            // Without a forms manager or the named atlas the click does nothing.
            Ptr<IUIAtlas> atlas = forms != nullptr ? forms->GetAnimatix().GetAtlas(m_atlasName) : Ptr<IUIAtlas>();
            if (!atlas)
                return;
            TDynArray<TPair<String, String>> names;
            CollectAtlasImageNames(*atlas, names);
            std::stable_sort(names.Data(), names.Data() + names.Count(), TPair<String, String>::LessNoCase);
            CUIDialogValue::Create(owner, UniString("Image from atlas"), UniString(), GetValueString(),
                                   MakeValueLabels(names), false, this, kAtlasRows, Ptr<CUIWindowSkin>());
        }
        else if (m_roots.Count() == 1)
            CUIDialogFile::CreateForFile(owner, m_historyVariable, GetValueString(), m_masks, m_newName, m_roots[0],
                                         m_rootMode, m_relative, this);
        else
            CUIDialogFile::CreateWithRoots(owner, GetValueString(), m_masks, m_newName, m_roots, m_relative, this)
                ->SetRootDisplayPrefix(m_rootDisplayPrefix);
    }
    else if (m_clear && sender == m_clear.Get())
        SetTextAndNotify(UniString());
    else
        TakeHistoryPick(sender);
}

void CUIControlFileChooser::OnFileChosen(int32_t, const String& path) { SetTextAndNotify(UniString(path)); }

void CUIControlFileChooser::OnDialogValueAccepted(int32_t, const Ptr<CUIControl>& control)
{
    SetTextAndNotify(control->GetValueText());
}

CUIControlDirectoryChooser::CUIControlDirectoryChooser(const String& historyVariable, const String& rootFolder,
                                                       bool rootMode, bool relative, bool clearButton)
    : m_root(CFileSystem::EnsureTrailingSeparator(rootFolder)), m_rootMode(rootMode), m_relative(relative)
{
    // The stored history is repaired before MakeValueControl is given the variable, so that what
    // it reads from there is the repaired text.
    if (!historyVariable.IsEmpty())
        if (CVar* history = FindCVar(historyVariable))
            history->SetString(RepairDirectoryHistory(history->GetString()));
    MakeValueControl(historyVariable, false);
    m_find = MakeButton("icon_find", "icon_find_ro", kFindCaptionChars);
    if (clearButton)
        m_clear = MakeButton("icon_trash", "icon_trash_ro", 0);
    PlaceChildren();
}

String CUIControlDirectoryChooser::GetShownText(const String& value) const
{
    if (m_nameOnly)
        return AfterLastBackslash(value);
    if (m_rootMode)
    {
        // The single root is wrapped in a list to share the file chooser's helper.
        TDynArray<String> roots;
        roots.PushBack(m_root);
        return WithoutFirstRoot(value, roots);
    }
    return value;
}

// There is no open button, checkout option or atlas list here, so a sender that is neither button
// goes straight to the history pick.
void CUIControlDirectoryChooser::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* sender = control.Get();
    if (m_find && sender == m_find.Get())
        CUIDialogFile::CreateForDirectory(GetWindow(), m_historyVariable, GetValueString(), m_root, m_rootMode,
                                          m_relative, this);
    else if (m_clear && sender == m_clear.Get())
        SetTextAndNotify(UniString());
    else
        TakeHistoryPick(sender);
}

void CUIControlDirectoryChooser::OnDirectoryChosen(int32_t, const String& path) { SetTextAndNotify(UniString(path)); }
