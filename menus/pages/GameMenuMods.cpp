/*
 * Lists the sub-folders of the data folder's "mods" as rows and lets the player switch mods on or
 * off and change their order. The widgets of a row stay in place: moving a mod swaps the data of
 * two rows and redraws both, so the maps from check boxes and arrows to row numbers never change.
 * Edits stay inside the page, where UpdatePending rebuilds the name lists and compares them with
 * those from the opening. Only OK writes them to g_mods_active and g_mods_order; Cancel leaves the
 * page without writing.
 */
#include "menus/pages/GameMenuMods.h"

#include "console/definitions/GameVars.h"
#include "filesystem/FileSystem.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/ModFolders.h"
#include "ui/UIFormsManager.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLabel.h"

namespace
{
constexpr int32_t kCellAlignment = 2048;

// The row's caption and description sit one under the other with no gap
// of their own: their margin (which is also their line spacing) is fixed
// at 0 instead of the skin's.
Ptr<CUIControlLabel> ZeroMarginLabel(const String& font)
{
    Ptr<CUIControlLabel> label(new CUIControlLabel(UniString()));
    label->SetFontName(font);
    label->SetMargin(0.0f);
    return label;
}

Ptr<CUIControlLabel> Arrow(const char* image, float size)
{
    return Ptr<CUIControlLabel>(new CUIControlLabel(UniString(), String(image), Vec2(size, size), 0xFFFFFFFFu));
}

// Without a skin the font name is empty, so the page can still be built.
String SkinFont(const Ptr<CUIWindowSkin>& skin, int32_t index) { return skin ? skin->fonts[index] : String(); }
} // namespace

// An enabled mod gets the skin's primary colour and a disabled one its PrimaryRO colour; without a
// skin both are white.
uint32_t CGameMenuMods::ColourOf(bool enabled) const
{
    const Ptr<CUIWindowSkin>& skin = GetManager().GetSkin();
    return skin ? skin->GetColor(SkinColourNames.Of(enabled ? ESkinColourName::Primary : ESkinColourName::PrimaryRO))
                : 0xFFFFFFFFu;
}

// Copies the row's data into its widgets. It has to follow each change to the caption, the info or
// the enabled state, because the widgets do not read these themselves.
void CGameMenuMods::CMod::Refresh(const CGameMenuMods& page)
{
    const uint32_t colour = page.ColourOf(m_enabled);
    m_captionLabel->SetValueFromText(m_caption);
    m_captionLabel->SetColorOverride(colour);
    m_infoLabel->SetValueFromText(m_info);
    m_infoLabel->SetColorOverride(colour);
    m_checkBox->SetChecked(m_enabled);
    if (m_grid)
        m_grid->SetItemSpan(Ptr<CUIItem>(m_captionLabel.Get()), m_info.IsEmpty() ? 2 : 1, 1);
}

