// The graphics options page: the full-screen mode's rows, the chained
// monitor, aspect, resolution and refresh-rate lists over a fake output
// table, Apply's video restart, Default, the quality presets and the gamma
// text's layout.

#include "OptionsPageTestSupport.h"

#include "app/EventManager.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "menus/MenuDialogs.h"
#include "menus/options/GameMenuOptionsGraphics.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIDialogContainer.h"

#include <cstdlib>

namespace
{

// The rows that a quality preset writes and locks. Their order matters: the preset test pairs its
// list of values with them by index.
CVar* const kDetailRows[] = {&r_particle_quality, &r_shadows_quality, &pp_quality,       &r_texture_quality,
                             &r_anisotropy,       &g_remains_quality, &g_physics_quality, &r_ssao};

class GameMenuOptionsGraphicsTest : public OptionsPageTest
{
protected:
    GameMenuOptionsGraphicsTest()
        : OptionsPageTest({&r_fullscreen, &r_fullscreen_monitor, &r_fullscreen_aspect, &r_fullscreen_modes,
                           &r_fullscreen_refreshes})
    {
        // The start-up's option list of the mode (with one more value that
        // no rule knows).
        CVarDescriptor modes(UniString("Fullscreen Mode"), CVT_OPTIONS);
        for (const char* value : {"0", "2", "1", "3"})
            modes.options.PushBack(CVarOption(UniString(value), UniString(value)));
        r_fullscreen.SetDescriptor(modes);
        h.optionsHost.UseTwoOutputs();
    }
    // Runs before the base class and its harness are destroyed, so a page still open is detached
    // while its manager exists. Tests that detach the page themselves set the pointer to null
    // first.
    ~GameMenuOptionsGraphicsTest() override
    {
        if (page)
            page->Detach();
        page = nullptr;
    }
    CGameMenuOptionsGraphics& Open()
    {
        // The fixture's pointer owns the page and the caller gets a reference. A second Open
        // replaces the pointer without detaching the old page, so the loops below detach and clear
        // it after each case.
        page = new CGameMenuOptionsGraphics(*h.manager);
        return *page;
    }
    // True only if all eight rows agree with the argument. With some rows locked and some free
    // both calls return false, so the tests ask for the state they want and do not negate the
    // other.
    bool PresetRowsDisabled(bool disabled)
    {
        for (CVar* variable : kDetailRows)
            if (Disabled(*page, *variable) != disabled)
                return false;
        return true;
    }
    std::string PresetShown() { return CMenuHarness::Narrow(page->GetPresetCombo()->GetValueText()); }

    Ptr<CGameMenuOptionsGraphics> page;
};

} // namespace

