#pragma once
// The application's console-variable handlers: quality settings that stand
// for groups of other variables, and variables that trigger an action
// (render commands, the recorder, the debug collision display).
//
// The quality tables are data (CVarHandlers.cpp), one row per value; a value
// outside a table's rows changes nothing unless the table says otherwise.
// Driven variables are set through the guarded setters that leave read-only
// variables alone, except the rows written "always" (remains and physics
// quality).
//
// Handlers are plain functions (CVar's callback type), so they reach their
// targets through one record installed by the application's start
// (AttachHandlers) and removed at shutdown (DetachHandlers). Handlers run on
// the thread that changed the variable: the main thread, or the "Init"
// thread during start-up.

#include "app/DebugPhysicsCollisions.h"
#include "app/Recorder.h"
#include "core/String.h"

#include <memory>

class CVar;

// The renderer's command stream, as far as the handlers write to it.
class IRenderCommandSink
{
public:
    virtual ~IRenderCommandSink() = default;
    // Render command 18: rebuild the samplers with the new anisotropy.
    virtual void QueueAnisotropyChange() {}
    // Render command 19 with the new gamma.
    virtual void QueueGammaChange(float gamma) {}
    virtual void UpdateDisplayMode(bool fullUpdate) {}
};

// What the handlers act on; null members are skipped.
struct SCVarHandlerTargets
{
    IRenderCommandSink* renderer = nullptr;
    CRecorder* recorder = nullptr;
    // The debug collision display's slot (the object exists while the mode
    // is on) and the services a new one is made with.
    std::unique_ptr<CDebugPhysicsCollisions>* debugCollisions = nullptr;
    IDebugCollisionServices* debugServices = nullptr;
};

// Attaches the fifteen handlers in their order (r_anisotropy, r_gamma,
// r_restrict_viewport, d_physics_collisions, r_shadows_quality,
// r_fullscreen_modes, r_aa_quality, pp_quality, r_particle_quality,
// r_texture_quality, g_remains_quality, g_physics_quality,
// r_foliage_quality, s_sound_forcestereo, s_recorder_enable) and keeps
// targets. False when a variable the tables name does not exist (the
// handlers are attached all the same; the missing one is skipped).
bool AttachCVarHandlers(const SCVarHandlerTargets& targets);
// Keeps targets for the handlers without attaching any.
void SetCVarHandlerTargets(const SCVarHandlerTargets& targets);
// Attaches the handler of one of the fifteen variables by name; false for
// another name or a missing variable.
bool AttachCVarHandler(const char* variable);
// g_player_sword's handler, which the "Init" thread attaches after setting
// the variable.
void AttachPlayerSwordHandler();
// Removes every handler and forgets the targets.
void DetachCVarHandlers();

// The handlers themselves (callable directly, e.g. to apply a value once).
void OnShadowsQualityChanged(String name, CVar* variable);
void OnPostProcessQualityChanged(String name, CVar* variable);
void OnParticleQualityChanged(String name, CVar* variable);
void OnFoliageQualityChanged(String name, CVar* variable);
void OnRemainsQualityChanged(String name, CVar* variable);
void OnTextureQualityChanged(String name, CVar* variable);
void OnAntiAliasingQualityChanged(String name, CVar* variable);
void OnPhysicsQualityChanged(String name, CVar* variable);
void OnPlayerSwordChanged(String name, CVar* variable);
void OnAnisotropyChanged(String name, CVar* variable);
void OnGammaChanged(String name, CVar* variable);
void OnRestrictViewportChanged(String name, CVar* variable);
void OnDebugPhysicsCollisionsChanged(String name, CVar* variable);
void OnRecorderEnableChanged(String name, CVar* variable);
void OnNothingToDo(String name, CVar* variable);

// ui_font_always_upper is set.
bool IsUIFontAlwaysUpper();
// The conditions of the translation files: "pad" and "demo" are false; the
// forced condition is d_loc_force_condition's text (empty: none).
bool IsTranslationConditionTrue(const char* condition);
String GetForcedTranslationCondition();