// Works in stages: the folders are read into m_mods, each row gets its widgets, and then the saved
// order is applied by swapping rows. The swaps come last because they refresh widgets that must
// exist by then.
CGameMenuMods::CGameMenuMods(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_mods"), SEPARATOR_NONE)
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    SetSeparatorLayout(SEPARATOR_PICTURE_BEFORE_LAST);
    SetStretchSeparators(false);
    m_list = Ptr<CUIContainerOrder>(new CUIContainerOrder(-1.0f, 1024));

    // Kept as the raw text. If it names a mod whose folder is gone, the list rebuilt from the rows
    // differs from it, and OK is enabled from the start.
    m_savedActive = g_mods_active.GetString();
    const TDynArray<String> enabled = mod_folders::SplitNames(m_savedActive);
    const Ptr<CUIWindowSkin>& skin = manager.GetSkin();
    const float viewport = manager.GetServices().application->GetViewportHeight();
    // Leaves room for an ellipsis: with a viewport 1000 high and "..." 12 wide, the texts get 788,
    // and the arrows below are 30 in size.
    const float width = 0.8f * viewport - CUIFormsManager::MeasureUIText(u"...", SkinFont(skin, 0));
    const float arrowSize = 0.03f * viewport;

    TDynArray<String> paths;
    // Without a file system there are no rows, but the page still opens with its buttons.
    if (CFileSystem* files = GetFileSystem())
    {
        files->ListSubFolders(files->GetDataFolder() + "\\mods", paths, false);
        mod_folders::SortAndFilterPaths(paths);
        for (const String& path : paths)
        {
            CMod mod;
            mod.m_name = mod_folders::NameFromPath(path);
            String folder = path;
            // The file names are appended directly, so the path must end in a backslash. The test
            // for an empty path keeps the index of the last character from going below zero.
            if (!folder.IsEmpty() && folder.GetText()[folder.Length() - 1] != '\\')
                folder = folder + "\\";
            mod.m_caption = mod_folders::MakeCaption(files->ReadTextFile(folder + "caption.txt"), mod.m_name, width,
                                                     SkinFont(skin, 3));
            mod.m_info = mod_folders::MakeInfo(files->ReadTextFile(folder + "info.txt"), width, SkinFont(skin, 5));
            for (const String& name : enabled)
                mod.m_enabled = mod.m_enabled || name == mod.m_name;
            m_mods.PushBack(mod);
        }
    }

    const int32_t count = int32_t(m_mods.Count());
    const float spacing = skin ? skin->secondLineMetric : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // No mod is added from here on, so this reference and the row numbers put into the maps
        // stay valid.
        CMod& mod = m_mods[uint32_t(i)];
        mod.m_grid = Ptr<CUIContainerGrid>(new CUIContainerGrid(-1.0f, -1));
        mod.m_grid->SetSpacing(spacing, spacing);
        for (int32_t column = 0; column < 3; ++column)
            mod.m_grid->SetColumnFlag(column, false);
        mod.m_captionLabel = ZeroMarginLabel(SkinFont(skin, 1));
        mod.m_infoLabel = ZeroMarginLabel(SkinFont(skin, 5));
        // Column 3 holds the caption above the info; columns 0 to 2 hold the check box and the two
        // arrows, each spanning both rows.
        mod.m_grid->AddItem(Ptr<CUIItem>(mod.m_captionLabel.Get()), 0, 3, mod.m_info.IsEmpty() ? 2 : 1, 1,
                            UniString(), -1);
        mod.m_grid->AddItem(Ptr<CUIItem>(mod.m_infoLabel.Get()), 1, 3, 1, 1, UniString(), -1);
        mod.m_checkBox = Ptr<CUIControlCheckBox>(new CUIControlCheckBox(false));
        mod.m_checkBox->AddObserver(this);
        // The number stored is the row's position and not the mod's identity, which is why
        // SwapRows need not touch the maps.
        m_checkBoxes.Insert(Ptr<CUIControl>(mod.m_checkBox.Get())).value->value = i;
        mod.m_grid->AddItem(Ptr<CUIItem>(mod.m_checkBox.Get()), 0, 0, 2, 1, UniString(), kCellAlignment);
        Ptr<CUIControlLabel> up = Arrow("icon_up_ro", arrowSize);
        Ptr<CUIControlLabel> down = Arrow("icon_down_ro", arrowSize);
        // The first row cannot move up. Its arrow still takes its place in the grid but is not put
        // into the map, and m_upArrow stays unset, which MoveRow relies on. With three mods, rows
        // 1 and 2 can move up and rows 0 and 1 down; a single mod has neither.
        if (i > 0)
        {
            up->selectable = true;
            m_upArrows.Insert(Ptr<CUIControl>(up.Get())).value->value = i;
            up->AddObserver(this);
            mod.m_upArrow = up;
        }
        else
            up->SetColorOverride(0);
        if (i < count - 1)
        {
            down->selectable = true;
            m_downArrows.Insert(Ptr<CUIControl>(down.Get())).value->value = i;
            down->AddObserver(this);
            mod.m_downArrow = down;
        }
        else
            down->SetColorOverride(0);
        mod.m_grid->AddItem(Ptr<CUIItem>(up.Get()), 0, 1, 2, 1, UniString(), kCellAlignment);
        mod.m_grid->AddItem(Ptr<CUIItem>(down.Get()), 0, 2, 2, 1, UniString(), kCellAlignment);
        m_list->Append(Ptr<CUIItem>(mod.m_grid.Get()), UniString(), -1, true);
        // Separators go only between rows, so three mods get two of them, and none without a skin
        // that has the style.
        if (i < count - 1 && skin && skin->HasStyle(SkinStyleNames.Of(ESkinStyleName::DialogSeparator)))
        {
            Ptr<CUIControlLabel> separator(new CUIControlLabel(UniString()));
            separator->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::DialogSeparator));
            // Exactly half the viewport height wide: no margin around the
            // fixed width, and never grown past it.
            separator->SetMargin(0.0f);
            separator->fixedTextWidth = 0.5f * viewport;
            separator->maximumWidthIsPreferred = true;
            m_list->Append(Ptr<CUIItem>(separator.Get()), UniString(), 0x402, false);
        }
        mod.Refresh(*this);
    }

    TDynArray<String> names;
    for (const CMod& mod : m_mods)
        names.PushBack(mod.m_name);
    // The swaps are carried out in turn, each on the rows as the previous ones left them, so their
    // sequence must be kept.
    for (const auto& swap : mod_folders::OrderSwaps(names, mod_folders::SplitNames(g_mods_order.GetString())))
        SwapRows(swap.first, swap.second);
    names.Clear();
    for (const CMod& mod : m_mods)
        names.PushBack(mod.m_name);
    // Taken from the rows after the swaps and not from g_mods_order, so a folder added or removed
    // since then does not count as a change of order.
    m_savedOrder = mod_folders::JoinNames(names);

    AddControlItem(Ptr<CUIItem>(m_list.Get()), -1, true, UniString());
    Ptr<CUIContainerOrder> buttons(new CUIContainerOrder(false, 0.0f, 2));
    buttons->SetSpacing(GetLineHeight(skin));
    AddControlItem(Ptr<CUIItem>(buttons.Get()), -1, false, UniString());
    m_disableAllButton = MakeButton("UI_label_mods_disable_all");
    m_okButton = MakeButton("UI_label_ok");
    m_cancelButton = MakeButton("UI_label_cancel");
    for (const Ptr<CUIControlButton>& button : {m_disableAllButton, m_okButton, m_cancelButton})
        buttons->Append(Ptr<CUIItem>(button.Get()), UniString(), -1, false);
    m_disableAllButton->SetDisabled(true);
    m_okButton->SetDisabled(true);
    // UpdatePending returns at once until this is set, because it uses the OK and disable-all
    // buttons made just above.
    m_built = true;
    UpdatePending();
    Open();
}

