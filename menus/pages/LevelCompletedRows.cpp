// The level-completed page's grids, its statistics rows and where their
// values come from: the row tables of a level, a survival run and the
// benchmark, and the scripts' statistics getters.
#include "menus/pages/LevelCompletedPage.h"

#include "console/definitions/UserInterfaceVars.h"
#include "menus/GameMenuManager.h"
#include "menus/InLevelServices.h"
#include "script/ScriptCall.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

#include <algorithm>

namespace
{

// Where a row's value or total comes from.
enum class EStatSource : int32_t
{
    // The slot of rows that have no total: GatherStatValues and AddBenchmarkRows never write it,
    // so it reads as the 0 it was initialised with.
    None,
    LevelTime,
    Deaths,
    Secrets,
    SecretsTotal,
    Achievements,
    Experience,
    ExperienceTotal,
    Destructions,
    Kills,
    // Kills with 0 raised to 1, used as the divisor of the KillsByEnv percentage.
    KillsOrOne,
    KillsByEnv,
    DamageApplied,
    DamageReceived,
    LevelPoints,
    LevelPointsMax,
    Wave,
    SurvivalPoints,
    FpsAverage,
    FpsMin,
    FpsMax,
    // Sizes the array in SStatValues, so new sources go before it.
    Count,
};

// Names a grid without holding it, so that the tables can be constants; AddLevelRows and
// AddBenchmarkRows turn it into the page's grid member. AddLevelRows sends everything but Left and
// Right to the bottom grid.
enum class EStatGrid
{
    Left,
    Right,
    Benchmark,
    Bottom,
};

// One line of the row tables. It holds only keys and sources; captions are translated and values
// looked up when the page adds its rows.
struct SStatRowLayout
{
    EStatGrid grid;
    // The row inside the chosen grid, not on the page. The benchmark and bottom grids start at 1
    // because BuildGrids puts a spacer into their row 0.
    int32_t row;
    const char* caption;
    const char* icon;
    int32_t format;
    // The source of the final value the row counts up to; total is the source of the fixed number
    // it is measured against.
    EStatSource value;
    EStatSource total;
    // Gives the row a 1.25 times larger icon and the skin's second font.
    bool large;
    bool rightAligned;
};

using S = EStatSource;
using G = EStatGrid;

// The rows in the order they are added and count up.
constexpr SStatRowLayout kLevelRows[] = {
    {G::Left, 0, "UI_label_stats_time", "gui_icon_time", STAT_FORMAT_TIME, S::LevelTime, S::None, false, false},
    {G::Right, 0, "UI_label_stats_deaths", "gui_icon_deaths", STAT_FORMAT_COUNT, S::Deaths, S::None, false, false},
    {G::Left, 1, "UI_label_stats_secrets", "gui_icon_secrets", STAT_FORMAT_FRACTION, S::Secrets, S::SecretsTotal, false,
     false},
    {G::Right, 1, "UI_label_stats_achiev", "gui_icon_ach", STAT_FORMAT_COUNT, S::Achievements, S::None, false, false},
    {G::Left, 2, "UI_label_stats_exp", "gui_icon_exp", STAT_FORMAT_PERCENTAGE, S::Experience, S::ExperienceTotal, false,
     false},
    {G::Right, 2, "UI_label_stats_destr", "gui_icon_destr", STAT_FORMAT_COUNT, S::Destructions, S::None, false, false},
    {G::Left, 3, "UI_label_stats_enemies", "gui_icon_kills", STAT_FORMAT_COUNT, S::Kills, S::None, false, false},
    {G::Right, 3, "UI_label_stats_enemies_env", "gui_icon_kills_by_env", STAT_FORMAT_PERCENTAGE, S::KillsByEnv,
     S::KillsOrOne, false, false},
    {G::Left, 4, "UI_label_stats_dmg_done", "gui_icon_dmg1", STAT_FORMAT_DECIMAL, S::DamageApplied, S::None, false,
     false},
    {G::Right, 4, "UI_label_stats_dmg_received", "gui_icon_dmg2", STAT_FORMAT_DECIMAL, S::DamageReceived, S::None,
     false, false},
    {G::Bottom, 1, "UI_label_stats_mission_points", "gui_icon_mission_points", STAT_FORMAT_FRACTION, S::LevelPoints,
     S::LevelPointsMax, true, false},
};

// A survival run has no deaths, secrets, achievements or experience rows; the wave takes the last
// left row, and the score replaces the mission points at the bottom.
constexpr SStatRowLayout kSurvivalRows[] = {
    {G::Left, 0, "UI_label_stats_time", "gui_icon_time", STAT_FORMAT_TIME, S::LevelTime, S::None, false, false},
    {G::Right, 0, "UI_label_stats_destr", "gui_icon_destr", STAT_FORMAT_COUNT, S::Destructions, S::None, false, false},
    {G::Left, 1, "UI_label_stats_enemies", "gui_icon_kills", STAT_FORMAT_COUNT, S::Kills, S::None, false, false},
    {G::Right, 1, "UI_label_stats_enemies_env", "gui_icon_kills_by_env", STAT_FORMAT_PERCENTAGE, S::KillsByEnv,
     S::KillsOrOne, false, false},
    {G::Left, 2, "UI_label_stats_dmg_done", "gui_icon_dmg1", STAT_FORMAT_DECIMAL, S::DamageApplied, S::None, false,
     false},
    {G::Right, 2, "UI_label_stats_dmg_received", "gui_icon_dmg2", STAT_FORMAT_DECIMAL, S::DamageReceived, S::None,
     false, false},
    {G::Left, 3, "survival_wave_completed", "gui_icon_deaths", STAT_FORMAT_INTEGER, S::Wave, S::None, false, false},
    {G::Bottom, 1, "survival_total_score", "gui_icon_mission_points", STAT_FORMAT_INTEGER, S::SurvivalPoints, S::None,
     true, false},
};

// The average comes last although it is the first number of the manager's array, because table
// order is also count-up order and the large bottom row closes the page.
constexpr SStatRowLayout kBenchmarkRows[] = {
    {G::Benchmark, 1, "UI_label_benchmark_fps_min", "gui_icon_deaths", STAT_FORMAT_DECIMAL, S::FpsMin, S::None, false,
     true},
    {G::Benchmark, 2, "UI_label_benchmark_fps_max", "gui_icon_total_points", STAT_FORMAT_DECIMAL, S::FpsMax, S::None,
     false, true},
    {G::Bottom, 1, "UI_label_benchmark_fps_avg", "gui_icon_time", STAT_FORMAT_DECIMAL, S::FpsAverage, S::None, true,
     false},
};

// One number for each source, indexed by the enum. All start at 0, so a source that a variant does
// not fill still gives its row a valid value.
struct SStatValues
{
    float of[int32_t(S::Count)] = {};
    float operator[](S source) const { return of[int32_t(source)]; }
    float& operator[](S source) { return of[int32_t(source)]; }
};

// Calls a script function without arguments and returns its result. A null target gives a null
// result without a call, and Number turns that into 0, so getters can be chained without checks in
// between.
CScriptObject CallScript(const CScriptObject& target, const char* function)
{
    CScriptObject result;
    if (target.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(target, call, function).GetResult(result);
    return result;
}

// A number the scripts gave; anything else (null, a text from a broken
// script) reads as 0. asInt: truncated as the statistic is a whole count.
float Number(const CScriptObject& value, bool asInt)
{
    float number = 0.0f;
    if (value.GetRawType() == OT_INTEGER)
        number = float(value.ToInteger());
    else if (value.GetRawType() == OT_FLOAT)
        number = value.ToFloat();
    // The cast drops the fraction, so 3.9 deaths would read as 3; the result must fit a 32-bit
    // integer.
    return asInt ? float(int32_t(number)) : number;
}

// Reads every script statistic once into a plain table, so the rows count towards a snapshot and
// do not follow later changes. A null world leaves user, area and profile null, and each value
// that depends on them becomes 0.
SStatValues GatherStatValues(bool ingame, bool survival)
{
    SStatValues v;
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    const CScriptObject user = world.IsNull() ? CScriptObject() : world.GetValue("qm_User");
    const CScriptObject area = world.IsNull() ? CScriptObject() : world.GetValue("qm_Area");
    // Has to come before the getters below, so that the in-game page reads the statistics after
    // the recalculation.
    if (ingame && !user.IsNull())
    {
        CScriptCall call;
        CScriptCall::Begin(user, call, "RecalculateLevelStats").PushBool(true);
        call.Call();
    }
    const CScriptObject stats = CallScript(area, "GetPlayerStatistics");
    // Reads one member of the statistics object, or null when the area gave none.
    const auto member = [&stats](const char* name) {
        return stats.IsNull() ? CScriptObject() : stats.GetValue(name);
    };
    v[S::Destructions] = Number(member("Destructions"), true);
    v[S::Secrets] = Number(member("Secrets"), true);
    const CScriptObject achievements = member("AchievementsUnlocked");
    // The scripts hand over the list of unlocked achievements, and the row shows its length; a
    // member that is no array counts as none.
    v[S::Achievements] = achievements.IsArray() ? float(achievements.GetSize()) : 0.0f;
    v[S::Experience] = Number(member("XP"), false);
    v[S::Kills] = Number(member("Kills"), true);
    // Keeps the total above 0. With 3 of 12 kills the row shows 25%; without kills the division is
    // 0 * 100 / 1, which gives 0%.
    v[S::KillsOrOne] = v[S::Kills] <= 0.0f ? 1.0f : v[S::Kills];
    v[S::KillsByEnv] = Number(member("KillsByEnv"), true);
    v[S::DamageApplied] = Number(member("DamageApplied"), false);
    v[S::DamageReceived] = Number(member("DamageReceived"), true);
    const CScriptObject profile = user.IsNull() ? CScriptObject() : user.GetValue("qm_Profile");
    v[S::Deaths] = Number(CallScript(profile, "GetPlaythroughtDeaths"), true);
    v[S::LevelTime] = Number(CallScript(profile, "GetPlaythroughtLevelTotalTime"), false);
    v[S::SecretsTotal] = Number(CallScript(area, "GetSecretsTotal"), true);
    v[S::ExperienceTotal] = Number(CallScript(area, "GetExpTotal"), false);
    // The in-game page does not ask for the points, so with a maximum of 500 its row reads "0 /
    // 500".
    v[S::LevelPoints] = ingame ? 0.0f : Number(CallScript(user, "GetLevelTotalPoints"), false);
    v[S::LevelPointsMax] = Number(CallScript(user, "GetLevelTotalPointsMax"), false);
    // The wave and the score live in the controller's template. If either object is null, both
    // values keep their 0 and the rows still appear.
    if (survival)
    {
        const CScriptObject controller = CallScript(user, "GetSurvivalController");
        const CScriptObject survivalTemplate =
            controller.IsNull() ? CScriptObject() : controller.GetValue("qm_Template");
        if (!survivalTemplate.IsNull())
        {
            v[S::Wave] = Number(survivalTemplate.GetValue("CurrentWave"), false);
            v[S::SurvivalPoints] = Number(survivalTemplate.GetValue("SurvivalPoints"), false);
        }
    }
    return v;
}

// Makes an empty grid whose gaps are one text line of the skin in both directions, so the spacing
// follows the font size.
Ptr<CUIContainerGrid> MakeGrid(const Ptr<CUIWindowSkin>& skin, int32_t alignment)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0.0f, alignment));
    const float line = GetLineHeight(skin);
    grid->SetSpacing(line, line);
    return grid;
}

