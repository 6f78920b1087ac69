/*
 * Lets the user walk through folders in a list box and reports a file or a directory to one
 * observer. Paths are kept as lower-case text with backslashes, and m_folder normally ends with a
 * separator so that names can be joined to it. FillList rebuilds the rows, each holding a full
 * path as its value and a short label, and m_folderKeys tells folder rows from file rows.
 * ChangeFolder and NavigateTo set m_folder and refill the list; Accept builds the result from it.
 * The window's placement outlives the dialog in a console variable that is read in BuildLayout and
 * written in Detach.
 */
#include "ui/editor/UIDialogFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/EditorVars.h"
#include "core/QNSys.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "ui/UIKeys.h"
#include "ui/editor/DialogCaption.h"
#include "ui/editor/HistoryList.h"
#include "ui/editor/WindowRectText.h"

namespace
{
constexpr float kDialogWidth = 400.0f;
constexpr int32_t kListRows = 10;

std::string Text(const String& text) { return text.GetText(); }

String Make(const std::string& text) { return String(text.c_str(), int32_t(text.size())); }

// "/" becomes "\".
std::string Backslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Changes the ASCII letters only and leaves other bytes alone, so the result does not depend on
// the locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The path with a trailing separator: "/" when it holds one, else "\\";
// unchanged when it ends with either. An empty path stays empty: it stands
// for the current folder, never for the root.
std::string AppendPathSeparator(const std::string& text)
{
    if (text.empty() || text.back() == '\\' || text.back() == '/')
        return text;
    return text + (text.find('/') != std::string::npos ? "/" : "\\");
}

std::string RemoveAll(std::string text, const std::string& part)
{
    // An empty part is found at every position, and the loop below would never end.
    if (part.empty())
        return text;
    // The search goes on at the cut, where the following text has moved to. A match that forms
    // across the cut and begins before it stays: removing "ab" from "aabb" leaves "ab".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// A text shorter than start is compared with what it has and comes out unequal, so no length test
// is needed.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// A file system path's engine form.
std::string EngineForm(const String& path) { return Lower(Backslashes(Text(path))); }

// Byte order, as the listing is shown.
void SortBytes(TDynArray<String>& list)
{
    std::vector<std::string> sorted;
    for (uint32_t i = 0; i < list.Count(); ++i)
        sorted.push_back(Text(list[i]));
    // Runs on the names as the file system gives them, before FillList makes them lower case, so
    // "Zoo" comes before "apple".
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < list.Count(); ++i)
        list[i] = Make(sorted[i]);
}

CFileSystem& Files()
{
    // Paths of the dialog are absolute; a file system without a root takes
    // them as they are.
    static CFileSystem rootless{String()};
    CFileSystem* files = GetFileSystem();
    return files != nullptr ? *files : rootless;
}
} // namespace

namespace
{
Ptr<CUIDialogFile> Shown(CUIDialogFile* made)
{
    // The reference is taken before the window is shown, so the dialog is owned while Show and
    // Activate run.
    Ptr<CUIDialogFile> dialog(made);
    dialog->Show(true, true);
    dialog->Activate(true, true);
    return dialog;
}
} // namespace

Ptr<CUIDialogFile> CUIDialogFile::CreateForFile(const Ptr<CUIWindow>& owner, const String& initialPath, const String& masks,
                                         bool newName, const String& startFolder, bool limitMode, bool relative,
                                         CUIDialogObserver* observer)
{
    return CreateForFile(owner, String(), initialPath, masks, newName, startFolder, limitMode, relative, observer);
}

Ptr<CUIDialogFile> CUIDialogFile::CreateForFile(const Ptr<CUIWindow>& owner, const String& historyVariable,
                                         const String& initialPath, const String& masks, bool newName,
                                         const String& startFolder, bool limitMode, bool relative,
                                         CUIDialogObserver* observer)
{
    return Shown(new CUIDialogFile(owner, MODE_FILE, initialPath, startFolder, limitMode, relative, masks, newName,
                                   observer, historyVariable));
}

Ptr<CUIDialogFile> CUIDialogFile::CreateForDirectory(const Ptr<CUIWindow>& owner, const String& historyVariable,
                                         const String& initialPath, const String& startFolder, bool limitMode,
                                         bool relative, CUIDialogObserver* observer)
{
    return Shown(new CUIDialogFile(owner, MODE_DIRECTORY, initialPath, startFolder, limitMode, relative, String(),
                                   false, observer, historyVariable));
}

