/*
 * Sets console variables and checks what their handlers do in response: write a table row into
 * other variables, call the renderer, create or drop the collision debug object, or correct the
 * value itself. The variables are global, so the fixture resets them around each test and attaches
 * the handlers to recorders of its own. Tests then change a variable and read the result from the
 * target variables, the recorders or the application's query functions.
 */
#include "app/CVarHandlers.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/CVarDefinitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Keeps one line of text per call, so a single vector comparison checks which calls came, with
// what arguments and in which order.
struct RecordingRenderer : IRenderCommandSink
{
    std::vector<std::string> log;
    void QueueAnisotropyChange() override { log.push_back("anisotropy"); }
    // std::to_string writes a float with six decimals, so 1.5 is logged as "gamma 1.500000".
    void QueueGammaChange(float gamma) override { log.push_back("gamma " + std::to_string(gamma)); }
    void UpdateDisplayMode(bool full) override { log.push_back(full ? "display full" : "display"); }
};

// Looks the name up afresh on each call, so it reads whichever variable currently holds that name;
// the guarded setter test depends on this. An unknown name gives a text that fails the comparison
// instead of a null access.
std::string Value(const char* name)
{
    CVar* v = FindCVar(String(name));
    return v != nullptr ? std::string(v->GetPChar()) : std::string("<missing>");
}

// Sets every named variable to a marker text so a test sees what changed.
void Mark(const std::vector<const char*>& names, const char* marker)
{
    // The lookup is used without a null check, so each name passed in must belong to a registered
    // variable.
    for (const char* n : names)
        FindCVar(String(n))->SetString(String(marker));
}

class CVarHandlers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the handlers are attached, and in TearDown after they are
        // detached, so restoring defaults does not go through them and add lines to the recorders.
        ResetCVarsToDefaults();
        SCVarHandlerTargets targets;
        targets.renderer = &renderer;
        // The address of the owning pointer is passed, not the object, so a handler can create the
        // object and destroy it again. The targets refer to members of this fixture, which is why
        // TearDown must detach the handlers while those members still exist.
        targets.debugCollisions = &debugCollisions;
        targets.debugServices = &debugServices;
        ASSERT_TRUE(AttachCVarHandlers(targets));
    }
    void TearDown() override
    {
        DetachCVarHandlers();
        ResetCVarsToDefaults();
    }

    RecordingRenderer renderer;
    std::unique_ptr<CDebugPhysicsCollisions> debugCollisions;
    // Records the entity and the mask only; the other two values of the report info do not show up
    // in the text.
    struct CRecordingDebugServices : IDebugCollisionServices
    {
        void ApplyCollisionInfo(int32_t entity, const SCollisionReportInfo& info) override
        {
            applied.push_back(std::to_string(entity) + " " + std::to_string(info.mask));
        }
        std::vector<std::string> applied;
    } debugServices;
};

// p_particles_cache is read-only: the guarded setter keeps it while the
// rest of its row changes.
const char* const KEPT = "<kept>";

// One change of a control variable and its effect. Targets and expected values are matched by
// index, so a filled expected list needs exactly one entry per target, in the same order.
struct TableCase
{
    const char* control;
    const char* value;
    std::vector<const char*> targets;
    // Expected values; empty: unchanged (the marker, as the variable's type
    // reads it, stays).
    std::vector<const char*> expected;
};

} // namespace

