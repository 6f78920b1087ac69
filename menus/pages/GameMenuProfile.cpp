/*
 * Shows the player's statistics in a scrolling grid above a fixed row of buttons. The constructor
 * lays out the frame, an empty grid and the buttons, and leaves the numbers to a later event. If
 * the statistics service is available, the page disables itself and polls through OnEvent until
 * the data is read or has failed; otherwise the event for the table is posted directly. BuildTable
 * then fills the grid once, from the saved statistics and from values asked of the scripts. The
 * buttons open other pages, and this page leaves only when the new one has opened.
 */
#include "menus/pages/GameMenuProfile.h"

#include "app/EventManager.h"
#include "console/definitions/UserInterfaceVars.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/GameStateQueries.h"
#include "menus/MenuDialogs.h"
#include "menus/pages/CaptionRow.h"
#include "menus/pages/ExternalProfilePoll.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/PageScripts.h"
#include "menus/pages/ProfileValueTexts.h"
#include "save/Users.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
constexpr int32_t kGridAlignment = 0x400;
constexpr int32_t kCentred = 0x802;
// The caption bar is at least this many characters wide, whatever the
// prefix and the name.
constexpr int32_t kCaptionReserve = 20;

Ptr<CUIControlLabel> EmptyLabel() { return Ptr<CUIControlLabel>(new CUIControlLabel(UniString())); }

// An empty label as wide as the share of the viewport height, taking no
// height.
Ptr<CUIControlLabel> Spacer(float width)
{
    Ptr<CUIControlLabel> label = EmptyLabel();
    label->fixedTextWidth = width;
    label->collapseWhenEmpty = true;
    return label;
}

// The shared look of the nested grids: dotted leaders and the same spacing both ways.
Ptr<CUIContainerGrid> InnerGrid(float spacing)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(-1.0f, kGridAlignment));
    grid->dottedLeaders = true;
    grid->SetSpacing(spacing, spacing);
    return grid;
}
} // namespace

CGameMenuProfile::CGameMenuProfile(CGameMenuManager& manager, int32_t argument)
    : CGameMenu(manager, UniString(" "), SEPARATOR_PICTURE_BEFORE_LAST)
{
    SetStretchSeparators(false);
    const SGameMenuServices& services = manager.GetServices();
    IUsers& users = *services.userService;
    // Both conditions are needed for the profiles button. Otherwise m_profilesButton stays null,
    // which is why the loops over the buttons test each pointer.
    const bool profilesWanted = argument == 0 && users.KeepsLocalProfiles(-1);
    // Over a running game the scripts bring the profile up to date first, before anything here
    // reads from it.
    if (IsGameMenuPage(manager.GetBottomMenu(), EGameMenuPage::Ingame))
        CallWorldUser("UpdateProfile");
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    const float lineHeight = GetLineHeight(GetSkin());
    m_statsGrid = Ptr<CUIContainerGrid>(new CUIContainerGrid(-1.0f, kGridAlignment));
    m_statsGrid->SetSpacing(lineHeight, lineHeight);
    const UniString prefix = manager.Translate("UI_prefix_profile");
    SetStatusText(prefix + users.GetUserName(), kCaptionReserve);

    AddControlItem(Ptr<CUIItem>(new CUIContainerOrder(false, 0.0f, -1)), -1, false, UniString());
    // A placeholder until the numbers arrive; BuildTable removes it with everything else in the
    // grid.
    m_statsGrid->AddItemAt(Ptr<CUIItem>(EmptyLabel().Get()), 0, 0, UniString(), -1);
    AddControlItem(Ptr<CUIItem>(m_statsGrid.Get()), -1, true, UniString());

    m_achievementsButton = MakeButton("UI_label_achiev");
    m_leaderboardButton = MakeButton("UI_label_leaderboard");
    AddNamedControl(String("leaderboard"), Ptr<CUIControl>(m_leaderboardButton.Get()));
    if (profilesWanted)
    {
        m_profilesButton = MakeButton("UI_label_profiles");
        AddNamedControl(String("profile_change"), Ptr<CUIControl>(m_profilesButton.Get()));
    }
    m_backButton = MakeButton("UI_label_back");
    Ptr<CUIContainerOrder> buttons(new CUIContainerOrder(false, -1.0f, -1));
    buttons->SetSpacing(lineHeight);
    buttons->SetLayoutOption(false);
    // The order of this list is the order on screen: profiles, leaderboard, achievements, back. A
    // missing profiles button leaves no gap, since it is not appended.
    for (const Ptr<CUIControlButton>& button :
         {m_profilesButton, m_leaderboardButton, m_achievementsButton, m_backButton})
        if (button)
            buttons->Append(Ptr<CUIItem>(button.Get()), UniString(), -1, true);
    AddControlItem(Ptr<CUIItem>(buttons.Get()), 2, false, UniString());
    AddNamedControl(String("achievements"), Ptr<CUIControl>(m_achievementsButton.Get()));
    // The statistics scroll within their own grid; the page never does, so
    // the button row stays in view below them.
    GetContent()->SetScrollingAllowed(true, false);

    if (CEventManager* events = services.events)
    {
        // With the service available, the statistics are uploaded (only when an area is loaded),
        // an update is asked for and the polling starts. Without it there is nothing to wait for,
        // and the table is built one frame later.
        if (users.IsStatsServiceAvailable(-1))
        {
            if (manager.HasCurrentArea())
                users.UploadProfileStatistics(-1);
            users.CallUpdate(-1);
            // No button can be pressed while the data is being read; OnEvent enables the page
            // again as soon as the state is no longer "reading".
            SetDisabled(true);
            // The first poll waits 0.5 s when the window has an animatix suffix and 0.05 s when it
            // has none.
            PostToSelf(external_profile::Event(), manager.GetWindowAnimatixSuffix().IsEmpty() ? 0.05f : 0.5f);
        }
        else
            events->PostAfterFrames(1, String::Empty(), nullptr, this);
    }
    Open();
}