Ptr<CUIDialogFile> CUIDialogFile::CreateWithRoots(const Ptr<CUIWindow>& owner, const String& initialPath, const String& masks,
                                         bool newName, const TDynArray<String>& roots, bool relative,
                                         CUIDialogObserver* observer)
{
    // The empty history variable means that a dialog with roots has no history row.
    return Shown(new CUIDialogFile(owner, MODE_FILE, initialPath, roots, relative, masks, newName, observer, String()));
}

CUIDialogFile::CUIDialogFile(const Ptr<CUIWindow>& owner, int32_t mode, const String& initialPath,
                             const String& startFolder, bool limitMode, bool relative, const String& masks,
                             bool newName, CUIDialogObserver* observer, const String& historyVariable)
    : CUIWindow(UniString(), -1, -1)
    , m_owner(owner)
    , m_folder(Make(Lower(Text(startFolder))))
    , m_mode(mode)
    , m_masks(masks)
    , m_observer(observer)
    , m_relative(relative)
    , m_newName(newName)
    , m_limitMode(limitMode)
    , m_historyVariable(historyVariable)
{
    SetStyleFlags(GetStyleFlags() & ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON));
    // The widgets must exist before Start, which fills m_list and sets the state of m_ok.
    BuildLayout();
    Start(Make(Backslashes(Text(initialPath))));
}

CUIDialogFile::CUIDialogFile(const Ptr<CUIWindow>& owner, int32_t mode, const String& initialPath,
                             const TDynArray<String>& roots, bool relative, const String& masks, bool newName,
                             CUIDialogObserver* observer, const String& historyVariable)
    : CUIWindow(UniString(), -1, -1)
    , m_owner(owner)
    , m_mode(mode)
    , m_masks(masks)
    , m_observer(observer)
    , m_relative(relative)
    , m_newName(newName)
    , m_limitMode(true)
    , m_historyVariable(historyVariable)
{
    SetStyleFlags(GetStyleFlags() & ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON));
    // The roots take the same form as the initial path, or the search below would miss on case or
    // slashes.
    for (uint32_t i = 0; i < roots.Count(); ++i)
        m_roots.PushBack(Make(EngineForm(roots[i])));
    const std::string initial = EngineForm(initialPath);
    if (m_roots.Count() > 0)
        m_folder = m_roots[0];
    // The first root contained in the initial path wins, so the order of the roots matters. With
    // "d:\a\" and "d:\b\", the path "D:/b/x.txt" becomes "d:\b\x.txt" and picks the second.
    // Without a match the first root stays; without roots m_folder is empty and BuildLayout takes
    // the current folder.
    for (uint32_t i = 0; i < m_roots.Count() && !initial.empty(); ++i)
        if (initial.find(Text(m_roots[i])) != std::string::npos)
        {
            m_folder = m_roots[i];
            break;
        }
    BuildLayout();
    Start(Make(initial));
}

void CUIDialogFile::Start(const String& initialPath)
{
    if (initialPath.IsEmpty())
    {
        FillList();
        // Called directly, so Ok and the name field fit the first selection whether or not the
        // list reports it.
        OnListChanged();
    }
    else
        NavigateTo(Make(Lower(Text(initialPath))));
}

