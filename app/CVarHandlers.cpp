/*
 * Carries a change of a console variable over to whatever depends on it. Attaching stores the
 * target pointers and hooks callbacks to the variables; a callback then writes other variables,
 * from a table row or a small rule, or calls the renderer, the recorder or the debug collision
 * object through the stored targets. Variables are looked up by name at each use, so an absent one
 * is skipped. Detaching removes the callbacks and puts the targets back to their defaults.
 */
#include "app/CVarHandlers.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/CVarDefinitions.h"

#include <cstring>

namespace
{
// Shared by the handlers that reach beyond console variables. A null pointer here turns its
// handlers into no-ops; whatever the others point at must stay alive until the targets are
// replaced or detached.
SCVarHandlerTargets s_targets;

// A driven variable and how it is set.
enum ESetKind
{
    SET_INT,     // guarded integer setter
    SET_FLOAT,   // guarded float setter
};

struct SDriven
{
    const char* name;
    ESetKind kind;
};

// A row per quality level and a column per driven variable, in the order of targets. Integers
// share the float rows, which hold values such as 2048 exactly, so the cast back in ApplyRow loses
// nothing.
template <size_t TargetCount, size_t RowCount>
struct SQualityTable
{
    SDriven targets[TargetCount];
    float rows[RowCount][TargetCount];
};

constexpr SQualityTable<4, 3> SHADOWS = {
    {{"r_shadows_spot", SET_INT}, {"r_shadows_point", SET_INT}, {"r_shadows_res", SET_INT},
     {"r_shadows_filtering", SET_INT}},
    {
        {0, 0, 1024, 0},
        {1, 1, 1024, 1},
        {1, 1, 2048, 1},
    }};

// The columns of r_draw_hud_refraction and pp_screen_blur_enable are 1 at every level, so a change
// of quality asks for both to be on, even after they were switched off separately.
constexpr SQualityTable<8, 3> POST_PROCESS = {
    {{"pp_sun_shafts_enable", SET_INT}, {"pp_glow_enable", SET_INT}, {"r_draw_lens_flares", SET_INT},
     {"pp_sharpen_enable", SET_INT}, {"pp_radial_blur_enable", SET_INT}, {"pp_dof_enable", SET_INT},
     {"r_draw_hud_refraction", SET_INT}, {"pp_screen_blur_enable", SET_INT}},
    {
        {0, 0, 0, 0, 0, 0, 1, 1},
        {0, 1, 1, 1, 1, 0, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1},
    }};

// Level 3 differs from level 2 only in its two integer switches: r_offscreen_enable goes to 0 and
// pp_dof_translucents to 1, while the three float values stay.
constexpr SQualityTable<5, 4> PARTICLES = {
    {{"r_offscreen_enable", SET_INT}, {"p_particles", SET_FLOAT}, {"p_particles_cache", SET_FLOAT},
     {"pp_dof_translucents", SET_INT}, {"r_particle_global_spawn_multiplier", SET_FLOAT}},
    {
        {1, 0.0f, 0.0f, 0, 0.3f},
        {1, 0.5f, 10.0f, 0, 0.6f},
        {1, 1.0f, 20.0f, 0, 1.0f},
        {0, 1.0f, 20.0f, 1, 1.0f},
    }};

constexpr SQualityTable<3, 4> FOLIAGE = {
    {{"r_draw_foliage", SET_INT}, {"r_lod_foliage", SET_INT}, {"r_foliage_range_multiplier", SET_FLOAT}},
    {
        {0, 1, 1.0f},
        {1, 1, 1.0f},
        {1, 0, 1.0f},
        {1, 0, 2.0f},
    }};

// Remains quality: always set, from text.
constexpr const char* REMAINS_TARGETS[] = {"g_autodelete_meshes_min_time", "g_autodelete_parts_time",
                                           "g_autodelete_meshes_limit", "g_autodelete_meshes_limit_large",
                                           "g_autodelete_skinned_meshes_max_onlevel"};
// Text rather than numbers, because the handler hands each entry to SetString, whole and
// fractional values alike. The columns follow REMAINS_TARGETS.
constexpr const char* REMAINS_ROWS[][5] = {
    {"1.0", "10.0", "10", "20", "3"},
    {"2.5", "18.0", "25", "50", "5"},
    {"4.0", "25.0", "35", "70", "8"},
    {"5.5", "35.0", "45", "90", "12"},
};
static_assert(sizeof(REMAINS_ROWS) / sizeof(REMAINS_ROWS[0]) == 4, "remains levels 0 to 3");
static_assert(sizeof(REMAINS_TARGETS) / sizeof(REMAINS_TARGETS[0]) == 5, "five remains variables");

// Attaching and detaching walk the same list of these pairs, so a handler added to the list is
// also removed at the end.
struct SAttachment
{
    const char* variable;
    CVarChangeCallback handler;
};

// The start's handlers, in attaching order.
constexpr SAttachment ATTACHMENTS[] = {
    {"r_anisotropy", &OnAnisotropyChanged},
    {"r_gamma", &OnGammaChanged},
    {"r_restrict_viewport", &OnRestrictViewportChanged},
    {"d_physics_collisions", &OnDebugPhysicsCollisionsChanged},
    {"r_shadows_quality", &OnShadowsQualityChanged},
    {"r_fullscreen_modes", &OnNothingToDo},
    {"r_aa_quality", &OnAntiAliasingQualityChanged},
    {"pp_quality", &OnPostProcessQualityChanged},
    {"r_particle_quality", &OnParticleQualityChanged},
    {"r_texture_quality", &OnTextureQualityChanged},
    {"g_remains_quality", &OnRemainsQualityChanged},
    {"g_physics_quality", &OnPhysicsQualityChanged},
    {"r_foliage_quality", &OnFoliageQualityChanged},
    {"s_sound_forcestereo", &OnNothingToDo},
    {"s_recorder_enable", &OnRecorderEnableChanged},
};
static_assert(sizeof(ATTACHMENTS) / sizeof(ATTACHMENTS[0]) == 15, "fifteen handlers are attached at start");

void TrySetInt(const char* name, int32_t value)
{
    if (CVar* v = FindCVar(name))
        v->TrySetInt(value);
}

void SetIntAlways(const char* name, int32_t value)
{
    if (CVar* v = FindCVar(name))
        v->SetInt(value);
}

// A level outside the rows changes nothing, and a missing target does not stop those after it.
// With PARTICLES and value 1, the second row is used: p_particles is asked to become 0.5 and
// p_particles_cache 10.
template <size_t TargetCount, size_t RowCount>
void ApplyRow(const SQualityTable<TargetCount, RowCount>& table, int32_t value)
{
    if (value < 0 || size_t(value) >= RowCount)
        return;
    for (size_t i = 0; i < TargetCount; ++i)
    {
        CVar* v = FindCVar(table.targets[i].name);
        if (v == nullptr)
            continue;
        const float x = table.rows[value][i];
        if (table.targets[i].kind == SET_INT)
            v->TrySetInt(int32_t(x));
        else
            v->TrySetFloat(x);
    }
}

template <size_t TargetCount, size_t RowCount>
bool AllExist(const SQualityTable<TargetCount, RowCount>& table)
{
    bool ok = true;
    for (const SDriven& d : table.targets)
        ok = FindCVar(d.name) != nullptr && ok;
    return ok;
}

} // namespace