TEST_F(CVarHandlers, EveryRowOfTheQualityTables)
{
    const std::vector<const char*> shadows = {"r_shadows_spot", "r_shadows_point", "r_shadows_res",
                                              "r_shadows_filtering"};
    const std::vector<const char*> post = {"pp_sun_shafts_enable",  "pp_glow_enable", "r_draw_lens_flares",
                                           "pp_sharpen_enable",     "pp_radial_blur_enable", "pp_dof_enable",
                                           "r_draw_hud_refraction", "pp_screen_blur_enable"};
    const std::vector<const char*> particles = {"r_offscreen_enable", "p_particles", "p_particles_cache",
                                                "pp_dof_translucents", "r_particle_global_spawn_multiplier"};
    const std::vector<const char*> foliage = {"r_draw_foliage", "r_lod_foliage", "r_foliage_range_multiplier"};
    const std::vector<const char*> remains = {"g_autodelete_meshes_min_time", "g_autodelete_parts_time",
                                              "g_autodelete_meshes_limit", "g_autodelete_meshes_limit_large",
                                              "g_autodelete_skinned_meshes_max_onlevel"};
    // Levels outside a table are handled in two ways. The shadow, post, particle, foliage and
    // anti-aliasing rows leave their targets alone, as r_shadows_quality 5 does. The remains and
    // physics rows clamp to the nearest end: g_remains_quality -3 acts as 0 and 9 acts as 3. For
    // r_texture_quality, -1 gives the same 100 as level 2. Note also that r_tex_lru_size falls as
    // that level rises.
    const TableCase cases[] = {
        {"r_shadows_quality", "0", shadows, {"0", "0", "1024", "0"}},
        {"r_shadows_quality", "1", shadows, {"1", "1", "1024", "1"}},
        {"r_shadows_quality", "2", shadows, {"1", "1", "2048", "1"}},
        {"r_shadows_quality", "5", shadows, {}},
        {"r_shadows_quality", "-1", shadows, {}},
        {"pp_quality", "0", post, {"0", "0", "0", "0", "0", "0", "1", "1"}},
        {"pp_quality", "1", post, {"0", "1", "1", "1", "1", "0", "1", "1"}},
        {"pp_quality", "2", post, {"1", "1", "1", "1", "1", "1", "1", "1"}},
        {"pp_quality", "3", post, {}},
        {"r_particle_quality", "0", particles, {"1", "0", KEPT, "0", "0.3"}},
        {"r_particle_quality", "1", particles, {"1", "0.5", KEPT, "0", "0.6"}},
        {"r_particle_quality", "2", particles, {"1", "1", KEPT, "0", "1"}},
        {"r_particle_quality", "3", particles, {"0", "1", KEPT, "1", "1"}},
        {"r_particle_quality", "4", particles, {}},
        {"r_foliage_quality", "0", foliage, {"0", "1", "1"}},
        {"r_foliage_quality", "1", foliage, {"1", "1", "1"}},
        {"r_foliage_quality", "2", foliage, {"1", "0", "1"}},
        {"r_foliage_quality", "3", foliage, {"1", "0", "2"}},
        {"r_foliage_quality", "4", foliage, {}},
        {"g_remains_quality", "0", remains, {"1.0", "10.0", "10", "20", "3"}},
        {"g_remains_quality", "1", remains, {"2.5", "18.0", "25", "50", "5"}},
        {"g_remains_quality", "2", remains, {"4.0", "25.0", "35", "70", "8"}},
        {"g_remains_quality", "3", remains, {"5.5", "35.0", "45", "90", "12"}},
        {"g_remains_quality", "-3", remains, {"1.0", "10.0", "10", "20", "3"}},
        {"g_remains_quality", "9", remains, {"5.5", "35.0", "45", "90", "12"}},
        {"r_texture_quality", "0", {"r_tex_lru_size"}, {"800"}},
        {"r_texture_quality", "1", {"r_tex_lru_size"}, {"300"}},
        {"r_texture_quality", "2", {"r_tex_lru_size"}, {"100"}},
        {"r_texture_quality", "-1", {"r_tex_lru_size"}, {"100"}},
        {"r_aa_quality", "0", {"r_fxaa"}, {"0"}},
        {"r_aa_quality", "1", {"r_fxaa"}, {"1"}},
        {"r_aa_quality", "2", {"r_fxaa"}, {"0"}},
        {"r_aa_quality", "3", {"r_fxaa"}, {"0"}},
        {"r_aa_quality", "4", {"r_fxaa"}, {}},
        {"g_physics_quality", "0", {"p_fps", "p_max_steps"}, {"60", "4"}},
        {"g_physics_quality", "1", {"p_fps", "p_max_steps"}, {"120", "8"}},
        {"g_physics_quality", "7", {"p_fps", "p_max_steps"}, {"120", "8"}},
        {"g_physics_quality", "-2", {"p_fps", "p_max_steps"}, {"60", "4"}},
    };
    for (const TableCase& c : cases)
    {
        // From a value no row uses to the row's value, with marked targets.
        FindCVar(String(c.control))->SetString(String("12345"));
        // The marker must go in after the control has moved to 12345. That value is out of range,
        // and a table that clamps can write its targets on this very change, which would replace
        // markers set earlier.
        Mark(c.targets, "77");
        std::vector<std::string> before;
        // Read back after marking instead of assuming "77", because a variable's type may store
        // the text differently and a read-only one may hold something else.
        for (const char* t : c.targets)
            before.push_back(Value(t));
        FindCVar(String(c.control))->SetString(String(c.value));
        for (size_t i = 0; i < c.targets.size(); ++i)
        {
            // KEPT is recognised by its pointer, not its text, so rows have to name the constant
            // itself. The empty check comes first, since an empty list must not be indexed.
            const std::string expected =
                c.expected.empty() || c.expected[i] == KEPT ? before[i] : std::string(c.expected[i]);
            EXPECT_TRUE(FindCVar(String(c.targets[i]))->IsCurrentValue(String(expected.c_str())))
                << c.control << "=" << c.value << " -> " << c.targets[i] << " is " << Value(c.targets[i])
                << ", expected " << expected;
        }
    }
}

