/*
 * Builds the objectives page in its constructor: the current area's objectives are read once into
 * a local array, each becomes a grid row of the list, and sub-objectives follow their parent by
 * recursion. One counter runs through the whole recursion, so blank separators fall between rows
 * at every depth. The remaining methods only route input: the back button to GoBack, page keys to
 * the handler shared by the level's pages, and scroll keys to the list.
 */
#include "menus/pages/ObjectivesPage.h"

#include "console/CommandNames.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/pages/InLevelPageKeys.h"
#include "ui/TextWrap.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLabel.h"

namespace
{
// The values GetObjectiveStatus is compared with. Any other value would give an unchecked row in
// the Primary colour, with neither strike-through nor description.
constexpr int32_t kStatusOpen = 0;
constexpr int32_t kStatusCompleted = 1;
constexpr int32_t kStatusFailed = 2;
// The share of the viewport height a title or description may take.
constexpr float kObjectiveTextWidth = 0.7f;
constexpr int32_t kTextAlignment = 2048;

// The text wrapped to the width in the font, every line led by one space.
UniString WrapIndented(const UniString& text, float width, const String& font)
{
    TDynArray<UniString> lines;
    WrapTextToWidth(text, width, font, lines);
    UniString joined;
    // The space is added after wrapping, so it is not part of the measured width. The lines "Find"
    // and "the key" become " Find", a line feed and " the key"; no lines give an empty string.
    for (uint32_t i = 0; i < lines.Count(); ++i)
        joined = joined + UniString(i == 0 ? u" " : u"\n ") + lines[i];
    return joined;
}

} // namespace

CGameMenuObjectives::CGameMenuObjectives(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_objectives"), SEPARATOR_PICTURE_BEFORE_LAST)
{
    SetFrameBackground("hud\\menu_window_3x2_big");
    m_list = new CUIContainerOrder(0.0f, 1024);
    m_list->SetSpacing(GetLineHeight(GetSkin()));
    m_list->SetLayoutOption(false);

    TDynArray<SObjectiveEntry> objectives;
    ReadMissionObjectives(QueryScriptArea(), objectives);
    int32_t counter = 0;
    for (const SObjectiveEntry& objective : objectives)
        AddObjectiveRow(objective, m_list, 0, counter);
    if (objectives.Empty())
    {
        Ptr<CUIControlLabel> none(new CUIControlLabel(manager.Translate("UI_label_no_objectives")));
        none->SetColorOverride(GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)));
        m_list->Append(Ptr<CUIItem>(none.Get()), UniString(), -1, true);
    }
    AddControlItem(Ptr<CUIItem>(m_list.Get()), -1, true, UniString());

    // The button gets a row of its own outside m_list, so scrolling the objectives does not move
    // it.
    Ptr<CUIContainerOrder> backRow(new CUIContainerOrder(false, 0.0f, 4));
    backRow->SetSpacing(GetLineHeight(GetSkin()));
    m_back = new CUIControlButton(UniString(u"  ") + manager.Translate("UI_label_back") + UniString(u"  "));
    m_back->AddObserver(this);
    m_back->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    // A plain menu button: its caption keeps its size, the measured minimum
    // is its width.
    m_back->fitText = false;
    m_back->minimumIsPreferred = true;
    backRow->Append(Ptr<CUIItem>(m_back.Get()), UniString(), -1, true);
    AddControlItem(Ptr<CUIItem>(backRow.Get()), 2, false, UniString());
    Open();
}

CGameMenuObjectives::~CGameMenuObjectives()
{
    m_back = nullptr;
    m_list = nullptr;
}