// An empty label that holds its column at least width wide.
Ptr<CUIControlLabel> MakeSpacer(float width)
{
    Ptr<CUIControlLabel> spacer(new CUIControlLabel(UniString()));
    spacer->fixedTextWidth = width;
    return spacer;
}

} // namespace

// ---- Grids

void CGameMenuLevelCompleted::BuildGrids()
{
    // Must run before any row is added, because the Add functions put their controls straight into
    // these grids. Only the grids of the current variant are made: the benchmark leaves the left
    // and right grids null, the others the benchmark grid.
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float viewport = GetManager().GetServices().application->GetViewportHeight();
    m_statisticsGrid = MakeGrid(skin, 1024);
    m_statisticsGrid->SetLayoutOption(false);
    if (m_parameter == kBenchmark)
    {
        m_benchmarkGrid = MakeGrid(skin, 1024);
        // The spacer occupies row 0 of the value column and keeps that column from collapsing
        // while the values are short. At a viewport height of 1080 it is 324 wide.
        m_benchmarkGrid->AddItemAt(Ptr<CUIItem>(MakeSpacer(0.3f * viewport).Get()), 0, 1, UniString(), -1);
        m_benchmarkGrid->SetColumnFlag(0, false);
        m_statisticsGrid->AddItem(Ptr<CUIItem>(m_benchmarkGrid.Get()), 1, 0, 1, 2, UniString(), 2);
    }
    else
    {
        m_leftGrid = MakeGrid(skin, 1024);
        m_rightGrid = MakeGrid(skin, 1024);
        m_statisticsGrid->AddItemAt(Ptr<CUIItem>(m_leftGrid.Get()), 0, 0, UniString(), 2);
        m_statisticsGrid->AddItemAt(Ptr<CUIItem>(m_rightGrid.Get()), 0, 1, UniString(), 2);
    }
    // The bottom grid exists in every variant. Both negative parameters, benchmark and in-game,
    // take the alignment -1; an entity id takes 1024.
    m_bottomGrid = MakeGrid(skin, m_parameter < 0 ? -1 : 1024);
    // Again a spacer in row 0, here 432 wide at a viewport height of 1080; the large row therefore
    // sits in row 1.
    m_bottomGrid->AddItemAt(Ptr<CUIItem>(MakeSpacer(0.4f * viewport).Get()), 0, 1, UniString(), -1);
    m_bottomGrid->SetColumnFlag(0, false);
    // The bottom grid goes below the others: the benchmark grid already uses row 1, while the left
    // and right grids share row 0.
    m_statisticsGrid->AddItem(Ptr<CUIItem>(m_bottomGrid.Get()), m_parameter == kBenchmark ? 2 : 1, 0, 1, 2,
                              UniString(), 8194);
}