TEST_F(CVarHandlers, GuardedSettersKeepReadOnlyTargetsOnly)
{
    // Saved before the block below, because the name is about to be taken by another variable.
    CVar* original = FindCVar(String("r_shadows_res"));
    ASSERT_NE(original, nullptr);
    {
        // For the length of this block a read-only variable answers to the name, so the shadow
        // handler meets a target that it must not change.
        CVar readOnly("r_shadows_res", "512", CVF_READONLY);
        // Level 0 first puts 0 into the spot and filtering variables. The 1 found in both
        // afterwards therefore comes from row 2, and so does the 2048 that had to be kept out of
        // r_shadows_res.
        r_shadows_quality.SetInt(0);
        r_shadows_quality.SetInt(2);
        EXPECT_EQ(Value("r_shadows_res"), "512");
        EXPECT_EQ(Value("r_shadows_spot"), "1");
        EXPECT_EQ(Value("r_shadows_filtering"), "1");
    }
    // The temporary variable is gone by now, so the original is registered again for later lookups
    // by name.
    CVarRegistry::Global().Insert(original);
    // The "always" rows change read-only variables too.
    ASSERT_TRUE(p_fps.IsReadOnly());
    // Row 1 holds 120 and 8. The 120 arrives in p_fps although that variable is read-only, the
    // opposite of what r_shadows_res showed.
    g_physics_quality.SetInt(1);
    EXPECT_EQ(p_fps.GetInt(), 120);
    EXPECT_EQ(p_max_steps.GetInt(), 8);
}

TEST_F(CVarHandlers, ActionHandlers)
{
    r_anisotropy.SetInt(4);
    r_gamma.SetFloat(1.5f);
    r_restrict_viewport.SetInt(1);
    s_sound_forcestereo.SetInt(1);
    r_fullscreen_modes.SetString(String("1024x768"));
    // Five variables were changed but only three calls reached the renderer, and the display
    // update is not the full one.
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"anisotropy", "gamma 1.500000", "display"}));

    EXPECT_FALSE(debugCollisions);
    d_physics_collisions.SetInt(1);
    ASSERT_TRUE(debugCollisions);
    CDebugPhysicsCollisions* first = debugCollisions.get();
    // Going from 1 to 2 stays within the switched-on range, so the handler must keep the existing
    // object and whatever settings it has collected.
    d_physics_collisions.SetInt(2);
    EXPECT_EQ(debugCollisions.get(), first) << "one object at most";
    // Settings a script gave while the mode ran reach their entity when it
    // is switched off.
    debugCollisions->AddCollisionInfo(7, {3, 0.5f, 1.0f});
    // The collected settings live inside the object, so they have to be handed to the services
    // before it is destroyed. Entity 7 with mask 3 arrives as "7 3".
    d_physics_collisions.SetInt(0);
    EXPECT_FALSE(debugCollisions);
    EXPECT_EQ(debugServices.applied, (std::vector<std::string>{"7 3"}));
}

TEST_F(CVarHandlers, PlayerSwordFallsBackToTheFirstOption)
{
    // The fallback picks from the descriptor's option list, so the test installs two options, and
    // their order makes w1_sword the fallback.
    CVarDescriptor d = g_player_sword.GetDescriptor();
    d.type = CVT_OPTIONS;
    d.options.Clear();
    d.options.PushBack(CVarOption(UniString("w1_sword"), UniString("Default")));
    d.options.PushBack(CVarOption(UniString("w1_sword_iceaxe"), UniString("Ice axe")));
    g_player_sword.SetDescriptor(d);
    AttachPlayerSwordHandler();
    // A listed value stays as set. Choosing the second option also means that the w1_sword seen
    // later can come only from the fallback, not from a value left in place.
    g_player_sword.SetString(String("w1_sword_iceaxe"));
    EXPECT_STREQ(g_player_sword.GetPChar(), "w1_sword_iceaxe");
    g_player_sword.SetString(String("w1_sword_missing"));
    EXPECT_STREQ(g_player_sword.GetPChar(), "w1_sword");
    // Puts back a plain text descriptor, so that the two options do not stay on the global
    // variable after this test.
    g_player_sword.SetDescriptor(CVarDescriptor(UniString(""), CVT_TEXT));
}

TEST_F(CVarHandlers, ApplicationCallbacks)
{
    // Set on and then off, so the query has to follow the variable in both directions and cannot
    // pass by returning a constant.
    ui_font_always_upper.SetInt(1);
    EXPECT_TRUE(IsUIFontAlwaysUpper());
    ui_font_always_upper.SetInt(0);
    EXPECT_FALSE(IsUIFontAlwaysUpper());
    EXPECT_FALSE(IsTranslationConditionTrue("pad"));
    EXPECT_FALSE(IsTranslationConditionTrue("demo"));
    EXPECT_STREQ(GetForcedTranslationCondition().GetText(), "");
    // The forced condition was read once before this change, so the "xbox" returned next must come
    // from the variable, passed on unaltered.
    d_loc_force_condition.SetString(String("xbox"));
    EXPECT_STREQ(GetForcedTranslationCondition().GetText(), "xbox");
}
