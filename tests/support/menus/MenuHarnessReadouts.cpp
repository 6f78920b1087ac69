// The harness's input ring, its read-outs (the top dialog, items by caption
// or by the page their row leads to, files on disk) and its optional real
// save system.

#include "support/menus/MenuHarness.h"

#include "input/InputBindings.h"
#include "menus/GameMenu.h"
#include "menus/options/GameMenuOptionsBase.h"
#include "save/SaveSystem.h"
#include "support/FakeSaveServices.h"
#include "ui/UIContainerGrid.h"
#include "ui/controls/UIDialogContainer.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Strips spaces only, not tabs or line breaks. For "  Yes " the first kept index is 2 and the last
// 4, so 4 - 2 + 1 = 3 characters remain; a text of spaces alone returns early as empty.
std::string Trimmed(const UniString& text)
{
    std::string narrow = CMenuHarness::Narrow(text);
    const size_t first = narrow.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return narrow.substr(first, narrow.find_last_not_of(' ') - first + 1);
}

// The item's children in their containers' row order (order keys), so a
// search meets rows as the player sees them.
std::vector<CUIItem*> OrderedChildren(CUIItem& item)
{
    // A separate list lets callers go on walking when an update changes the item's own children.
    // Entries may be null, so callers check each one.
    std::vector<CUIItem*> children;
    if (auto* container = dynamic_cast<CUIContainer*>(&item))
    {
        for (const auto& entry : container->GetOrderMap())
            children.push_back(entry.value);
        return children;
    }
    // Items that are not containers have no row order; their children come in the set's own order.
    for (TSet<Ptr<CUIItem>>::Iterator it(item.GetChildren()); !it.AtEnd(); it.Next())
        children.push_back(it->Get());
    return children;
}

void UpdateTree(CUIItem& item)
{
    // The item goes first and its children are listed afterwards, so children added by its update
    // are visited in the same pass.
    item.Update();
    for (CUIItem* child : OrderedChildren(item))
        if (child != nullptr)
            UpdateTree(*child);
}

// Tests each child before its descendants, and finishes one child's subtree before the next
// sibling. The item passed in is not tested itself.
CUIItem* FindCaptioned(CUIItem& item, const std::string& caption)
{
    auto* grid = dynamic_cast<CUIContainerGrid*>(&item);
    for (CUIItem* child : OrderedChildren(item))
    {
        if (child == nullptr)
            continue;
        if (grid != nullptr)
        {
            // The caption is kept in the grid's cell, not in the child, so a match on a row's
            // label returns the control beside it.
            const CUIContainerGrid::CChildExtraInfo* cell = grid->FindCell(Ptr<CUIItem>(child));
            if (cell != nullptr && Trimmed(cell->caption) == caption)
                return child;
        }
        if (auto* control = dynamic_cast<CUIControl*>(child))
            if (Trimmed(control->GetValueText()) == caption)
                return child;
        if (CUIItem* found = FindCaptioned(*child, caption))
            return found;
    }
    return nullptr;
}

} // namespace

void CMenuHarness::PushKey(int32_t code, bool down, int32_t virtualKey)
{
    // The fields are type, code, down as 1 or 0, and virtual key; DrainInput reads them back in
    // this order.
    m_ring.push_back(SSystemEvent{ESET_KEY, code, down ? 1 : 0, virtualKey});
}

void CMenuHarness::PressKey(int32_t code, int32_t virtualKey)
{
    // Both records drain in the same Frame, so the key is already up again when the manager and
    // the items update.
    PushKey(code, true, virtualKey);
    PushKey(code, false, virtualKey);
}

void CMenuHarness::PushChar(char16_t character)
{
    m_ring.push_back(SSystemEvent{ESET_CHAR, int32_t(character), 0, 0});
}

CInputBindings& CMenuHarness::Bindings()
{
    // This is the table input is routed through, not the store passed to the constructor for the
    // pages to edit.
    return m_saveInput->bindings;
}

void CMenuHarness::UpdateUndrawnItems()
{
    // A handler may close a window: the copy keeps the walk whole.
    const TDynArray<Ptr<CUIWindow>> stack = forms->GetStack();
    // Shown is tested as each window is reached, so one hidden by an earlier window's handler is
    // skipped.
    for (const Ptr<CUIWindow>& window : stack)
        if (window->IsShown() && window->GetContent())
            UpdateTree(*window->GetContent());
}