// ---- Rows

void CGameMenuLevelCompleted::AddLevelRows(bool survival)
{
    // Gathered once before the first row is made, so all rows of the page show the same moment.
    const SStatValues values = GatherStatValues(m_parameter == kIngameStats, survival);
    const auto add = [&](const SStatRowLayout& stat) {
        const Ptr<CUIContainerGrid>& grid = stat.grid == G::Left    ? m_leftGrid
                                            : stat.grid == G::Right ? m_rightGrid
                                                                    : m_bottomGrid;
        AddStatRow(grid, stat.row, GetManager().Translate(stat.caption), String(stat.icon), stat.format,
                   values[stat.value], values[stat.total], stat.large, stat.rightAligned);
    };
    if (survival)
        for (const SStatRowLayout& stat : kSurvivalRows)
            add(stat);
    else
        for (const SStatRowLayout& stat : kLevelRows)
            add(stat);
}

// Needs the manager's three frame rates in the order average, minimum, maximum. The scripts are
// not asked, and no row has a total.
void CGameMenuLevelCompleted::AddBenchmarkRows()
{
    const float* fps = GetManager().GetBenchmarkFps();
    SStatValues values;
    values[S::FpsAverage] = fps[0];
    values[S::FpsMin] = fps[1];
    values[S::FpsMax] = fps[2];
    for (const SStatRowLayout& stat : kBenchmarkRows)
        AddStatRow(stat.grid == G::Benchmark ? m_benchmarkGrid : m_bottomGrid, stat.row,
                   GetManager().Translate(stat.caption), String(stat.icon), stat.format, values[stat.value],
                   values[stat.total], stat.large, stat.rightAligned);
}

