#pragma once

// CGameMenuLevelCompleted: the statistics page ("level_completed"). One class
// serves four variants, chosen by the page's parameter (the argument the
// page was opened with): an entity id (0 or more) for the end of a level or
// of a survival run, -1 for the benchmark result, -2 for the in-game
// statistics. The page shows a grid of statistics rows (icon, caption,
// value) and a row of buttons: continue, restart, return to the main menu,
// the video options (benchmark) or a difficulty choice (survival).
//
// Timeline (all but -2): built hidden; "start" (posted at once, retried
// every frame while the HUD message area is busy) shows it; one second
// later the rows count up in pairs, one pair a second, each pair in 0.75 s;
// at 1.5 s the scripts' delayed initial save is requested, at 2.5 s the
// buttons become usable. -2 shows the final values at once, without buttons.
// Continue while counting shows every final value; continue again tells the
// level's script entity "OnLevelStatisticsClosed" and closes the page.
//
// The events arrive through the event bus on the main thread; main thread
// only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/GameMenu.h"
#include "menus/pages/LevelStatText.h"

#include <cstdint>

class CUIContainerGrid;
class CUIContainerOrder;
class CUIControl;
class CUIControlButton;
class CUIControlComboBox;

class CGameMenuLevelCompleted : public CGameMenu
{
public:
    // The parameters that are no entity id.
    static constexpr int32_t kBenchmark = -1;
    static constexpr int32_t kIngameStats = -2;

    // One statistics row: the icon and the value label in a grid row; the
    // caption is the value's cell caption.
    class CStatRow
    {
    public:
        // Writes the value at progress (clamped to 0 to 1) into the label,
        // then shows or hides the label and the icon. While shown: the row
        // appearing plays "gui/gui/sfx/item-stats", a changed text
        // "gui/gui/sfx/select" (never both in one call), and the label's
        // width only grows.
        void Update(float progress, bool show);
        // Raises the label's width to width when it is the widest so far.
        void KeepWidth(float width);

        CGameMenuManager* m_manager = nullptr;
        // Null when the row has no icon.
        Ptr<CUIControl> m_icon;
        Ptr<CUIControl> m_valueLabel;
        int32_t m_format = STAT_FORMAT_COUNT;
        float m_value = 0.0f;
        // The total of percentages and fractions.
        float m_total = 0.0f;
        UniString m_shownText;
        // The font the text is measured in.
        String m_fontName;
        float m_widest = 0.0f;
    };

    // parameter: an entity id, kBenchmark or kIngameStats; taken from the
    // manager's hand-on when a video-options visit stored one.
    CGameMenuLevelCompleted(CGameMenuManager& manager, int32_t parameter);
    ~CGameMenuLevelCompleted() override;
    const char* GetClassName() const override { return "CGameMenuLevelCompleted"; }

    // Makes one row in the grid row (icon in column 0, value in column 1)
    // and appends it; the hidden label already holds the final text.
    void AddStatRow(const Ptr<CUIContainerGrid>& grid, int32_t row, const UniString& caption, const String& iconName,
                    int32_t format, float value, float total, bool large, bool rightAligned);

    // "start", "save", "readonly" and the count-up tick (the empty name).
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The page's buttons.
    void OnValueChanged(const Ptr<CUIControl>& control) override;

    int32_t GetParameter() const { return m_parameter; }
    const TDynArray<CStatRow>& GetRows() const { return m_rows; }
    int32_t GetStepIndex() const { return m_stepIndex; }
    const Ptr<CUIControlButton>& GetContinueButton() const { return m_continue; }
    const Ptr<CUIControlButton>& GetRestartButton() const { return m_restart; }
    const Ptr<CUIControlButton>& GetReturnButton() const { return m_return; }
    const Ptr<CUIControlButton>& GetVideoButton() const { return m_video; }
    const Ptr<CUIControlComboBox>& GetDifficultyBox() const { return m_difficulty; }

private:
    // The grids of the variant and the rows of the level, survival run or
    // benchmark (LevelCompletedRows.cpp).
    void BuildGrids();
    void BuildButtons(bool survival);
    void AddLevelRows(bool survival);
    void AddBenchmarkRows();
    Ptr<CUIControlButton> MakeButton(const char* key);

    void OnStart();
    void OnSave();
    void OnReadOnly();
    void OnTick();
    void Post(float seconds, const char* name);
    float Clock() const;

    Ptr<CUIControlButton> m_continue;
    Ptr<CUIControlButton> m_restart;
    Ptr<CUIControlButton> m_return;
    Ptr<CUIControlButton> m_video;
    Ptr<CUIControlComboBox> m_difficulty;
    int32_t m_parameter;
    Ptr<CUIContainerGrid> m_statisticsGrid;
    // The grids the rows go into (the left and right grids, or the
    // benchmark grid), and the bottom grid.
    Ptr<CUIContainerGrid> m_leftGrid;
    Ptr<CUIContainerGrid> m_rightGrid;
    Ptr<CUIContainerGrid> m_benchmarkGrid;
    Ptr<CUIContainerGrid> m_bottomGrid;
    Ptr<CUIContainerOrder> m_buttonRow;
    float m_iconWidth = 0.0f;
    float m_iconHeight = 0.0f;
    TDynArray<CStatRow> m_rows;
    float m_stepStart = 0.0f;
    int32_t m_stepIndex = 0;
};