void CUIDialogFile::BuildLayout()
{
    if (m_folder.IsEmpty())
        m_folder = Make(Lower(Text(CFileSystem::GetCurrentFolder())));
    // "d:/work" becomes "d:\work\". The limit, the base and the joining of names below rely on the
    // separator at the end.
    m_folder = Make(AppendPathSeparator(Backslashes(Text(m_folder))));
    // m_limit is the folder that ChangeFolder does not leave, and m_base is what WithoutBase cuts
    // from a result. The base is set only here, so a relative dialog without the limit mode
    // reports full paths.
    if (m_limitMode)
    {
        if (m_relative && m_base != m_folder)
            m_base = m_folder;
        m_limit = m_folder;
    }
    if (m_mode == MODE_FILE)
        SetCaption(UniString("Choose file"), kDialogCaptionCharacters);
    else if (m_mode == MODE_DIRECTORY)
        SetCaption(UniString("Choose directory"), kDialogCaptionCharacters);

    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(-1.0f, -1));
    SetContent(Ptr<CUIContainer>(grid.Get()));
    SetModal(true);
    SetWidth(kDialogWidth);

    // Counts on only when a row is really used, so optional rows that are left out leave no gap
    // above the buttons.
    int32_t row = 0;
    if (m_roots.Count() >= 2)
    {
        m_rootsBox = new CUIControlComboBox(m_roots, m_folder);
        m_rootsBox->AddObserver(this);
        grid->AddItem(Ptr<CUIItem>(m_rootsBox.Get()), row++, 0, 1, 2, UniString(), -1);
    }
    m_list = new CUIControlListBox(UniString());
    m_list->SetRowLimits(kListRows, kListRows);
    m_list->AddObserver(this);
    grid->AddItem(Ptr<CUIItem>(m_list.Get()), row++, 0, 1, 2, UniString(), -1);
    if (m_mode == MODE_FILE && m_newName)
    {
        m_nameEdit = new CUIControlLineEdit(UniString(), -1);
        m_nameEdit->AddObserver(this);
        grid->AddItem(Ptr<CUIItem>(m_nameEdit.Get()), row, 0, 1, 2, UniString(), -1);
        grid->SetRowFlag(row++, false);
    }
    if (!m_historyVariable.IsEmpty())
        if (const CVar* history = FindCVar(m_historyVariable))
        {
            m_historyBox = CreateHistoryComboBox(*history, this, true);
            grid->AddItem(Ptr<CUIItem>(m_historyBox.Get()), row, 0, 1, 2, UniString("History"), -1);
            grid->SetRowFlag(row++, false);
        }
    m_ok = new CUIControlButton(UniString("Ok"));
    m_cancel = new CUIControlButton(UniString("Cancel"));
    m_ok->AddObserver(this);
    m_cancel->AddObserver(this);
    grid->AddItemAt(Ptr<CUIItem>(m_ok.Get()), row, 1, UniString(), -1);
    grid->AddItemAt(Ptr<CUIItem>(m_cancel.Get()), row, 0, UniString(), -1);
    grid->SetRowFlag(row, false);

    SWindowRectText rect;
    // Comes after SetWidth, so a stored placement wins over the default width; text that cannot be
    // read leaves the default.
    if (ReadWindowRectText(e_window_file_chooser.GetString(), rect))
        SetPlacement(rect.x, rect.y, rect.width, rect.height);
}

void CUIDialogFile::FillList()
{
    const std::string folder = Text(m_folder);
    // One pass over the folder gives both lists (a folder of thousands of
    // files is read once); the files are then matched against the masks.
    TDynArray<String> entries;
    TDynArray<String> folders;
    Files().FindFilesAndFolders(m_folder, String("*"), entries, folders, false);
    TDynArray<String> files;
    if (m_mode == MODE_FILE)
    {
        TDynArray<String> masks;
        // With "*.wav;*.ogg" a file needs to match one mask, and the break below keeps it from
        // being listed twice. Empty pieces are skipped, so an empty mask text lists no files.
        SplitString(m_masks, String(";"), masks);
        for (uint32_t i = 0; i < entries.Count(); ++i)
        {
            const char* path = entries[i].GetText();
            const char* slash = std::strrchr(path, '\\');
            // The masks are matched against the bare name, without the folder in front.
            const char* name = slash != nullptr ? slash + 1 : path;
            for (uint32_t m = 0; m < masks.Count(); ++m)
                if (!masks[m].IsEmpty() && QNSys::MatchesMask(name, masks[m].GetText()))
                {
                    files.PushBack(entries[i]);
                    break;
                }
        }
    }
    SortBytes(files);
    SortBytes(folders);

    TUIValueLabels rows;
    m_folderKeys.Clear();
    // The parent: the last "\" before the folder's own.
    const size_t parentEnd = folder.size() >= 2 ? folder.find_last_of('\\', folder.size() - 2) : std::string::npos;
    std::string parent;
    // In "d:\work\art\" the search skips the last separator and finds the one at index 7, so the
    // parent is "d:\work\". For "d:\" it finds none, and there is no "[..]" row.
    if (parentEnd != std::string::npos)
    {
        parent = Lower(folder.substr(0, parentEnd + 1));
        m_folderKeys.Insert(Make(parent));
        rows.PushBack(TPair<UniString, UniString>(UniString(Make(parent)), UniString("[..]")));
    }
    for (uint32_t i = 0; i < folders.Count(); ++i)
    {
        const std::string key = EngineForm(folders[i]);
        // In "d:\work\" the entry "d:\work\art\" is cut to "art\", loses its last character and is
        // shown as "[art]". The key keeps the full path, because that is what selecting the row
        // returns.
        std::string name = RemoveAll(key, folder);
        if (!name.empty())
            name.pop_back();
        m_folderKeys.Insert(Make(key));
        rows.PushBack(TPair<UniString, UniString>(UniString(Make(key)), UniString(Make("[" + name + "]"))));
    }
    for (uint32_t i = 0; i < files.Count(); ++i)
    {
        const std::string key = EngineForm(files[i]);
        rows.PushBack(TPair<UniString, UniString>(UniString(Make(key)), UniString(Make(RemoveAll(key, folder)))));
    }
    m_list->SetItems(rows);

    const UniString previous(m_previousFolder);
    // After a step up, the folder just left is selected: coming from "d:\work\art\" to "d:\work\",
    // the row "[art]". After a step down the previous folder is the parent itself, and the other
    // branch selects that row.
    if (!m_previousFolder.IsEmpty() && m_folderKeys.Contains(m_previousFolder) && m_list->HasValue(previous) &&
        Text(m_previousFolder) != parent)
        m_list->SetValue(previous);
    else
        m_list->SetValue(UniString(Make(parent)));
}

