/*
 * Runs a standard menu page from its list of rows to its teardown. Rows are only recorded at
 * first; opening the page turns them into controls, and each button is entered in a second map
 * that leads from the control back to its row. An activated button is looked up there, and its
 * command or target goes to the menu manager, which decides whether the page leaves. The manager's
 * focus hint is the state shared between pages: a leaving page writes it, and the next focus
 * restore reads and clears it. Rows must be added before the page opens, as the controls are built
 * once.
 */
#include "menus/GameMenu.h"
#include "menus/MenuEvents.h"
#include "ui/UIKeys.h"

#include "core/StringBuffer.h"

#include "app/EventManager.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/MenuDialogs.h"
#include "menus/MenuSeparatorStyle.h"
#include "menus/pages/CaptionRow.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
const String& Back()
{
    // Built on the first call from the constant's text, so the comparison in OnValueChanged does
    // not depend on when the constant group itself is constructed.
    static const String name(FrontEndNames.GetText(EFrontEndName::Back));
    return name;
}

constexpr int32_t kSeparatorAlignment = 0x1000;

int32_t PageStyleFlags(const UniString& caption)
{
    // Starts from the low seven flag bits and takes away what a fixed page must not offer:
    // dragging, minimizing, closing and resizing by its frame. An empty caption also loses the
    // caption bar.
    int32_t flags = 0x7F & ~(UI_WINDOW_DRAGGABLE | UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON |
                             UI_WINDOW_RESIZABLE);
    if (caption.IsEmpty())
        flags &= ~UI_WINDOW_CAPTION;
    return flags | UI_WINDOW_FOCUS_WRAPS;
}

// Targets that ask a question, play a video or leave the menus while the
// page that leads there stays open.
bool KeepsPageOpen(const String& target)
{
    for (EGameMenuPage page : {EGameMenuPage::CreditsVideo, EGameMenuPage::RestartLevel, EGameMenuPage::Exit,
                               EGameMenuPage::ReturnToMain, EGameMenuPage::ResumeGame})
        if (IsGameMenuPage(target, page))
            return true;
    return false;
}

} // namespace

CGameMenu::CGameMenu(CGameMenuManager& manager, const UniString& caption, int32_t separatorLayout)
    : IMenuWindow(caption, PageStyleFlags(caption), IMenuWindow::kPageAlignment), m_manager(manager),
      m_separatorLayout(separatorLayout)
{
    // The skin comes first because the row spacing below is one line height of the skin read back
    // through GetSkin.
    SetSkin(manager.GetSkin());
    SetFrameBlendTimes(manager.GetWindowFadeIn(), manager.GetWindowFadeOut());
    // One manager setting drives both the animated close and the window sounds.
    SetAnimatedClose(manager.GetWindowReverseOnDestroy());
    SetWindowSounds(manager.GetWindowReverseOnDestroy());
    // RebuildItems and AppendSeparator cast the content back to this type; with another kind of
    // content no rows would be built.
    Ptr<CUIContainerOrder> content(new CUIContainerOrder(-1.0f, -1));
    content->SetSpacing(GetLineHeight(GetSkin()));
    content->SetLayoutOption(false);
    SetContent(Ptr<CUIContainer>(content.Get()));
    if (CEventManager* events = manager.GetServices().events)
    {
        events->Subscribe(menu_events::NoPadConnected(), this);
        events->Subscribe(menu_events::UserChanged(), this);
    }
}

CGameMenu::~CGameMenu()
{
    // The manager is held by reference and is used here, so it must outlive its pages. A movies
    // page that lost its pad has already dropped the first subscription and passes here again.
    if (CEventManager* events = m_manager.GetServices().events)
    {
        events->Unsubscribe(menu_events::NoPadConnected(), this);
        events->Unsubscribe(menu_events::UserChanged(), this);
    }
    m_dialog = nullptr;
    m_namedControls.Clear();
    m_controlRows.Clear();
    m_items.Clear();
}

// ---- Rows

CGameMenu::CItem& CGameMenu::NewRow(int32_t kind, int32_t alignment, bool stretch, int32_t& key)
{
    // Keys count up from 0, so three rows get 0, 1 and 2. This stays unique because single rows
    // are never removed; a removal would let the count repeat a key still in use.
    key = static_cast<int32_t>(m_items.Count());
    // The reference points into the map's own entry, so what the caller fills in afterwards is
    // stored directly.
    CItem& item = m_items.Insert(key).value->value;
    item.m_kind = kind;
    item.m_alignment = alignment;
    item.m_stretch = stretch;
    return item;
}