CGameMenuProfile::~CGameMenuProfile()
{
    m_infoDialog = nullptr;
    m_statsGrid = nullptr;
    m_backButton = nullptr;
    m_profilesButton = nullptr;
    m_achievementsButton = nullptr;
    m_leaderboardButton = nullptr;
}

// Two spaces on each side pad the caption within the button, so "Back" becomes "  Back  ".
Ptr<CUIControlButton> CGameMenuProfile::MakeButton(const char* key)
{
    Ptr<CUIControlButton> button(new CUIControlButton(UniString(u"  ") + GetManager().Translate(key) + u"  "));
    button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    button->AddObserver(this);
    // The row has room for every whole caption: none is cut.
    button->minimumIsPreferred = true;
    return button;
}

void CGameMenuProfile::PostToSelf(const String& name, float seconds)
{
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostDelayed(seconds, name, nullptr, this);
}

// The base class sees the event first, and a detached page swallows the rest, so a poll still
// under way when the page closes ends there. The poll event moves the waiting along; any other
// event that gets this far builds the table, if it is not built yet.
bool CGameMenuProfile::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds) || IsPageDetached())
        return true;
    CGameMenuManager& manager = GetManager();
    if (name == external_profile::Event())
    {
        const int32_t state = manager.GetServices().userService->GetAchievementsState(-1);
        if (state == external_profile::kStateReading)
        {
            // The waiting message is opened on the first poll that finds the data still being read
            // and kept for the following ones, so repeated polls do not stack dialogs.
            if (!m_infoDialog)
                m_infoDialog = ShowMessageDialog(Ptr<CUIItem>(this), UniString(),
                                                 manager.Translate("UI_label_steam_retriving_data"), UniString(),
                                                 nullptr, GetSkin(), Ptr<CUIItem>());
            // Each poll posts the next one, 0.05 s later. The chain ends when this branch is not
            // taken.
            PostToSelf(external_profile::Event(), 0.05f);
            return true;
        }
        // When the data is read, the table follows one frame later through the page's other event.
        // Any state besides reading and read counts as a failure: its message names this page as
        // observer, so closing it leads to OnDialogAnswer.
        if (state == external_profile::kStateRead)
        {
            if (CEventManager* events = manager.GetServices().events)
                events->PostAfterFrames(1, String::Empty(), nullptr, this);
        }
        else
            ShowMessageDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_label_steam_error"),
                              manager.Translate("UI_label_ok"), this, GetSkin(), Ptr<CUIItem>());
        if (IsDisabled())
            SetDisabled(false);
        // Reached on success and on failure alike, so the waiting message never outlives the wait.
        // The member is cleared at once, although the dialog itself is destroyed deferred.
        if (m_infoDialog)
        {
            CUIItem::DestroyDeferred(Ptr<CUIItem>(m_infoDialog.Get()));
            m_infoDialog = nullptr;
        }
        return true;
    }
    if (!m_tableBuilt)
        BuildTable();
    return true;
}