void CUIDialogFile::ChangeFolder(const String& path)
{
    // The separator is added before the limit is tested, so that "d:\work" passes a limit of
    // "d:\work\" while "d:\work2" does not. A refused folder leaves both m_folder and the list as
    // they were.
    const std::string folder = AppendPathSeparator(Text(path));
    if (!m_limit.IsEmpty() && !StartsWith(folder, Text(m_limit)))
        return;
    m_folder = Make(folder);
    FillList();
}

void CUIDialogFile::NavigateTo(const String& given)
{
    // Expects lower-case text with backslashes, since it is looked up among row keys of that form.
    std::string path = Text(given);
    if (path.empty())
        return;
    if (!CFileSystem::IsAbsolutePath(given))
        path = Text(m_folder) + path;
    std::string search = path;
    // Without its last separator a folder is treated like a file: "d:\work\art\" opens "d:\work\"
    // and selects the row of "art" in it.
    if (!search.empty() && search.back() == '\\')
        search.pop_back();
    const size_t slash = search.find_last_of('\\');
    m_folder = Make(AppendPathSeparator(Backslashes(slash == std::string::npos ? std::string() : path.substr(0, slash))));
    FillList();
    OnListChanged();
    const UniString key(Make(path));
    if (m_list->HasValue(key))
    {
        m_list->SetValue(key);
        return;
    }
    const size_t last = path.find_last_of('\\');
    const std::string folder = last == std::string::npos ? std::string() : path.substr(0, last);
    if ((!m_limitMode || StartsWith(folder, Text(m_limit))) && folder != Text(m_folder))
        m_folder = Make(folder);
}

void CUIDialogFile::OnListChanged()
{
    // In directory mode the selection has no effect on Ok.
    if (m_mode != MODE_FILE || !m_list)
        return;
    const String selected = m_list->GetValueString();
    const bool folder = m_folderKeys.Contains(selected);
    m_ok->SetDisabled(folder || selected.IsEmpty());
    // The label goes into the name field and not the value, because the label has no folder in
    // front and Accept adds m_folder itself.
    if (m_newName && m_nameEdit)
        m_nameEdit->SetValueFromText(folder ? UniString() : m_list->GetSelectedText());
}

String CUIDialogFile::WithoutBase(const String& path) const
{
    // With the base "d:\work\" the path "d:\work\art\a.txt" becomes "art\a.txt".
    return m_base.IsEmpty() ? path : Make(RemoveAll(Text(path), Text(m_base)));
}

void CUIDialogFile::Accept()
{
    String result;
    if (m_mode == MODE_DIRECTORY)
        result = WithoutBase(m_list->GetValueString());
    else if (m_newName && m_nameEdit && !m_nameEdit->GetValueText().IsEmpty())
        result = WithoutBase(Make(Text(m_folder) + Text(m_nameEdit->GetValueString())));
    else
    {
        const String selected = m_list->GetValueString();
        // A folder is no result in file mode; the dialog stays open and nothing is reported.
        if (m_folderKeys.Contains(selected))
            return;
        result = WithoutBase(selected);
    }
    // Keeps the dialog alive through the observer's call, as the members are still read after it.
    const Ptr<CUIItem> self(this);
    if (m_observer != nullptr)
    {
        if (m_mode == MODE_DIRECTORY)
            m_observer->OnDirectoryChosen(dialogId, result);
        else
            m_observer->OnFileChosen(dialogId, result);
    }
    if (!m_historyVariable.IsEmpty())
        if (CVar* history = FindCVar(m_historyVariable))
            AddToHistory(*history, result, Ptr<CUIControl>());
    CUIItem::DestroyDeferred(self);
}