int32_t CGameMenu::AddItem(const UniString& caption, const String& target, int32_t alignment, bool stretch,
                           int32_t textAlignment, const String& style)
{
    // A row added here has a target and no command, and a command row the reverse, so
    // OnValueChanged acts on just one of them. The button itself does not exist until
    // RebuildItems.
    int32_t key = 0;
    CItem& item = NewRow(kKindButton, alignment, stretch, key);
    item.m_text = caption;
    item.m_target = target;
    item.m_textAlignment = textAlignment;
    item.m_style = style;
    return key;
}

int32_t CGameMenu::AddCommandItem(const UniString& caption, const String& command, int32_t alignment, bool stretch,
                                  int32_t textAlignment)
{
    int32_t key = 0;
    CItem& item = NewRow(kKindButton, alignment, stretch, key);
    item.m_text = caption;
    item.m_command = command;
    item.m_textAlignment = textAlignment;
    return key;
}

int32_t CGameMenu::AddControlItem(const Ptr<CUIItem>& control, int32_t alignment, bool stretch,
                                  const UniString& label)
{
    int32_t key = 0;
    CItem& item = NewRow(kKindControl, alignment, stretch, key);
    // The control exists already, so SetItemDisabled reaches it even before the page is built. It
    // is not entered in m_controlRows, and the page does not observe it here.
    item.m_item = control;
    item.m_label = label;
    return key;
}

void CGameMenu::SetItemDisabled(int32_t rowId, bool disabled)
{
    auto* entry = m_items.Find(rowId);
    if (entry == nullptr)
        return;
    CItem* item = &entry->value;
    item->m_disabled = disabled;
    // A button row has no control before RebuildItems; the flag stored above is applied when the
    // button is made.
    if (item->m_item)
        item->m_item->SetDisabled(disabled);
}

void CGameMenu::AddNamedControl(const String& name, const Ptr<CUIControl>& control)
{
    m_namedControls.Insert(name).value->value = control;
}

const CGameMenu::CItem* CGameMenu::FindItem(int32_t rowId) const
{
    const auto* entry = m_items.Find(rowId);
    return entry != nullptr ? &entry->value : nullptr;
}

// ---- Building and leaving

void CGameMenu::RebuildItems()
{
    if (m_itemsBuilt)
        return;
    // Set before the content is checked, so a failed cast is not tried again. Rows added after
    // this point get no button and no place in the content.
    m_itemsBuilt = true;
    CUIContainerOrder* content = dynamic_cast<CUIContainerOrder*>(GetContent().Get());
    if (content == nullptr)
        return;
    content->SetLayoutOption(false);
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const bool hasSeparatorStyle = skin && skin->HasStyle(MenuSeparatorStyle());
    const int32_t rows = static_cast<int32_t>(m_items.Count());
    int32_t row = 0;
    for (TMap<int32_t, CItem>::Iterator it(m_items); !it.AtEnd(); it.Next())
    {
        ++row;
        CItem& item = it->value;
        if (item.m_kind == kKindButton)
        {
            // Two blanks go on each side: a caption of 4 characters becomes 8.
            Ptr<CUIControlButton> button(new CUIControlButton(UniString(u"  ") + item.m_text + u"  "));
            button->SetStyleOverride(item.m_style.IsEmpty() ? SkinStyleNames.Of(ESkinStyleName::ButtonMenu)
                                                            : item.m_style);
            button->SetTextAlignment(item.m_textAlignment == -1 ? kDefaultTextAlignment : item.m_textAlignment);
            // The measured minimum is the preferred width.
            button->minimumIsPreferred = true;
            button->AddObserver(this);
            item.m_item = Ptr<CUIItem>(button.Get());
            // OnValueChanged receives only the control; this entry leads it back to the row's key.
            m_controlRows.Insert(item.m_item).value->value = it.Key();
        }
        // Control rows are skipped, so a control its builder disabled directly is not enabled
        // again by the row's default flag.
        if (item.m_kind != kKindControl && item.m_item)
            item.m_item->SetDisabled(item.m_disabled);
        content->Append(item.m_item, item.m_label, item.m_alignment, item.m_stretch);
        const bool beforeLast = m_separatorLayout == SEPARATOR_GAP_BEFORE_LAST ||
                                m_separatorLayout == SEPARATOR_PICTURE_BEFORE_LAST;
        // With three rows this holds after the second, which puts the separator between the second
        // and third. With a single row it would need row 0, so none is added.
        if (beforeLast && row == rows - 1)
            AppendSeparator(m_separatorLayout == SEPARATOR_PICTURE_BEFORE_LAST && hasSeparatorStyle, -1);
    }
    if (m_separatorLayout == SEPARATOR_PICTURE_AFTER_LAST && hasSeparatorStyle)
        AppendSeparator(true, kSeparatorAlignment);
    // Focus is not set here: the restore comes back through OnEvent as the FocusPrevious event.
    PostFocusRestore(m_manager.GetServices().events);
}

