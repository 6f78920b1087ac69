/*
 * Compares the program's console variables with fixed tables: how many there are per type and
 * flag, which commands belong to them, and what values, descriptors and options they hold. One
 * test walks the registry and another the definition array; the same total of 593 on both sides,
 * with a lookup of each name, shows that the two agree. The variables are global objects, so the
 * value checks rely on no other test in the program leaving one changed.
 */
#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "console/definitions/CVarDefinitions.h"
#include "console/definitions/DescriptorBuilders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
struct Totals
{
    std::map<int32_t, int> byType;
    std::map<uint32_t, int> byFlag;
    int count = 0;

    void Add(const CVar& variable)
    {
        ++count;
        ++byType[variable.GetType()];
        // Looks at bits 1, 2, 4, 8 and 16. A variable without flags adds no key, so the map holds
        // just the flags in use and can be compared whole.
        for (uint32_t bit = 1; bit <= 16; bit <<= 1)
            if (variable.GetFlags() & bit)
                ++byFlag[bit];
    }
};

// The counts add up to the 593 variables, so a new definition changes its type here, the total in
// both tests and, if it has a flag, kFlagTotals.
const std::map<int32_t, int> kTypeTotals = {
    {CVT_BOOL, 261}, {CVT_FLOAT, 143}, {CVT_INT, 108},         {CVT_TEXT, 56},
    {CVT_COLOR, 13}, {CVT_OPTIONS, 10}, {CVT_COLOR_ALPHA, 2},
};
const std::map<uint32_t, int> kFlagTotals = {
    {CVF_READONLY, 65}, {CVF_NOT_SAVED, 21}, {CVF_VID_RESTART, 8}, {CVF_VID_RESTART_FULL, 2}};

TEST(Definitions, RegistryTotalsPerTypeAndFlag)
{
    Totals totals;
    const CVarRegistry& registry = CVarRegistry::Global();
    for (CVarRegistry::Map::Iterator it(registry.GetVariables()); !it.AtEnd(); it.Next())
        totals.Add(*it->value);
    EXPECT_EQ(totals.count, 593);
    EXPECT_EQ(totals.byType, kTypeTotals);
    EXPECT_EQ(totals.byFlag, kFlagTotals);
}

TEST(Definitions, EveryDefinitionIsRegisteredWithBothCommands)
{
    ASSERT_EQ(CVarDefinitionCount, 593u);
    int defaultDescriptors = 0;
    for (CVar* variable : AllCVarDefinitions)
    {
        const String& name = variable->GetName();
        // Comparing pointers also catches two definitions of one name, since the lookup can return
        // only one of them.
        EXPECT_EQ(FindCVar(name), variable) << name.GetText();
        EXPECT_NE(CCommands::Global().Find(name), nullptr) << name.GetText();
        EXPECT_NE(CCommands::Global().Find(String("default:") + name), nullptr) << name.GetText();
        uint32_t flags = variable->GetFlags();
        // Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 for a single
        // flag: 8 & 7 = 0, but 10 & 9 = 8.
        EXPECT_TRUE(flags == 0 || (flags & (flags - 1)) == 0) << name.GetText() << " combines flags";
        const CVarDescriptor& d = variable->GetDescriptor();
        if (d.type == CVT_TEXT && d.description.IsEmpty() && d.min == -1.0f && d.max == -1.0f)
            ++defaultDescriptors;
    }
    EXPECT_EQ(defaultDescriptors, 14);
}

struct Expected
{
    const CVar& variable;
    const char* text;
    int32_t intValue;
    float floatValue;
};