void CUIDialogFile::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* sender = control.Get();
    if (m_rootsBox && sender == m_rootsBox.Get())
    {
        // The limit must change first: ChangeFolder tests against it and would refuse a root
        // outside the old one.
        m_limit = m_rootsBox->GetValueString();
        ChangeFolder(m_limit);
    }
    else if (m_historyBox && sender == m_historyBox.Get())
    {
        CVar* history = FindCVar(m_historyVariable);
        // The box is emptied at the end of this branch; should that be reported as a change, it
        // stops here.
        if (history == nullptr || m_historyBox->GetValueText().IsEmpty())
            return;
        const String chosen = m_historyBox->GetValueString();
        std::string path = Text(chosen);
        if (!CFileSystem::IsAbsolutePath(chosen) && !m_base.IsEmpty())
            path = Text(m_base) + path;
        NavigateTo(Make(Lower(path)));
        // The entry is stored as it was picked, not as the full path made from it.
        AddToHistory(*history, chosen, Ptr<CUIControl>(m_historyBox.Get()));
        m_historyBox->SetValueFromText(UniString());
    }
    else if (m_nameEdit && sender == m_nameEdit.Get())
        m_ok->SetDisabled(m_nameEdit->GetValueText().IsEmpty());
    else if (m_list && sender == m_list.Get())
        OnListChanged();
    else if (m_cancel && sender == m_cancel.Get())
    {
        const Ptr<CUIItem> self(this);
        if (m_observer != nullptr)
            m_observer->OnDialogCancelled(dialogId);
        CUIItem::DestroyDeferred(self);
    }
    else if (m_ok && sender == m_ok.Get())
        Accept();
}

void CUIDialogFile::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    // Only the press counts; acting on the release too would open a second folder or accept twice.
    if (!down || !m_list || control.Get() != m_list.Get())
        return;
    if (key != ui_keys::kKeyEnter && key != ui_keys::kKeyDoubleClick)
        return;
    const String selected = Make(Lower(Text(m_list->GetValueString())));
    if (m_folderKeys.Contains(selected))
    {
        // Remembered before the change, because FillList reads it to choose the row to select.
        m_previousFolder = m_folder;
        ChangeFolder(selected);
    }
    else if (m_mode == MODE_FILE)
        Accept();
}

void CUIDialogFile::SetRootDisplayPrefix(const String& prefix)
{
    if (m_roots.Count() < 2 || prefix.IsEmpty() || !m_rootsBox)
        return;
    // The slashes are turned but the case is kept. The roots are lower case, so a prefix with
    // capitals cuts nothing.
    const std::string shown = Backslashes(Text(prefix));
    TDynArray<TPair<String, String>> items;
    // Only the label is shortened: with the prefix "d:\game\" the root "d:\game\data\" is shown as
    // "data\", while its value stays the full path that becomes the limit.
    for (uint32_t i = 0; i < m_roots.Count(); ++i)
        items.PushBack(TPair<String, String>(m_roots[i], Make(RemoveAll(Text(m_roots[i]), shown))));
    m_rootsBox->SetOptions(items);
}

void CUIDialogFile::Detach()
{
    const Ptr<CUIItem> self(this);
    // m_ok also marks the first call. A repeated Detach finds it null and does not store the
    // placement again, and the placement is read before Close.
    if (m_ok)
    {
        const SUIWindowPlacement placement = GetPlacement();
        e_window_file_chooser.SetString(
            FormatWindowRectText({placement.x, placement.y, placement.width, placement.height}));
    }
    m_observer = nullptr;
    Close();
    if (m_owner && !m_owner->IsDetached())
        m_owner->Activate(true, true);
    m_owner = nullptr;
    // The children go last; after this the null tests in OnValueChanged and OnKey turn late events
    // away.
    m_rootsBox = nullptr;
    m_historyBox = nullptr;
    m_list = nullptr;
    m_nameEdit = nullptr;
    m_ok = nullptr;
    m_cancel = nullptr;
    SetClosed();
}