// Creates the controls hidden and fills in the row's data. The grid gets the controls for layout,
// while the row keeps its own pointers to change text and visibility during the count-up.
void CGameMenuLevelCompleted::AddStatRow(const Ptr<CUIContainerGrid>& grid, int32_t row, const UniString& caption,
                                         const String& iconName, int32_t format, float value, float total, bool large,
                                         bool rightAligned)
{
    CStatRow stat;
    stat.m_manager = &GetManager();
    if (!iconName.IsEmpty())
    {
        const float scale = large ? 1.25f : 1.0f;
        Ptr<CUIControlLabel> icon(new CUIControlLabel(UniString(), iconName,
                                                      Vec2(m_iconWidth * scale, m_iconHeight * scale), 0xFFFFFFFFu));
        // The atlas is set only when the console variable names one.
        if (ui_textures_atlas.GetString().GetText()[0] != 0)
            icon->SetAtlas(ui_textures_atlas.GetString());
        grid->AddItemAt(Ptr<CUIItem>(icon.Get()), row, 0, UniString(), 0);
        icon->SetVisible(false);
        stat.m_icon = Ptr<CUIControl>(icon.Get());
    }
    Ptr<CUIControlLabel> label(new CUIControlLabel(UniString()));
    label->imageColour = 0xFFFFFFFFu;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    if (large)
    {
        // The name is kept in the row as well, since KeepWidth gets widths measured in this font;
        // a different one would reserve the wrong width. Without a skin it stays empty.
        stat.m_fontName = skin ? skin->fonts[1] : String();
        label->SetFontName(stat.m_fontName);
    }
    else
        stat.m_fontName = skin ? skin->fonts[0] : String();
    grid->AddItemAt(Ptr<CUIItem>(label.Get()), row, 1, caption, large || rightAligned ? 2052 : 0);
    label->SetVisible(false);
    stat.m_valueLabel = Ptr<CUIControl>(label.Get());
    stat.m_format = format;
    stat.m_value = value;
    stat.m_total = total;
    // Needs the label, format, value and total set above. Being a hidden update, it writes the
    // final text but plays no sound and leaves m_shownText empty, so the first visible update
    // still sees a change.
    stat.Update(1.0f, false);
    m_rows.PushBack(stat);
}