CGameMenuMods::~CGameMenuMods()
{
    m_upArrows.Clear();
    m_downArrows.Clear();
    m_checkBoxes.Clear();
    m_mods.Clear();
}

Ptr<CUIControlButton> CGameMenuMods::MakeButton(const char* key)
{
    Ptr<CUIControlButton> button(new CUIControlButton(UniString(u"  ") + GetManager().Translate(key) + u"  "));
    button->SetTextAlignment(6);
    button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    button->AddObserver(this);
    return button;
}

// Exchanges the data of two positions and leaves the widgets, the arrows and the map entries where
// they are. Equal positions need no work.
void CGameMenuMods::SwapRows(int32_t a, int32_t b)
{
    if (a == b)
        return;
    CMod& first = m_mods[uint32_t(a)];
    CMod& second = m_mods[uint32_t(b)];
    std::swap(first.m_name, second.m_name);
    std::swap(first.m_enabled, second.m_enabled);
    std::swap(first.m_caption, second.m_caption);
    std::swap(first.m_info, second.m_info);
    first.Refresh(*this);
    second.Refresh(*this);
}

// Rebuilds both lists from the rows from top to bottom: with rows a, b, c and b disabled, the
// order holds a, b, c and the active list a, c. Moving an enabled mod past another enabled one
// therefore changes both.
void CGameMenuMods::UpdatePending()
{
    if (!m_built)
        return;
    TDynArray<String> order;
    TDynArray<String> active;
    for (const CMod& mod : m_mods)
    {
        if (mod.m_enabled)
            active.PushBack(mod.m_name);
        order.PushBack(mod.m_name);
    }
    m_order = mod_folders::JoinNames(order);
    m_active = mod_folders::JoinNames(active);
    // Compares the lists instead of noting that something was edited, so taking an edit back by
    // hand disables OK again.
    const bool unchanged = m_savedOrder == m_order && m_savedActive == m_active;
    if (m_okButton->IsDisabled() != unchanged)
        m_okButton->SetDisabled(unchanged);
    if (m_disableAllButton->IsDisabled() != m_active.IsEmpty())
        m_disableAllButton->SetDisabled(m_active.IsEmpty());
}