// Works depth first: the row is appended before the children are read, so a parent stands directly
// above its subtree. The recursion ends only where ReadSubObjectives yields nothing, so the
// objectives must form a finite tree.
void CGameMenuObjectives::AddObjectiveRow(const SObjectiveEntry& objective, const Ptr<CUIContainerOrder>& list,
                                          int32_t depth, int32_t& counter)
{
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float line = GetLineHeight(skin);
    // An empty label serves as the gap. Objective A with child B, followed by C, gives A, gap, B,
    // gap, C, and counter ends at 3.
    if (counter > 0)
        list->Append(Ptr<CUIItem>(new CUIControlLabel(UniString())), UniString(), -1, true);

    Ptr<CUIContainerGrid> row(new CUIContainerGrid(0.0f, -1));
    row->SetSpacing(line, line);
    row->SetLayoutOption(false);

    const String font = skin ? skin->fonts[0] : String();
    const String titleFont = skin ? skin->fonts[3] : String();
    const float fontLine = GetManager().GetServices().skinHost != nullptr
                               ? GetManager().GetServices().skinHost->GetLineHeight(font)
                               : 0.0f;
    const float margin = skin ? skin->gap : 0.0f;
    const float indent = float(depth) * (fontLine + 2.0f * margin) + (depth >= 1 ? line * float(depth - 1) : 0.0f);
    // Only nested rows fill column 0. The check box stays in column 1 and the text in column 2 at
    // every depth.
    if (depth >= 1)
    {
        Ptr<CUIControlLabel> spacer(new CUIControlLabel(UniString()));
        spacer->fixedTextWidth = indent;
        row->AddItemAt(Ptr<CUIItem>(spacer.Get()), 0, 0, UniString(), -1);
        row->SetColumnFlag(0, false);
    }

    const int32_t status = GetObjectiveStatus(objective);
    const uint32_t colour = GetSkinColor(SkinColourNames.Of(
        status == kStatusCompleted || status == kStatusFailed ? ESkinColourName::PrimaryRO : ESkinColourName::Primary));
    Ptr<CUIControlCheckBox> check(new CUIControlCheckBox(status == kStatusCompleted));
    // The box only displays the status, so it is disabled against toggling.
    check->SetDisabled(true);
    check->SetColorOverride(colour);
    row->AddItemAt(Ptr<CUIItem>(check.Get()), 0, 1, UniString(), -1);

    // The wrap width follows the viewport's height, so a wider screen of the same height breaks
    // lines at the same places. The indent is taken off the text: at height 1080 the width is 756
    // at depth 0, and 728 with an indent of 28.
    const float width = kObjectiveTextWidth * GetManager().GetServices().application->GetViewportHeight() - indent;
    const UniString title = GetManager().Translate(GetObjectiveTitle(objective).GetText());
    // Decides the description's grid row: 1 under a title, 0 beside the check box when the title
    // is empty.
    bool titlePlaced = false;
    if (!title.IsEmpty())
    {
        Ptr<CUIControlLabel> label(new CUIControlLabel(WrapIndented(title, width, titleFont)));
        label->SetColorOverride(colour);
        label->SetFontName(titleFont);
        // A failed objective's title is struck through (the separator line
        // drawn over each of its lines).
        label->separator = status == kStatusFailed;
        row->AddItemAt(Ptr<CUIItem>(label.Get()), 0, 2, UniString(), kTextAlignment);
        titlePlaced = true;
    }
    if (status == kStatusOpen)
    {
        const UniString description = GetManager().Translate(GetObjectiveDescription(objective).GetText());
        if (!description.IsEmpty())
        {
            Ptr<CUIControlLabel> label(new CUIControlLabel(WrapIndented(description, width, font)));
            label->SetColorOverride(colour);
            row->AddItemAt(Ptr<CUIItem>(label.Get()), titlePlaced ? 1 : 0, 2, UniString(), kTextAlignment);
        }
    }
    list->Append(Ptr<CUIItem>(row.Get()), UniString(), -1, true);
    ++counter;

    TDynArray<SObjectiveEntry> children;
    ReadSubObjectives(objective, children);
    for (const SObjectiveEntry& child : children)
        AddObjectiveRow(child, list, depth + 1, counter);
}

void CGameMenuObjectives::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    if (control.Get() == static_cast<CUIControl*>(m_back.Get()))
        GoBack();
}

bool CGameMenuObjectives::OnKey(int32_t key, bool down)
{
    bool consumed = false;
    // A true result means the handler took the key, and consumed then holds the answer to return;
    // otherwise the base page decides.
    if (TakeInLevelPageKey(*this, GetManager(), GetGameMenuPageName(EGameMenuPage::Objectives),
                           SystemCommandNames.Of(ESystemCommandName::menu_objectives), key, down, consumed))
        return consumed;
    return CGameMenu::OnKey(key, down);
}

bool CGameMenuObjectives::OnChildEvent(int32_t key, bool down)
{
    // Without the bar the key is reported as not handled.
    if (m_list && m_list->IsVerticalBarShown())
        return m_list->OnChildEvent(key, down);
    return false;
}

Ptr<CUIWindow> BuildObjectivesPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuObjectives(manager));
}