TEST(Definitions, ValuesRightAfterConstruction)
{
    // The integer drops the fraction, so "12.56" gives 12 and "0.8" gives 0, and names and paths
    // give 0 for both numbers. Hex colours pass through a signed 32-bit integer: 0xFFFFFFFF is -1,
    // and its float is -1.0.
    const Expected cases[] = {
        {r_fov, "65", 65, 65.0f},
        {r_max_fps, "120", 120, 120.0f},
        {r_blink_delay_2, "0.0", 0, 0.0f},
        {r_stereo_eye_separation, "0.0", 0, 0.0f},
        {r_foliage_range_multiplier, "1", 1, 1.0f},
        {r_foliage_range_z, "15", 15, 15.0f},
        {s_pad_trigger_fire_threshold, "0.8", 0, 0.8f},
        {d_job_debugger_range, "500", 500, 500.0f},
        {r_blink_frequency_1, "12.56", 12, 12.56f},
        {ui_font_animatix_scale, "1.0", 1, 1.0f},
        {r_blink_color_1, "0xFFFFFFFF", -1, -1.0f},
        {e_selection_color, "0x5500ff00", 0x5500FF00, float(0x5500FF00)},
        {r_dissolve_border_color, "0xFF38384D", int32_t(0xFF38384Du), float(int32_t(0xFF38384Du))},
        {r_texture_quality, "-1", -1, -1.0f},
        {pp_quality, "2", 2, 2.0f},
        {r_fullscreen, "", 0, 0.0f},
        {r_fullscreen_monitor, "-1", -1, -1.0f},
        {a_show_attachments, "0", 0, 0.0f},
        {p_particles, "1", 1, 1.0f},
        {p_particles_cache, "10", 10, 10.0f},
        {v_show_convex, "-1", -1, -1.0f},
        {g_katana_mouse_direction, "10", 10, 10.0f},
        {s_sound_volume, "1", 1, 1.0f},
        {s_sound_musicvolume, "0.7", 0, 0.7f},
        {s_sound_VOvolume, "0.7", 0, 0.7f},
        {r_win_fixed_size, "1", 1, 1.0f},
        {g_player_sword, "w1_sword", 0, 0.0f},
        {e_window_template, "(-1,-1,-1,-1)", 0, 0.0f},
        {ui_textures_atlas, "ui\\atlas\\ui.hat", 0, 0.0f},
        {s_scripts_compiled_dir, "data/scriptsbin/", 0, 0.0f},
        {d_debug_dialogs, "0", 0, 0.0f},
        {r_debug_view, "0", 0, 0.0f},
        {e_selection_border, "2", 2, 2.0f},
    };
    for (const Expected& c : cases)
    {
        const char* name = c.variable.GetName().GetText();
        EXPECT_STREQ(c.variable.GetPChar(), c.text) << name;
        EXPECT_EQ(c.variable.GetInt(), c.intValue) << name;
        EXPECT_EQ(c.variable.GetFloat(), c.floatValue) << name;
    }
    EXPECT_NE(std::string(s_pad_look_curve.GetPChar()).find("bezier[1]='(0,1.02295e-043)'"), std::string::npos);
    // The std::string on the left makes this compare characters; two char pointers would compare
    // addresses.
    EXPECT_EQ(std::string(s_pad_look_curve_x.GetPChar()), s_pad_look_curve_y.GetPChar());
    EXPECT_STREQ(r_blink_delay_2.GetDefault().GetText(), "0.0");
    // The default keeps the text 1.0f while the current value reads 1, so the two cannot be
    // compared as strings.
    EXPECT_STREQ(r_foliage_range_multiplier.GetDefault().GetText(), "1.0f");
}

TEST(Definitions, DescriptorsRangesAndOptions)
{
    // A float cannot hold 2147483647; the nearest value is 2147483648.
    EXPECT_EQ(r_debug_max_index_num.GetDescriptor().max, 2147483648.0f);
    EXPECT_FALSE(r_shadows_filtering.GetDescriptor().HasRange());
    // A minimum of 1 does not make a range by itself, but it is stored all the same.
    EXPECT_EQ(r_shadows_filtering.GetDescriptor().min, 1.0f);
    EXPECT_FALSE(s_profilers_history_size.GetDescriptor().HasRange());
    EXPECT_TRUE(r_mip_lod.GetDescriptor().HasRange());
    EXPECT_EQ(r_mip_lod.GetDescriptor().min, -2.0f);
    EXPECT_EQ(s_sound_cutscenevolume.GetDescriptor().step, 0.01f);
    EXPECT_EQ(r_fov.GetDescriptor().description, UniString("Vertical field of view - real"));
    EXPECT_EQ(p_show_info.GetDescriptor().description,
              UniString("Show rigid body info\n1 - show filter info\n2 - linear velocity\n3 - position"));
    EXPECT_TRUE(g_show_options.GetDescriptor().description.IsEmpty());
    EXPECT_EQ(r_texture_quality.GetFlags(), uint32_t(CVF_VID_RESTART_FULL));
    EXPECT_EQ(r_texture_quality.GetType(), CVT_TEXT);
    EXPECT_TRUE(r_texture_quality.GetDescriptor().description.IsEmpty());
    EXPECT_TRUE(r_weapon_fov.IsReadOnly());
    EXPECT_FALSE(r_fov.IsReadOnly());

    const TDynArray<CVarOption>& debugView = r_debug_view.GetDescriptor().options;
    // The options are numbered in the order of DebugViewNames, so option 3 has the value "3" and
    // the label SSAO. The assert guards the indexing below.
    ASSERT_EQ(debugView.Count(), 5u);
    for (int32_t i = 0; i < DebugViewCount; ++i)
    {
        EXPECT_EQ(debugView[i].first, UniString(std::to_string(i).c_str()));
        EXPECT_EQ(debugView[i].second, UniString(DebugViewNames[i]));
    }
    EXPECT_EQ(debugView[3].second, UniString("SSAO"));

    const TDynArray<CVarOption>& children = e_show_children.GetDescriptor().options;
    ASSERT_EQ(children.Count(), 3u);
    EXPECT_EQ(children[1].second, UniString("On parent selected"));
    EXPECT_EQ(r_load_dds.GetDescriptor().options.Count(), 3u);
    EXPECT_EQ(r_fullscreen_modes.GetDescriptor().options.Count(), 0u);
}

TEST(Definitions, OptionsBuilderKeepsTheFirstTwoPairsEvenWhenEmpty)
{
    String e;
    CVarDescriptor d = MakeOptionsDescriptor("d", e, e, e, e, String("x"), e, e, String("y"), e, e, e, e);
    // The twelve strings form six pairs. The first two are empty and kept, (x, empty) and (empty,
    // y) are kept since one half is set, and the last two empty pairs are dropped, which leaves
    // four options.
    ASSERT_EQ(d.options.Count(), 4u);
    EXPECT_TRUE(d.options[0].first.IsEmpty());
    EXPECT_EQ(d.options[2].first, UniString("x"));
    EXPECT_EQ(d.options[3].second, UniString("y"));
    EXPECT_EQ(d.type, CVT_OPTIONS);
}
}