void CGameMenuLevelCompleted::CStatRow::Update(float progress, bool show)
{
    // Only the value is scaled, never the total: "3 / 10" at progress 0.5 is 1.5 truncated, shown
    // as "1 / 10".
    const float shown = std::clamp(progress, 0.0f, 1.0f) * m_value;
    const UniString text = FormatStatText(m_format, shown, m_total, m_manager->Translate("UI_time_format"));
    m_valueLabel->SetValueFromText(text);
    if (show)
    {
        IGameMenuInLevel& level = *m_manager->GetServices().inLevel;
        // Read before SetVisible below, which would otherwise hide the fact that the row is only
        // now appearing.
        const bool appears = !m_valueLabel->IsVisible();
        if (appears)
            level.PlaySound(String("gui/gui/sfx/item-stats"), false);
        // Reserves room for the current text, so the column does not jump when a later text is
        // narrower.
        KeepWidth(CUIFormsManager::MeasureUIText(text.GetText(), m_fontName));
        // Several ticks can give the same text: a count of 5 shows "0" at both 0.1 and 0.15.
        // Comparing texts keeps those ticks silent.
        if (!(text == m_shownText))
        {
            if (!appears)
                level.PlaySound(String("gui/gui/sfx/select"), false);
            m_shownText = text;
        }
    }
    m_valueLabel->SetVisible(show);
    if (m_icon)
        m_icon->SetVisible(show);
}

void CGameMenuLevelCompleted::CStatRow::KeepWidth(float width)
{
    if (width <= m_widest)
        return;
    m_widest = width;
    // The fixed width belongs to the label class, while the row holds its value as a general
    // control, hence the cast.
    if (CUIControlLabel* label = dynamic_cast<CUIControlLabel*>(m_valueLabel.Get()))
        label->fixedTextWidth = width;
}