// Fills the outer grid from top to bottom: row 0 the total points across both columns, row 1 two
// columns of five statistics, row 2 a caption with the mission points in row 3, row 4 a caption
// with the survival points in row 5.
void CGameMenuProfile::BuildTable()
{
    m_tableBuilt = true;
    // If nothing on the page has the focus, the first button that exists takes it. Back is always
    // made, so one is found even without the profiles button.
    if (!IsFocused())
        for (const Ptr<CUIControlButton>& button :
             {m_profilesButton, m_achievementsButton, m_leaderboardButton, m_backButton})
            if (button)
            {
                button->GrabFocus();
                break;
            }
    m_statsGrid->RemoveAll(true);

    CGameMenuManager& manager = GetManager();
    const Ptr<CUIWindowSkin>& skin = GetSkin();
    const float lineHeight = GetLineHeight(skin);
    IMenuSkinHost* host = manager.GetServices().skinHost;
    // The icon follows the skin's first font, or the page's line height when there is no host or
    // skin. A line height of 20 gives 35, and the total points icon, 1.25 times that, 43.75.
    const float icon = 1.75f * (host != nullptr && skin ? host->GetLineHeight(skin->fonts[0]) : lineHeight);
    const float viewport = manager.GetServices().application->GetViewportHeight();
    const String atlas = ui_textures_atlas.GetString();
    profile_values::Statistics statistics;
    manager.GetServices().saves->GetProfileStatistics(statistics);
    using namespace profile_values;

    // These helpers fix the columns: icons go in column 0, values in column 1 with the caption
    // attached to the value.
    const auto addIcon = [&](CUIContainerGrid& grid, int32_t row, const char* image, float size) {
        Ptr<CUIControlLabel> label(
            new CUIControlLabel(UniString(), String(image), Vec2(size, size), 0xFFFFFFFFu, atlas));
        grid.AddItemAt(Ptr<CUIItem>(label.Get()), row, 0, UniString(), -1);
    };
    // Hands the label back so that the caller can restyle it, as the total points do.
    const auto addValue = [&](CUIContainerGrid& grid, int32_t row, const UniString& caption,
                              const UniString& value) {
        Ptr<CUIControlLabel> label(new CUIControlLabel(value));
        grid.AddItemAt(Ptr<CUIItem>(label.Get()), row, 1, caption, 4);
        return label;
    };
    const auto addStat = [&](CUIContainerGrid& grid, int32_t row, const char* image, const char* key,
                             const UniString& value) {
        addIcon(grid, row, image, icon);
        addValue(grid, row, manager.Translate(key), value);
    };

    Ptr<CUIContainerGrid> totals = InnerGrid(lineHeight);
    totals->SetColumnFlag(0, false);
    totals->SetLayoutOption(true);
    Ptr<CUIContainerGrid> left = InnerGrid(0.0f);
    Ptr<CUIContainerGrid> right = InnerGrid(0.0f);
    left->maxCaptionWidth = 0.2f;
    right->maxCaptionWidth = 0.2f;
    m_statsGrid->AddItem(Ptr<CUIItem>(totals.Get()), 0, 0, 1, 2, UniString(), 2);
    m_statsGrid->AddItemAt(Ptr<CUIItem>(left.Get()), 1, 0, UniString(), 2);
    m_statsGrid->AddItemAt(Ptr<CUIItem>(right.Get()), 1, 1, UniString(), 2);

    int32_t hours = 0, minutes = 0, secondsPart = 0;
    SplitTime(ReadFloat(statistics, EStatisticName::Time), hours, minutes, secondsPart);
    addStat(*left, 0, "gui_icon_time", "UI_label_stats_time",
            FormatChecked(manager.Translate("UI_time_format"), {hours, minutes, secondsPart}));
    // The profile supplies what was reached, the scripts supply the maximum.
    addStat(*left, 1, "gui_icon_ach", "UI_label_stats_achiev",
            Ratio(ReadInt(statistics, EStatisticName::Achievements),
                  int32_t(CallWorldProfile("AchievementsMax").ToInteger())));
    addStat(*left, 2, "gui_icon_secrets", "UI_label_stats_secrets",
            Ratio(ReadInt(statistics, EStatisticName::Secrets),
                  int32_t(CallWorldProfile("SecretsMax").ToInteger())));
    // Kept in a variable because it is used twice: as the count shown here and as the whole of
    // which the kills by environment are a percentage.
    const int32_t kills = ReadInt(statistics, EStatisticName::Kills);
    addStat(*left, 3, "gui_icon_kills", "UI_label_stats_enemies", Kills(kills));
    addStat(*left, 4, "gui_icon_dmg1", "UI_label_stats_dmg_done",
            Damage(ReadFloat(statistics, EStatisticName::DmgApplied)));

    addStat(*right, 0, "gui_icon_deaths", "UI_label_stats_deaths",
            Count(ReadInt(statistics, EStatisticName::Deaths)));
    addStat(*right, 1, "gui_icon_ach_points", "UI_label_stats_achiev_pts",
            Ratio(ReadInt(statistics, EStatisticName::AchievementsPoints),
                  int32_t(CallWorldProfile("AchievementsPointsMax").ToInteger())));
    addStat(*right, 2, "gui_icon_destr", "UI_label_stats_destr",
            Count(ReadInt(statistics, EStatisticName::Destructions)));
    addStat(*right, 3, "gui_icon_kills_by_env", "UI_label_stats_enemies_env",
            Percent(ReadInt(statistics, EStatisticName::KillsByEnv), kills));
    addStat(*right, 4, "gui_icon_dmg2", "UI_label_stats_dmg_received",
            Damage(ReadFloat(statistics, EStatisticName::DmgReceived)));

    addIcon(*totals, 0, "gui_icon_total_points", 1.25f * icon);
    Ptr<CUIControlLabel> total = addValue(*totals, 0, manager.Translate("UI_label_stats_total_points"),
                                          Count(ReadInt(statistics, EStatisticName::TotalPoints)));
    // The total stands out in the skin's second font; without a skin it keeps the label's own.
    if (skin)
        total->SetFontName(skin->fonts[1]);
    total->textFlag = true;
    totals->AddItemAt(Ptr<CUIItem>(Spacer(0.4f * viewport).Get()), 1, 1, UniString(), -1);

    const String captionFont = skin ? skin->fonts[0] : String();
    const auto addCaption = [&](int32_t row, const char* key) {
        m_statsGrid->AddItem(Ptr<CUIItem>(CreateCaptionRow(manager, manager.Translate(key), captionFont).Get()), row,
                             0, 1, 2, UniString(), 2);
    };
    // The spacer stands in the values' column: the grid is at least that
    // wide, its captions and values within that width (beside the column
    // they would make the section as wide as both together, more than a
    // 4:3 screen's page holds).
    const auto sectionGrid = [&](int32_t spacerRow) {
        Ptr<CUIContainerGrid> grid = InnerGrid(0.5f * lineHeight);
        grid->AddItemAt(Ptr<CUIItem>(Spacer(0.3f * viewport).Get()), spacerRow, 1, UniString(), -1);
        grid->SetRowFlag(spacerRow, false);
        return grid;
    };

    // The spacer takes row 5 and the levels start at row 6, directly below it. The survival grids
    // do the same with rows 0 and 1.
    Ptr<CUIContainerGrid> pointsLeft = sectionGrid(5);
    Ptr<CUIContainerGrid> pointsRight = sectionGrid(5);
    addCaption(2, "UI_label_stats_mission_points");
    m_statsGrid->AddItemAt(Ptr<CUIItem>(pointsLeft.Get()), 3, 0, UniString(), 2);
    m_statsGrid->AddItemAt(Ptr<CUIItem>(pointsRight.Get()), 3, 1, UniString(), 2);
    struct SKept
    {
        UniString name;
        int32_t points;
        int32_t profilePoints;
    };
    // The levels are collected before any is placed, because the split into two columns depends on
    // how many remain.
    TDynArray<SKept> kept;
    int64_t index = 0;
    for (const CScriptObject& value : GetScriptValues(GetScriptLevels()))
    {
        const int32_t points = int32_t(CallWorldUserWith("LevelPoints", index).ToInteger());
        // Only levels that offer points are kept. The scripts' name of the level is the end of the
        // translation key, and the two numbers become "reached of possible".
        if (points > 0)
            kept.PushBack({manager.Translate((String("levelname_") + GetScriptText(value)).GetText()), points,
                           int32_t(CallWorldProfile("LevelPoints", index).ToInteger())});
        // Counts every level, including those left out, because the scripts look up points by
        // position in the full list. If only the second and fourth of four levels have points,
        // they are asked for as 1 and 3.
        ++index;
    }
    // Rounded up, so the left column takes the extra level: of five, three go left and two right.
    const uint32_t leftCount = (kept.Count() + 1) / 2;
    for (uint32_t i = 0; i < kept.Count(); ++i)
    {
        CUIContainerGrid& grid = i < leftCount ? *pointsLeft : *pointsRight;
        // Numbering starts again in the right column: with five levels, i = 3 is the first on the
        // right and gets row 6 + 3 - 3 = 6.
        const int32_t row = 6 + int32_t(i < leftCount ? i : i - leftCount);
        addValue(grid, row, kept[i].name, Ratio(kept[i].profilePoints, kept[i].points));
    }

    addCaption(4, "UI_label_survival");
    Ptr<CUIContainerGrid> survivalLeft = sectionGrid(0);
    Ptr<CUIContainerGrid> survivalRight = sectionGrid(0);
    m_statsGrid->AddItemAt(Ptr<CUIItem>(survivalLeft.Get()), 5, 0, UniString(), 2);
    m_statsGrid->AddItemAt(Ptr<CUIItem>(survivalRight.Get()), 5, 1, UniString(), 2);
    struct SSurvival
    {
        bool left;
        int32_t row;
        const char* caption;
        EStatisticName statistic;
    };
    // Listed by column, while the statistics are numbered across: the first row shows points 0 and
    // 1, the second 2 and 3.
    static const SSurvival kSurvival[] = {{true, 1, "dlc0_map_hall", EStatisticName::SurvivalPoints0},
                                          {true, 2, "dlc1_survival_map1", EStatisticName::SurvivalPoints2},
                                          {false, 1, "dlc0_map_pad", EStatisticName::SurvivalPoints1},
                                          {false, 2, "dlc1_survival_map2", EStatisticName::SurvivalPoints3}};
    for (const SSurvival& entry : kSurvival)
        addValue(entry.left ? *survivalLeft : *survivalRight, entry.row, manager.Translate(entry.caption),
                 Count(ReadInt(statistics, entry.statistic)));
}