void CGameMenu::AppendSeparator(bool picture, int32_t alignment)
{
    CUIContainerOrder* content = dynamic_cast<CUIContainerOrder*>(GetContent().Get());
    Ptr<CUIControlLabel> label(new CUIControlLabel(UniString()));
    if (picture)
    {
        label->SetStyleOverride(MenuSeparatorStyle());
        alignment = kSeparatorAlignment;
    }
    else
    {
        // No height: it only adds one more gap of row spacing.
        label->collapseWhenEmpty = true;
        alignment = -1;
    }
    content->Append(Ptr<CUIItem>(label.Get()), UniString(), alignment, m_stretchSeparators);
}

void CGameMenu::Open()
{
    RebuildItems();
    Show(true, true);
    Activate(true, true);
}

void CGameMenu::Leave()
{
    // Disabling comes first: the page lives on until the deferred destruction, and OnKey uses this
    // state to swallow Escape in the meantime. Destruction is deferred because OnValueChanged
    // calls this while the page's own button is still reporting.
    SetDisabled(true);
    m_manager.SetFocusHint(m_manager.GetOpenMenuName());
    CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
}

void CGameMenu::GoBack()
{
    // The pop comes before Leave, which reads the open page's name for the focus hint.
    m_manager.PopMenu();
    Leave();
}

void CGameMenu::SetStatusText(const UniString& text, int32_t minChars)
{
    SetCaption(text, minChars);
}

void CGameMenu::SetFrameBackground(const char* frame)
{
    CStringBuffer name;
    name.Append(frame);
    name.Append(m_manager.GetWindowAnimatixSuffix().GetText());
    SetBackground(String(name.GetText()));
}

// ---- Input and events

bool CGameMenu::OnKey(int32_t key, bool down)
{
    if (down)
        RestoreFocusBeforeKey();
    // Only the press of the two back keys is handled here; their release and all other keys go to
    // the window.
    if (!down || (key != ui_keys::kKeyEscape && key != ui_keys::kKeyPadBack))
        return CUIWindow::OnKey(key, down);
    // A page that has led elsewhere stays the active window to the frame's
    // end: going back from it would pop the page it just asked for.
    if (IsDisabled())
        return true;
    const int32_t size = m_manager.GetMenuStackSize();
    const String top = m_manager.GetTopMenu();
    // Main with a stack of 1 has nothing beneath it, so Escape does nothing there; with a stack of
    // 2 it pops. The key counts as handled either way.
    const bool mainAlone = IsGameMenuPage(top, EGameMenuPage::Main) && size == 1;
    const bool noWayBack = IsGameMenuPage(top, EGameMenuPage::LevelCompleted) ||
                           IsGameMenuPage(top, EGameMenuPage::Death) ||
                           IsGameMenuPage(top, EGameMenuPage::CreditsFinal);
    if (!mainAlone && !noWayBack)
        m_manager.PopMenu();
    return true;
}

bool CGameMenu::WantsKey(int32_t key)
{
    // The base class is called for its effects only; its answer is dropped.
    CUIWindow::WantsKey(key);
    return true;
}

bool CGameMenu::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (m_pageDetached)
        return true;
    if (name == menu_events::FocusPrevious())
    {
        if (TakeFocusRestoreEvent())
            RestoreFocus();
        return true;
    }
    if (name == menu_events::NoPadConnected())
    {
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        const Ptr<CUIWindow> top = forms != nullptr ? forms->GetTopWindow() : Ptr<CUIWindow>();
        // A repeated event while this page's message is on top must not stack a second one.
        if (m_dialog && top == m_dialog)
            return true;
        const String& open = m_manager.GetOpenMenuName();
        if (IsGameMenuPage(open, EGameMenuPage::Artbook))
            m_manager.PopMenu();
        else if (IsGameMenuPage(open, EGameMenuPage::Movies))
        {
            m_manager.StopVideo(true);
            m_manager.PopMenu();
            // The page is on its way out, so another pad event must not stop the video and pop a
            // second time.
            if (CEventManager* events = m_manager.GetServices().events)
                events->Unsubscribe(menu_events::NoPadConnected(), this);
        }
        else
        {
            ShowMessageDialog(Ptr<CUIItem>(this), UniString(), m_manager.Translate("UI_label_no_pad"),
                              m_manager.Translate("UI_label_ok"), nullptr, GetSkin(), Ptr<CUIItem>());
            // The box is picked up as the top window right after it is shown, so nothing may open
            // a window between the two calls.
            m_dialog = forms != nullptr ? forms->GetTopWindow() : Ptr<CUIWindow>();
        }
        return true;
    }
    if (name == menu_events::UserChanged())
    {
        if (m_dialog)
        {
            CUIItem::DestroyDeferred(Ptr<CUIItem>(m_dialog.Get()));
            m_dialog = nullptr;
        }
        // Answering false leaves the event unconsumed, unlike the pad event above.
        return false;
    }
    return false;
}