void OnShadowsQualityChanged(String, CVar* variable)
{
    ApplyRow(SHADOWS, variable->GetInt());
}

void OnPostProcessQualityChanged(String, CVar* variable)
{
    ApplyRow(POST_PROCESS, variable->GetInt());
}

void OnParticleQualityChanged(String, CVar* variable)
{
    ApplyRow(PARTICLES, variable->GetInt());
}

void OnFoliageQualityChanged(String, CVar* variable)
{
    ApplyRow(FOLIAGE, variable->GetInt());
}

void OnRemainsQualityChanged(String, CVar* variable)
{
    int32_t level = variable->GetInt();
    // Unlike ApplyRow, a level out of range is moved to the nearest row: 7 uses row 3 and -2 uses
    // row 0. The indexing below relies on this clamp.
    level = level < 0 ? 0 : (level > 3 ? 3 : level);
    for (size_t i = 0; i < 5; ++i)
    {
        if (CVar* v = FindCVar(REMAINS_TARGETS[i]))
            v->SetString(String(REMAINS_ROWS[level][i]));
    }
}

void OnTextureQualityChanged(String, CVar* variable)
{
    const int32_t value = variable->GetInt();
    // 0 gives 800, 1 gives 300, and any other value, negative ones included, gives 100.
    TrySetInt("r_tex_lru_size", value == 0 ? 800 : (value == 1 ? 300 : 100));
}

void OnAntiAliasingQualityChanged(String, CVar* variable)
{
    // Only 1 asks for r_fxaa; an unlisted value such as 4 leaves it as it was.
    switch (variable->GetInt())
    {
    case 0:
    case 2:
    case 3:
        TrySetInt("r_fxaa", 0);
        break;
    case 1:
        TrySetInt("r_fxaa", 1);
        break;
    default:
        break;
    }
}

// Zero and negative levels give 60 and 4, levels from 1 up give 120 and 8. The two values double
// together, so their quotient stays at 15.
void OnPhysicsQualityChanged(String, CVar* variable)
{
    const bool ultra = variable->GetInt() >= 1;
    SetIntAlways("p_fps", ultra ? 120 : 60);
    SetIntAlways("p_max_steps", ultra ? 8 : 4);
}

// Holds the variable to its option list: a value equal to some option's first member is kept,
// anything else is replaced by the first option.
void OnPlayerSwordChanged(String, CVar* variable)
{
    const TDynArray<CVarOption>& options = variable->GetDescriptor().options;
    // Without options there is nothing to choose from: the value stays.
    if (options.Count() == 0)
        return;
    const UniString current(variable->GetPChar());
    for (uint32_t i = 0; i < options.Count(); ++i)
    {
        if (options[i].first == current)
            return;
    }
    variable->SetString(String(options[0].first.GetText()));
}