void CGameMenuProfile::CloseForPage()
{
    Leave();
}

void CGameMenuProfile::OnValueChanged(const Ptr<CUIControl>& control)
{
    // The base handler may detach the page, so that is checked before any button of this page is
    // acted on.
    CGameMenu::OnValueChanged(control);
    if (IsPageDetached() || !control)
        return;
    CGameMenuManager& manager = GetManager();
    CUIControl* pressed = control.Get();
    if (pressed == m_backButton.Get())
        GoBack();
    else if (m_profilesButton && pressed == m_profilesButton.Get())
    {
        // The new page is opened first, and this one leaves only if that worked; a refused page
        // leaves the profile in place. The other two buttons follow the same rule.
        if (manager.ShowMenu(String("profile_change"), 0))
            CloseForPage();
    }
    else if (pressed == m_achievementsButton.Get())
    {
        if (manager.ShowMenu(String("achievements"), 0))
            CloseForPage();
    }
    else if (pressed == m_leaderboardButton.Get())
    {
        IUsers& users = *manager.GetServices().userService;
        // Status 0 opens the leaderboard. For any other status a message appears, except when the
        // leaderboard is busy and the overlay is active at the same time; then the press does
        // nothing. The message has no observer, so closing it does not run OnDialogAnswer.
        if (users.GetServiceStatus(-1) == 0)
        {
            if (manager.ShowMenu(String("leaderboard"), 0))
                CloseForPage();
        }
        else if (!(users.IsLeaderboardBusy() && users.IsOverlayActive()))
            ShowMessageDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_label_service_unavailable"),
                              manager.Translate("UI_label_ok"), nullptr, GetSkin(), Ptr<CUIItem>());
    }
}

// Needs neither argument: the failed read is the only message that names this page as observer. It
// writes the error into the grid and disables the achievements and leaderboard buttons, while back
// and, if present, profiles remain usable.
void CGameMenuProfile::OnDialogAnswer(int32_t, int32_t)
{
    Ptr<CUIControlLabel> error(new CUIControlLabel(GetManager().Translate("UI_label_steam_error")));
    m_statsGrid->AddItemAt(Ptr<CUIItem>(error.Get()), 1, 1, UniString(), kCentred);
    for (const Ptr<CUIControlButton>& button : {m_achievementsButton, m_leaderboardButton})
        if (!button->IsDisabled())
            button->SetDisabled(true);
}

// Passes keys to the statistics grid only while it has something to scroll. The qualified name
// calls the grid class's own version directly, without virtual dispatch; false leaves the key
// unhandled here.
bool CGameMenuProfile::OnChildEvent(int32_t key, bool down)
{
    if (m_statsGrid && m_statsGrid->IsVerticalBarShown())
        return m_statsGrid->CUIContainerGrid::OnChildEvent(key, down);
    return false;
}

Ptr<CUIWindow> BuildGameMenuProfile(CGameMenuManager& manager, const String&, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuProfile(manager, argument));
}