// The page derives the rows' state in two ways, once from the stored mode when it opens and again
// from the mode picked, and the two differ for a mode that no rule knows.
TEST_F(GameMenuOptionsGraphicsTest, FullScreenModeSwitchesTheDisplayRows)
{
    struct Case
    {
        const char* name;
        // -1: the page opens with the mode; else it opens with this mode
        // and the player picks the mode.
        int32_t from;
        const char* mode;
        bool monitorDisabled;
        bool dependentsDisabled;
        const char* stereo;
    };
    // Mode 3 shows the difference: opened with it, all display rows are free, but picked from
    // windowed it changes nothing, so they stay disabled. Stereo is switched off only by picking
    // windowed or the full-screen window, never by opening.
    const Case cases[] = {
        {"open windowed", -1, "0", true, true, "1"},
        {"open full screen", -1, "1", false, false, "1"},
        {"open full-screen window", -1, "2", false, true, "1"},
        {"open another mode", -1, "3", false, false, "1"},
        {"pick windowed", 1, "0", true, true, "0"},
        {"pick full screen", 0, "1", false, false, "1"},
        {"pick full-screen window", 1, "2", false, true, "0"},
        {"pick another mode", 0, "3", true, true, "1"},
        // Only the lowest byte counts.
        {"pick 256 + windowed", 1, "256", true, true, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r_fullscreen_monitor.SetInt(0);
        r_stereo_enable.SetInt(1);
        // With from at -1 the mode under test is stored before the page is built; otherwise mode 0
        // or 1 is stored, and the tested mode arrives later as an edit.
        r_fullscreen.SetString(String(c.from < 0 ? c.mode : c.from == 0 ? "0" : "1"));
        CGameMenuOptionsGraphics& built = Open();
        if (c.from >= 0)
        {
            // An unapplied refresh rate (its row is enabled in mode 1):
            // picking windowed shows the variable's again.
            const bool windowed = (std::atoi(c.mode) & 0xFF) == 0;
            if (c.from == 1)
                Edit(built, r_fullscreen_refreshes, "144/1");
            // 256 is not among the row's options 0, 2, 1 and 3, so it cannot be picked there and
            // is handed straight to the page's handler.
            if (std::atoi(c.mode) < 256)
                Edit(built, r_fullscreen, c.mode);
            else
                built.OnDeferredValueChanged(&r_fullscreen, String(c.mode));
            if (c.from == 1)
            {
                // Leaving mode 1 for windowed drops the pending 144/1 and shows the stored 0/1;
                // leaving it for the full-screen window keeps the pending rate, although its row
                // is disabled.
                EXPECT_EQ(Shown(built, r_fullscreen_refreshes), windowed ? "0/1" : "144/1");
            }
        }
        EXPECT_EQ(Disabled(built, r_fullscreen_monitor), c.monitorDisabled);
        for (CVar* dependent : {&r_fullscreen_aspect, &r_fullscreen_modes, &r_fullscreen_refreshes})
            EXPECT_EQ(Disabled(built, *dependent), c.dependentsDisabled) << dependent->GetName().GetText();
        // The resolution scale does not depend on the mode and stays free in every case.
        EXPECT_FALSE(Disabled(built, r_resolution_scale));
        EXPECT_EQ(Value(r_stereo_enable), c.stereo);
        built.Detach();
        page = nullptr;
        // The variables outlive the page, so they are reset here to keep one case from changing
        // the next.
        ResetCVarsToDefaults();
    }
}

TEST_F(GameMenuOptionsGraphicsTest, OpeningFillsTheListsFromTheMonitorsLargestMode)
{
    r_fullscreen_monitor.SetInt(0);
    CGameMenuOptionsGraphics& built = Open();
    // The rates are asked for once, with monitor 0, aspect 2 and 1920x1080. The query needs all
    // three, so it comes after they have been chosen.
    EXPECT_EQ(Lines(h.TakeLog(), "rates"), (MenuLog{"rates 0 2 1920x1080"}));
    // Opening already writes the aspect and the resolution into their variables, without Apply.
    EXPECT_EQ(Value(r_fullscreen_aspect), "2");
    EXPECT_EQ(Value(r_fullscreen_modes), "1920x1080");
    EXPECT_EQ(Options(r_fullscreen_monitor), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Options(r_fullscreen_aspect), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Options(r_fullscreen_modes), (std::vector<std::string>{"1280x720", "1920x1080"}));
    EXPECT_EQ(Options(r_fullscreen_refreshes), (std::vector<std::string>{"0/1", "60/1", "144/1"}));
    EXPECT_EQ(built.GetSelectedMonitor(), 0);
    EXPECT_EQ(built.GetSelectedAspect(), 2);
    EXPECT_EQ(built.GetSelectedResolution(), String("1920x1080"));
}

// The rows' combo boxes line up: each is measured by its options' first
// characters (not by a monitor's long name, as a variable's box is), with
// the column's width at least, and draws a label too long smaller to fit
// instead of cutting it.
TEST_F(GameMenuOptionsGraphicsTest, AMonitorsLongNameKeepsItsBoxInTheColumn)
{
    // The name is changed before Open, because the page takes the monitors' names when it builds
    // the row.
    h.optionsHost.monitors[0].name = "A monitor with a name far longer than any box of the page (DP-1, 60 Hz)";
    CGameMenuOptionsGraphics& built = Open();
    for (CVar* variable : {&r_fullscreen_monitor, &r_fullscreen, &r_fullscreen_modes})
    {
        auto* combo = dynamic_cast<CUIControlComboBox*>(Control(built, *variable));
        ASSERT_NE(combo, nullptr) << variable->GetName().GetText();
        // Checked on the monitor, mode and resolution rows, whose texts differ in length: the same
        // measured character count is what gives them equal boxes.
        EXPECT_EQ(combo->GetMeasureChars(), CGameMenuOptionsBase::kComboMeasureChars);
        EXPECT_TRUE(combo->fitText);
    }
}

// Each list depends on those above it, in the order monitor, aspect, resolution, refresh rate. The
// test changes them from the bottom up, so each step rebuilds one list more than the one before.
TEST_F(GameMenuOptionsGraphicsTest, ChainRebuildsTheListsBelowTheChangedRow)
{
    r_fullscreen.SetInt(1);
    r_fullscreen_monitor.SetInt(0);
    CGameMenuOptionsGraphics& built = Open();
    // Opening has logged its own rates query; it is removed so that the check below sees only the
    // one caused by the edit.
    h.TakeLog();

    // A resolution: only the rates.
    Edit(built, r_fullscreen_modes, "1280x720");
    EXPECT_EQ(Options(r_fullscreen_refreshes), (std::vector<std::string>{"0/1", "60/1"}));
    // A picked resolution stays pending: the variable keeps 1920x1080, while the rates already
    // follow 1280x720 and lose 144/1.
    EXPECT_EQ(Value(r_fullscreen_modes), "1920x1080");
    EXPECT_EQ(Lines(h.TakeLog(), "rates"), (MenuLog{"rates 0 2 1280x720"}));

    // An aspect: resolutions and rates; the resolution is set at once.
    Edit(built, r_fullscreen_aspect, "1");
    // The new aspect has only 1680x1050, so the old resolution no longer fits and is replaced in
    // the variable at once, while the aspect that was picked stays pending at 2.
    EXPECT_EQ(Value(r_fullscreen_modes), "1680x1050");
    EXPECT_EQ(Value(r_fullscreen_aspect), "2");
    EXPECT_EQ(Options(r_fullscreen_modes), (std::vector<std::string>{"1680x1050"}));
    EXPECT_EQ(Options(r_fullscreen_refreshes), (std::vector<std::string>{"0/1", "60/1"}));
    EXPECT_EQ(Shown(built, r_fullscreen_modes), "1680x1050");

    // A monitor: aspects, resolutions and rates; aspect and resolution set
    // at once, the monitor itself only on Apply.
    Edit(built, r_fullscreen_monitor, "1");
    EXPECT_EQ(built.GetSelectedMonitor(), 1);
    // Here the aspect is not the row picked but one below it, so unlike in the step before it is
    // written at once, as the resolution is.
    EXPECT_EQ(Value(r_fullscreen_aspect), "0");
    EXPECT_EQ(Value(r_fullscreen_modes), "1280x1024");
    EXPECT_EQ(Value(r_fullscreen_monitor), "0");
    EXPECT_EQ(Options(r_fullscreen_aspect), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Options(r_fullscreen_modes), (std::vector<std::string>{"1280x1024"}));
    EXPECT_EQ(Options(r_fullscreen_refreshes), (std::vector<std::string>{"0/1", "75/1"}));
    EXPECT_EQ(Shown(built, r_fullscreen_aspect), "0");
    h.TakeLog();
    // Apply stores the pending monitor, and that row asks for the full restart, not the plain
    // vid_restart.
    Press(built, built.GetApplyButton());
    EXPECT_EQ(Value(r_fullscreen_monitor), "1");
    EXPECT_EQ(Lines(h.TakeLog(), "exec"), (MenuLog{"exec vid_restart_full"}));
}

TEST_F(GameMenuOptionsGraphicsTest, AnAspectOrMonitorWithoutModesGivesEmptyLists)
{
    struct Case
    {
        const char* name;
        CVar* variable;
        const char* value;
    };
    // (The monitor list puts a stored -1 on its first entry; a control can
    // still report an index outside it.)
    const Case cases[] = {{"aspect without a mode", &r_fullscreen_aspect, "3"},
                          {"monitor outside the list", &r_fullscreen_monitor, "-1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r_fullscreen.SetInt(1);
        r_fullscreen_monitor.SetInt(0);
        CGameMenuOptionsGraphics& built = Open();
        // Calls the handler directly, since neither value is an option that the rows offer.
        built.OnDeferredValueChanged(c.variable, String(c.value));
        // Only a monitor change rebuilds the aspects. In the aspect case that list lies above the
        // change and keeps its entries.
        if (c.variable == &r_fullscreen_monitor)
        {
            EXPECT_TRUE(Options(r_fullscreen_aspect).empty());
        }
        EXPECT_TRUE(Options(r_fullscreen_modes).empty());
        EXPECT_TRUE(Options(r_fullscreen_refreshes).empty());
        // With no mode to choose, the resolution variable becomes empty; it does not keep the old
        // resolution, which would not belong to the new choice.
        EXPECT_EQ(Value(r_fullscreen_modes), "");
        built.Detach();
        page = nullptr;
        ResetCVarsToDefaults();
    }
}

TEST_F(GameMenuOptionsGraphicsTest, ApplyRestartsTheVideoAsTheChangedRowsAsk)
{
    struct Case
    {
        const char* name;
        CVar* variable;
        const char* value;
        bool executes;
        const char* line;
        int32_t dialog;
    };
    const Case cases[] = {
        {"restart row", &r_vsync, "1", true, "exec vid_restart", CGameMenuOptionsBase::kQuestionKeepChanges},
        {"full restart row", &r_texture_quality, "1", true, "exec vid_restart_full",
         CGameMenuOptionsBase::kQuestionKeepChanges},
        // A restart whose command line fails is reported, not kept.
        {"failed restart", &r_vsync, "1", false, "exec vid_restart", CGameMenuOptionsBase::kQuestionApplyFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r_fullscreen_monitor.SetInt(0);
        // The fake application still logs the line when it reports failure, so the third case
        // expects the same exec entry and differs only in the dialog.
        h.application.executes = c.executes;
        CGameMenuOptionsGraphics& built = Open();
        // Set by hand to have a capture that Apply must release: the count has to be 0 once the
        // restart has been asked for.
        h.input.captured = 1;
        Edit(built, *c.variable, c.value);
        h.TakeLog();
        Press(built, built.GetApplyButton());
        EXPECT_EQ(Lines(h.TakeLog(), "exec"), (MenuLog{c.line}));
        EXPECT_EQ(h.input.captured, 0);
        ASSERT_NE(h.TopQuestion(), nullptr);
        EXPECT_EQ(h.TopQuestion()->dialogId, c.dialog);
        // Each case leaves a dialog open. It is answered before the page is detached, so that the
        // next case's top question is its own.
        h.Answer(0);
        built.Detach();
        page = nullptr;
        h.Settle();
        ResetCVarsToDefaults();
    }
}

TEST_F(GameMenuOptionsGraphicsTest, DefaultLeavesTheDisplayModeAlone)
{
    r_fullscreen.SetInt(1);
    r_fullscreen_monitor.SetInt(1);
    // Both start away from their defaults of 65 and 0, otherwise the checks after Default would
    // pass even if it did nothing.
    r_fov.SetInt(80);
    r_aa_quality.SetInt(1);
    CGameMenuOptionsGraphics& built = Open();
    // Read after Open, because opening the page itself fills in the resolution; a value taken
    // earlier could differ without Default having touched it.
    const std::string modes = Value(r_fullscreen_modes);
    Press(built, built.GetDefaultButton());
    EXPECT_EQ(Value(r_fov), "65");
    EXPECT_EQ(Value(r_aa_quality), "0");
    EXPECT_EQ(Value(r_fullscreen), "1");
    EXPECT_EQ(Value(r_fullscreen_monitor), "1");
    EXPECT_EQ(Value(r_fullscreen_modes), modes);
    EXPECT_EQ(Shown(built, r_fullscreen), "1");
}

TEST_F(GameMenuOptionsGraphicsTest, PresetsWriteTheirRowsAndCustomFreesThem)
{
    CGameMenuOptionsGraphics& built = Open();
    built.GetPresetCombo()->SetValue(UniString("UI_option_quality_low"));
    EXPECT_EQ(Shown(built, r_texture_quality), "2");
    EXPECT_EQ(Shown(built, r_anisotropy), "0");
    // Immediate rows are set at once; textures wait for Apply.
    EXPECT_EQ(Value(r_anisotropy), "0");
    // The row shows 2 while the variable keeps its default of -1, the mark of a pending row.
    // Anisotropy above has already reached its variable.
    EXPECT_EQ(Value(r_texture_quality), "-1");
    EXPECT_TRUE(PresetRowsDisabled(true));

    // The empty value stands for custom: it unlocks the rows but keeps what the preset wrote, so
    // the player goes on from the low settings.
    built.GetPresetCombo()->SetValue(UniString());
    EXPECT_TRUE(PresetRowsDisabled(false));
    EXPECT_EQ(Shown(built, r_texture_quality), "2");
    EXPECT_EQ(Value(r_anisotropy), "0");
}

TEST_F(GameMenuOptionsGraphicsTest, OpeningWithAPresetsValuesShowsItAndTheStereoEventMatchesAgain)
{
    // Paired by index with kDetailRows: the fourth value, 0, is the texture quality and the fifth,
    // 3, the anisotropy. All eight must match for the page to recognise the preset.
    const char* high[] = {"2", "2", "2", "0", "3", "2", "0", "1"};
    for (size_t i = 0; i < std::size(kDetailRows); ++i)
        kDetailRows[i]->SetString(String(high[i]));
    CGameMenuOptionsGraphics& built = Open();
    EXPECT_EQ(PresetShown(), "UI_option_quality_high");
    EXPECT_TRUE(PresetRowsDisabled(true));

    // Custom frees the rows although their values still equal the preset's, so picking custom does
    // not itself start a new match.
    built.GetPresetCombo()->SetValue(UniString());
    EXPECT_TRUE(PresetRowsDisabled(false));
    h.events.Post(r_stereo_enable.GetName(), nullptr);
    // The posted event is handled during the frame. The page then compares the values again, finds
    // the high preset and locks the rows, without changing any variable.
    h.Frame();
    EXPECT_EQ(PresetShown(), "UI_option_quality_high");
    EXPECT_TRUE(PresetRowsDisabled(true));
    for (size_t i = 0; i < std::size(kDetailRows); ++i)
        EXPECT_EQ(Value(*kDetailRows[i]), high[i]);
}

TEST_F(GameMenuOptionsGraphicsTest, GammaTextFollowsTheRowWidthAndBlanksWhileTheViewportLeadsIt)
{
    CGameMenuOptionsGraphics& built = Open();
    CUIControl* gamma = Control(built, r_gamma);
    // The row's cell holds the caption too; the control gets the width
    // right of it, and that is the width the text and picture follow.
    auto frame = [&](float width, float height) {
        gamma->SetLayoutRect(Vec2(), Vec2(width + 150.0f, 20.0f));
        gamma->SetSize(Vec2(width, 20.0f));
        h.application.viewport.y = height;
        built.LayOutGammaText();
        return CMenuHarness::Narrow(built.GetGammaText()->GetValueText());
    };
    const std::string laidOut = frame(400.0f, 720.0f);
    EXPECT_FALSE(laidOut.empty());
    // The picture gets the control's width less 1 and a margin on both sides, which keeps it
    // inside the text's line.
    EXPECT_EQ(built.GetGammaPicture()->maxImageSize.x, 400.0f - 1.0f - 2.0f * built.GetGammaPicture()->margin);
    // The viewport grew but the row has not: blank, picture collapsed.
    EXPECT_EQ(frame(400.0f, 1080.0f), "");
    EXPECT_EQ(built.GetGammaPicture()->maxImageSize.x, 0.0f);
    // The row followed: laid out again.
    EXPECT_EQ(frame(600.0f, 1080.0f), laidOut);
    // Only the width limits the picture; the height bound is far above any size it reaches here.
    EXPECT_EQ(built.GetGammaPicture()->maxImageSize.y, 9999.9f);

    EXPECT_EQ(built.GetGammaPicture()->imageLayer, 43u);
    Ptr<CUIDialogQuestion> message = ShowMessageDialog(Ptr<CUIItem>(), UniString(), UniString("m"),
                                                       UniString("ok"), nullptr, Ptr<CUIWindowSkin>(), Ptr<CUIItem>());
    built.LayOutGammaText();
    // While a dialog is open the picture drops from layer 43 to 41. The layer is chosen in
    // LayOutGammaText, so that has to run again after the dialog opens and after it closes.
    EXPECT_EQ(built.GetGammaPicture()->imageLayer, 41u);
    message->Answer(0);
    h.Frame();
    built.LayOutGammaText();
    EXPECT_EQ(built.GetGammaPicture()->imageLayer, 43u);
}

TEST(GameMenuOptionsGraphicsWrapTest, ANarrowWidthGivesTheEmptyText)
{
    // The width is too small for even one character, so the wrap must give up and return nothing;
    // it may not loop or put out single letters. Empty input gives empty text at a normal width
    // too.
    EXPECT_TRUE(WrapText(UniString("two words"), 0.00000001f, String("font_10")).IsEmpty());
    EXPECT_TRUE(WrapText(UniString(), 100.0f, String("font_10")).IsEmpty());
}