void CGameMenuMods::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    if (IsPageDetached() || !control)
        return;
    if (const auto* row = m_checkBoxes.Find(control))
    {
        // The stored position leads to whichever mod is in that row now, even after moves.
        CMod& mod = m_mods[uint32_t(row->value)];
        mod.m_enabled = control->GetValueBool();
        mod.Refresh(*this);
        UpdatePending();
        return;
    }
    CUIControl* pressed = control.Get();
    if (pressed == m_cancelButton.Get())
        GetManager().PopMenu();
    else if (pressed == m_okButton.Get())
    {
        // Writes the lists as the last UpdatePending left them, so each edit has to call it before
        // OK can be pressed.
        g_mods_active.SetString(m_active);
        g_mods_order.SetString(m_order);
        GetManager().PopMenu();
    }
    else if (pressed == m_disableAllButton.Get())
    {
        // Does not write m_enabled itself: that happens in the check-box branch above, so this
        // relies on SetChecked notifying the page.
        for (CMod& mod : m_mods)
            mod.m_checkBox->SetChecked(false);
        UpdatePending();
    }
}

// Does nothing for a control in neither arrow map, so the key and mouse handlers can pass on
// whatever they get.
void CGameMenuMods::MoveRow(CUIControl* control)
{
    const Ptr<CUIControl> key(control);
    if (const auto* up = m_upArrows.Find(key))
    {
        const int32_t row = up->value;
        SwapRows(row, row - 1);
        // Focus follows the mod to its new row, so it can be moved again at once. From row 1 it
        // reaches row 0, which has no up arrow, and the down arrow takes the focus instead.
        CMod& target = m_mods[uint32_t(row - 1)];
        (target.m_upArrow ? target.m_upArrow : target.m_downArrow)->GrabFocus();
        UpdatePending();
    }
    else if (const auto* down = m_downArrows.Find(key))
    {
        const int32_t row = down->value;
        SwapRows(row, row + 1);
        // The mirror case: on reaching the last row, which has no down arrow, focus goes to its up
        // arrow.
        CMod& target = m_mods[uint32_t(row + 1)];
        (target.m_downArrow ? target.m_downArrow : target.m_upArrow)->GrabFocus();
        UpdatePending();
    }
}

void CGameMenuMods::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    // Acts on the press and ignores the release, otherwise one stroke would move the mod twice.
    if (down && control &&
        (key == ui_keys::kKeyEnter || key == ui_keys::kKeySpace || key == ui_keys::kKeyPadAccept))
        MoveRow(control.Get());
}

void CGameMenuMods::OnMouseButton(const Ptr<CUIControl>& control, Vec2, bool down)
{
    // As with the keys, only the press moves the row.
    if (down && control)
        MoveRow(control.Get());
}

bool CGameMenuMods::OnChildEvent(int32_t key, bool down)
{
    // The qualified call goes straight to the grid's handling and skips an override in the list's
    // own class. While the list has no scroll bar, the key is reported as not handled.
    if (m_list && m_list->IsVerticalBarShown())
        return m_list->CUIContainerGrid::OnChildEvent(key, down);
    return false;
}

Ptr<CUIWindow> BuildGameMenuMods(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuMods(manager));
}