void CMenuHarness::DrainInput()
{
    // A key may open a page that pushes no records, but a handler could: the
    // records present now are this frame's.
    for (size_t count = m_ring.size(); count > 0 && !m_ring.empty(); --count)
    {
        // Copied before the pop, since the front element is gone afterwards. If two records wait
        // and the first handler pushes a third, the count ends after two and the third stays for
        // the next Frame.
        const SSystemEvent event = m_ring.front();
        m_ring.pop_front();
        if (event.type == ESET_KEY)
            Bindings().OnKey(event.a, event.b != 0, event.c);
        else if (event.type == ESET_CHAR)
            Bindings().OnChar(event.a);
    }
}

CMenuHarness::SDialogView CMenuHarness::TopDialog()
{
    SDialogView view;
    auto* dialog = dynamic_cast<CUIDialogContainer*>(forms->GetTopWindow().Get());
    if (dialog == nullptr)
        return view;
    view.open = true;
    view.id = dialog->dialogId;
    view.caption = Trimmed(dialog->GetCaption());
    if (auto* question = dynamic_cast<CUIDialogQuestion*>(dialog))
        view.text = Trimmed(question->GetDisplayedText());
    // Missing buttons are skipped, so a position in the list need not be the button's index:
    // without button 0, button 1's caption comes first.
    for (int32_t i = 0; i < 3; ++i)
        if (const Ptr<CUIControlButton>& button = dialog->GetButton(i))
            view.buttons.push_back(Trimmed(button->GetValueText()));
    return view;
}

CUIItem* CMenuHarness::FindByCaption(const std::string& caption, CUIWindow* window)
{
    const Ptr<CUIWindow> top = forms->GetTopWindow();
    CUIWindow* searched = window != nullptr ? window : top.Get();
    if (searched == nullptr || !searched->GetContent())
        return nullptr;
    CUIItem& content = *searched->GetContent();
    // The content item is checked here because FindCaptioned looks only below the item it is
    // given.
    if (auto* control = dynamic_cast<CUIControl*>(&content))
        if (Trimmed(control->GetValueText()) == caption)
            return &content;
    return FindCaptioned(content, caption);
}

CUIItem* CMenuHarness::FindRowByPage(const std::string& page)
{
    CUIWindow* open = manager->GetOpenPage();
    if (auto* menu = dynamic_cast<CGameMenu*>(open))
    {
        for (uint32_t key = 0; key < menu->GetItemCount(); ++key)
        {
            // Keys are tried from 0 up to the item count, and a key without a row is passed over.
            const CGameMenu::CItem* row = menu->FindItem(int32_t(key));
            if (row != nullptr && page == row->m_target.GetText())
                return row->m_item.Get();
        }
        return nullptr;
    }
    if (auto* options = dynamic_cast<CGameMenuOptionsBase*>(open))
        return options->FindNamedItem(String(page.c_str())).Get();
    return nullptr;
}

std::string CMenuHarness::ReadFile(const std::string& path) const
{
    // Binary mode keeps line endings exactly as written. A missing file reads as empty, just like
    // an empty one; FileExists tells them apart.
    std::ifstream in(m_folder / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CMenuHarness::FileExists(const std::string& path) const
{
    std::error_code error;
    // The error_code form answers false instead of throwing, and a folder also gives false.
    return std::filesystem::is_regular_file(m_folder / path, error);
}

void CMenuHarness::StartSaveSystem(std::initializer_list<CVar*> variables)
{
    std::filesystem::create_directories(m_folder / kProfileFolder);
    m_saveConsole = std::make_unique<CFakeSaveConsole>(*m_files);
    for (CVar* variable : variables)
        m_saveConsole->variables.Insert(variable);
    SSaveServices services;
    services.console = m_saveConsole.get();
    services.input = m_saveInput.get();
    m_saveSystem = std::make_unique<CSaveSystem>(*m_files, services);
    m_saveSystem->Start(String("local"));
    // The hook looks up m_saveSystem when it is called. The destructor shuts the manager down
    // before releasing the save system, so a save during shutdown still finds it.
    saves.onSaveConfig = [this] { m_saveSystem->SaveConfigAndBinds(String()); };
}