void CGameMenu::RestoreFocus()
{
    FocusFromHint();
    m_manager.SetFocusHint(String());
}

void CGameMenu::FocusFromHint()
{
    const String hint = m_manager.GetFocusHint();
    if (hint.IsEmpty())
        return;
    // The hint is tried in a fixed order: the first-row name, then the named controls, then the
    // row targets. A named control therefore wins over a row leading to the same page.
    if (hint == String(FrontEndNames.GetText(EFrontEndName::FirstItem)))
    {
        for (TMap<int32_t, CItem>::Iterator it(m_items); !it.AtEnd(); it.Next())
            if (!it->value.m_disabled && it->value.m_item)
            {
                it->value.m_item->GrabFocus();
                return;
            }
        return;
    }
    if (const auto* named = m_namedControls.Find(hint))
    {
        if (named->value)
            named->value->GrabFocus();
        return;
    }
    // Command rows have an empty target and cannot match, as an empty hint has already returned.
    // The first matching row takes the focus.
    for (TMap<int32_t, CItem>::Iterator it(m_items); !it.AtEnd(); it.Next())
        if (it->value.m_target == hint && it->value.m_item)
        {
            it->value.m_item->GrabFocus();
            return;
        }
}

void CGameMenu::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Only buttons made by RebuildItems are in this map; a change from another control ends here.
    const auto* row = m_controlRows.Find(Ptr<CUIItem>(control.Get()));
    if (row == nullptr)
        return;
    const CItem* found = FindItem(row->value);
    if (found == nullptr)
        return;
    // The command and the page request re-enter the manager and may reach
    // this page: work on copies.
    const String command = found->m_command;
    const String target = found->m_target;
    if (!command.IsEmpty())
    {
        m_manager.GetServices().application->ExecuteLine(command);
        // A command may itself have asked for a page; only then does this page make way for it.
        if (!m_manager.GetRequestedPage().IsEmpty())
            Leave();
    }
    if (target.IsEmpty())
        return;
    if (target == Back())
        m_manager.PopMenu();
    else if (!m_manager.ShowMenu(target, 0))
        return;
    if (!KeepsPageOpen(target))
        Leave();
}

void CGameMenu::Detach()
{
    // Holds the page through the whole teardown, as the calls below may give back the last other
    // handle to it.
    const Ptr<CGameMenu> self(this);
    const bool first = !m_pageDetached;
    // Set before the window's own teardown, so events that arrive during it are already swallowed
    // by OnEvent.
    m_pageDetached = true;
    IMenuWindow::Detach();
    if (!first)
        return;
    // Rows of a page that never opened are in no content yet: the window's
    // hook does not reach them, and a container among them holds its
    // children in a cycle.
    for (TMap<int32_t, CItem>::Iterator it(m_items); !it.AtEnd(); it.Next())
        if (const Ptr<CUIItem> control = it->value.m_item)
            control->Detach();
    if (const Ptr<CUIWindow> dialog = m_dialog)
    {
        // The member is emptied before the box is torn down, so code that re-enters the page finds
        // no dialog; the local handle keeps the box alive for the call.
        m_dialog = nullptr;
        dialog->Detach();
    }
}

// ---- The placeholder page

Ptr<CUIWindow> BuildPlaceholderGameMenu(CGameMenuManager& manager, const String& name, int32_t argument)
{
    Ptr<CGameMenu> page(new CGameMenu(manager, UniString(name), CGameMenu::SEPARATOR_NONE));
    const Ptr<CUIWindowSkin>& skin = manager.GetSkin();
    // Without a skin the caption row gets an empty font name.
    const String font = skin ? skin->fonts[0] : String();
    page->AddControlItem(Ptr<CUIItem>(CreateCaptionRow(manager, UniString(name), font).Get()), -1, false,
                         UniString());
    page->AddItem(manager.Translate("UI_label_back"), String("__back"), -1, false, -1, String());
    // Both rows must be in place by now, since opening builds the controls.
    page->Open();
    return Ptr<CUIWindow>(page.Get());
}