void OnAnisotropyChanged(String, CVar*)
{
    if (s_targets.renderer != nullptr)
        s_targets.renderer->QueueAnisotropyChange();
}

void OnGammaChanged(String, CVar* variable)
{
    if (s_targets.renderer != nullptr)
        s_targets.renderer->QueueGammaChange(variable->GetFloat());
}

void OnRestrictViewportChanged(String, CVar*)
{
    if (s_targets.renderer != nullptr)
        s_targets.renderer->UpdateDisplayMode(false);
}

void OnDebugPhysicsCollisionsChanged(String, CVar* variable)
{
    std::unique_ptr<CDebugPhysicsCollisions>* slot = s_targets.debugCollisions;
    if (slot == nullptr)
        return;
    if (variable->GetInt() != 0)
    {
        // A further nonzero value keeps the object that already exists instead of building a
        // second one. Without services none is made.
        if (!*slot && s_targets.debugServices != nullptr)
            *slot = std::make_unique<CDebugPhysicsCollisions>(*s_targets.debugServices);
        return;
    }
    // The restoring calls need the live object, so they come before the reset that destroys it.
    // Switching off twice finds an empty slot and does nothing.
    if (*slot)
    {
        (*slot)->RestoreLooks();
        (*slot)->RestoreCollisionInfo();
        (*slot)->Clear();
        slot->reset();
    }
}

void OnRecorderEnableChanged(String, CVar* variable)
{
    if (s_targets.recorder != nullptr)
        s_targets.recorder->Enable(variable->GetInt() != 0);
}

// Gives r_fullscreen_modes and s_sound_forcestereo an entry in the attachment list without any
// effect on change.
void OnNothingToDo(String, CVar*) {}

bool AttachCVarHandlers(const SCVarHandlerTargets& targets)
{
    static_assert(CVarDefinitionCount > 0, "the definitions are linked with the handlers");
    (void)AllCVarDefinitions[0];
    // Stored before the first callback is attached, so a handler that fires from here on sees the
    // new targets.
    s_targets = targets;
    bool ok = true;
    for (const SAttachment& a : ATTACHMENTS)
    {
        CVar* v = FindCVar(a.variable);
        if (v == nullptr)
        {
            // The miss is only remembered for the result; the remaining handlers are still
            // attached.
            ok = false;
            continue;
        }
        v->AddChangeCallback(a.handler);
    }
    // The driven variables get no callback here, they are only checked for existence. A missing
    // one makes the result false but undoes none of the attaching.
    ok = AllExist(SHADOWS) && ok;
    ok = AllExist(POST_PROCESS) && ok;
    ok = AllExist(PARTICLES) && ok;
    ok = AllExist(FOLIAGE) && ok;
    for (const char* name : REMAINS_TARGETS)
        ok = FindCVar(name) != nullptr && ok;
    return ok;
}

// Leaves the callbacks alone. Together with AttachCVarHandler it allows a single handler to be set
// up without the full attach.
void SetCVarHandlerTargets(const SCVarHandlerTargets& targets)
{
    s_targets = targets;
}

// The name must match an entry of the attachment list exactly, case included, and must not be
// null. False means that it is not listed or that the variable does not exist.
bool AttachCVarHandler(const char* variable)
{
    for (const SAttachment& a : ATTACHMENTS)
    {
        if (std::strcmp(a.variable, variable) != 0)
            continue;
        CVar* v = FindCVar(a.variable);
        // The comma expression attaches first and then yields true; with a null v the && skips it.
        return v != nullptr && (v->AddChangeCallback(a.handler), true);
    }
    return false;
}

// g_player_sword is not in the attachment list, so it needs this call as well as its own removal
// in DetachCVarHandlers.
void AttachPlayerSwordHandler()
{
    if (CVar* v = FindCVar("g_player_sword"))
        v->AddChangeCallback(&OnPlayerSwordChanged);
}

void DetachCVarHandlers()
{
    for (const SAttachment& a : ATTACHMENTS)
    {
        if (CVar* v = FindCVar(a.variable))
            v->RemoveChangeCallback(a.handler);
    }
    if (CVar* v = FindCVar("g_player_sword"))
        v->RemoveChangeCallback(&OnPlayerSwordChanged);
    // Comes last, so the pointers are dropped once the callbacks that use them are gone.
    s_targets = SCVarHandlerTargets();
}

// A missing variable counts as off.
bool IsUIFontAlwaysUpper()
{
    CVar* v = FindCVar("ui_font_always_upper");
    return v != nullptr && v->GetInt() != 0;
}

bool IsTranslationConditionTrue(const char* condition)
{
    return false;
}

String GetForcedTranslationCondition()
{
    CVar* v = FindCVar("d_loc_force_condition");
    return v != nullptr ? v->GetString() : String();
}
