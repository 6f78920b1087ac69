// QRender and Debug over the line drawer, the fonts and the world's camera.
#include "script/api/ScriptApiDebugNatives.h"

#include <chrono>
#include <cmath>
#include <unistd.h>

#include "app/ErrorSystem.h"
#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/StringOps.h"
#include "core/UniString.h"
#include "core/Vec2.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptTreeWindow.h"
#include "script/binding/ClassBinder.h"
#include "world/EntityCamera.h"
#include "world/VisualDebugStore.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// For arguments given in degrees where the line drawer is handed radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;
// The spotlight's angles turn with 3.14 (not pi) over 180.
constexpr float kSpotlightDegreesToRadians = 3.14f * 0.0055555557f;
// XORed into the spotlight's colour to get its second colour. The top byte of the mask is zero, so
// alpha is kept: 0xFFFFFFFF becomes 0xFF80CC00.
constexpr uint32_t kSpotlightColourFlip = 0x7F33FF;
constexpr int32_t kSphereSubdivisions = 2;

// Dereferences the current state without a test, so a state must exist before this is called. The
// timer natives check GetCurrent() first for that reason.
SScriptRenderCounts& RenderCounts() { return CScriptApiState::GetCurrent()->GetRenderCounts(); }

// Null when there are no render services or they hold no drawer. Each drawing native tests this
// one pointer before it draws or counts.
CLineRender* Lines()
{
    SScriptRenderServices* services = CurrentRenderServices();
    return services ? services->lines : nullptr;
}

// index picks one of the six values the screen callback fills in, so it must stay within 0..5.
// Without services or a callback the answer is 0.
float Screen(int index)
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services == nullptr || !services->screen)
        return 0.0f;
    // Zeroed first, so an entry the callback leaves alone reads as 0 and not as stack garbage.
    uint32_t values[6] = {};
    services->screen(values);
    return float(values[index]);
}

// Builds the placement shared by the boxes and the spotlight. The matrix is made whole from the
// quaternion, so the translation has to be set afterwards or it would be overwritten.
Matrix44 Transform(float x, float y, float z, float w, float qx, float qy, float qz)
{
    Matrix44 m = QuaternionToMatrix(Quaternion(w, qx, qy, qz));
    m.SetTranslation(Vec3(x, y, z));
    return m;
}

// Seconds from the services' counter, or from the steady clock when none is set. The value stays a
// double because it can be large: at 100000 seconds a float moves in steps of about 0.008.
double Counter()
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services != nullptr && services->counter)
        return services->counter();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

float RenderGetViewportWidth() { return Screen(0); }
float RenderGetViewportHeight() { return Screen(1); }
float RenderGetSafeRegionX() { return Screen(2); }
float RenderGetSafeRegionY() { return Screen(3); }
float RenderGetSafeRegionW() { return Screen(4); }
float RenderGetSafeRegionH() { return Screen(5); }

void RenderFadeToBlack(int32_t slot, float alpha)
{
    // The finite test keeps a NaN or infinity computed by a script from reaching the camera.
    if (CEntityCamera* camera = CurrentCamera(); camera && std::isfinite(alpha))
        camera->SetFade(slot, alpha);
}

void RenderClearSurroundMonitors()
{
    if (CEntityCamera* camera = CurrentCamera())
        camera->RequestClearSurroundMonitors();
}

void DebugNothing() {}

void VisualDebugClear()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // Either a missing state or a state without a store ends here quietly.
    if (CVisualDebugStore* store = state != nullptr ? state->GetVisualDebug() : nullptr)
        store->Clear();
}

void DebugDrawLine(float, float, float, float, float, float, int32_t) {}

void DebugDrawLine2D(float x1, float y1, float x2, float y2, int32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        // The list passed to the drawer and the counter raised after it belong together: kList2D
        // with shapes2D, kListTranslucent with shapesTranslucent, kListOpaque with shapesOpaque.
        // Change both or the counts no longer describe the lists.
        lines->DrawLine2D(uint32_t(colour), Vec2(x1, y1), Vec2(x2, y2), line_render::kList2D);
        ++RenderCounts().shapes2D;
    }
}

void DebugDrawRect2D(float x1, float y1, float x2, float y2, int32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        // Scripts may give any two opposite corners; they are sorted per axis into minimum and
        // maximum. (10, 50) and (30, 20) become (10, 20) and (30, 50).
        lines->DrawRect2D(uint32_t(colour), Vec2(std::fmin(x1, x2), std::fmin(y1, y2)),
                          Vec2(std::fmax(x1, x2), std::fmax(y1, y2)), line_render::kList2D);
        ++RenderCounts().shapes2D;
    }
}

void DebugDrawSphere(float x, float y, float z, float radius, int32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        lines->DrawSphere(uint32_t(colour), Vec3(x, y, z), radius, kSphereSubdivisions, false, line_render::kListTranslucent);
        ++RenderCounts().shapesTranslucent;
    }
}

void DebugDrawCircle(float x, float y, float z, float radius, int32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        lines->DrawCircle(uint32_t(colour), Vec3(x, y, z), radius, line_render::kListOpaque);
        ++RenderCounts().shapesOpaque;
    }
}

void DebugDrawCircle2D(float x, float y, float radius, int32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        // Uses the same DrawCircle as the world version; the 2D list and a z of 0 make it a screen
        // circle.
        lines->DrawCircle(uint32_t(colour), Vec3(x, y, 0.0f), radius, line_render::kList2D);
        ++RenderCounts().shapes2D;
    }
}

void DebugDrawControlZone(float x, float y, float z, float heading, float angle, float a, float b, float c,
                          int32_t colour)
{
    // Only angle is converted; heading passes through unchanged. No list is chosen here and no
    // shape counter is raised.
    if (CLineRender* lines = Lines())
        lines->DrawControlZone(uint32_t(colour), Vec3(x, y, z), heading, angle * kDegreesToRadians, a, b, c);
}

void DebugDrawBox(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz, float halfX,
                  float halfY, float halfZ)
{
    if (CLineRender* lines = Lines())
    {
        // The box is centred on the origin, so the rotation turns it about its own centre before
        // the translation places it. Halves of 1, 2, 3 span -1, -2, -3 to 1, 2, 3.
        const AABB box{Vec3(-halfX, -halfY, -halfZ), Vec3(halfX, halfY, halfZ)};
        lines->DrawOrientedBox3D(uint32_t(colour), box, Transform(x, y, z, w, qx, qy, qz), line_render::kListTranslucent);
        ++RenderCounts().shapesTranslucent;
    }
}

void DebugDrawFilledBox(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz,
                        float halfX, float halfY, float halfZ)
{
    if (CLineRender* lines = Lines())
    {
        const AABB box{Vec3(-halfX, -halfY, -halfZ), Vec3(halfX, halfY, halfZ)};
        lines->FillOrientedBox3D(uint32_t(colour), box, Transform(x, y, z, w, qx, qy, qz), line_render::kListOpaque);
        ++RenderCounts().shapesOpaque;
    }
}

void DebugDrawSpotlight(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz,
                        float range, float angle1, float angle2)
{
    // Passes two distances, 96 percent of the range and the full range: a range of 10 gives 9.6
    // and 10. Like the control zone, it raises no shape counter.
    if (CLineRender* lines = Lines())
        lines->DrawSpotlight(uint32_t(colour), uint32_t(colour) ^ kSpotlightColourFlip,
                             Transform(x, y, z, w, qx, qy, qz), range * 0.96f, range,
                             angle1 * kSpotlightDegreesToRadians, angle2 * kSpotlightDegreesToRadians);
}

void DebugPrintText3D(const char* text, float x, float y, float z, int32_t colour)
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services == nullptr || services->fonts == nullptr || text == nullptr)
        return;
    // A positive result adds one to the count, whatever its size; a text that yielded nothing is
    // not counted.
    if (services->fonts->DrawText3D(Vec3(x, y, z), uint32_t(colour), text, String("generic"), 0, Vec2(), int(line_render::kList2D)) >
        0)
        ++RenderCounts().texts2D;
}

void DebugPrintText2D(const char* text, float x, float y, int32_t colour)
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services == nullptr || services->fonts == nullptr || text == nullptr)
        return;
    if (services->fonts->DrawText(Vec2(x, y), uint32_t(colour), text, String("generic"), 0,
                                  int(line_render::kList2D)) > 0)
        ++RenderCounts().texts2D;
}

Vec3 DebugProjectPointToScreen(float x, float y, float z)
{
    Vec3 screen;
    CEntityCamera* camera = CurrentCamera();
    // On failure the local point is dropped, whatever the camera may have written to it. A
    // negative z tells the script that x and y mean nothing.
    if (camera == nullptr || !camera->ProjectPointToScreen(Vec3(x, y, z), screen))
        return Vec3(0.0f, 0.0f, -1.0f);
    return screen;
}

// A "*" stands for exactly one part. "a.*.c" matches "a.b.c", but "a.*" does not, because the part
// counts are compared first. That comparison also keeps the loop's index valid for both arrays.
bool DebugMatchTypeInfoPath(const char* path, const char* pattern)
{
    TDynArray<String> paths;
    TDynArray<String> patterns;
    SplitString(String(path ? path : ""), String("."), paths);
    SplitString(String(pattern ? pattern : ""), String("."), patterns);
    if (paths.Count() != patterns.Count())
        return false;
    for (uint32_t i = 0; i < paths.Count(); ++i)
        if (patterns[i] != String("*") && patterns[i] != paths[i])
            return false;
    return true;
}

// The Linux kernel's thread id, which differs from the pthread handle; in the main thread it
// equals the process id.
uint32_t DebugGetCurrentThreadId() { return uint32_t(gettid()); }

bool DebugFalse() { return false; }

void DebugTimerStart()
{
    if (CScriptApiState::GetCurrent() != nullptr)
        RenderCounts().timerStart = Counter();
}

float DebugTimerEnd()
{
    if (CScriptApiState::GetCurrent() == nullptr)
        return 0.0f;
    // Subtracts in double and narrows only the difference, so a short interval keeps its
    // precision. Both readings must come from the same clock to be comparable.
    return float(Counter() - RenderCounts().timerStart);
}
}

// ---- The world, the clock, the error system and the developer tools

namespace ScriptApiNatives
{
namespace
{
// Turns a null text from the script into an empty string before a String is built from it.
String Name(const char* text) { return String(text != nullptr ? text : ""); }

// Needs a current state, as RenderCounts() does; callers test GetCurrent() before using it.
IScriptDeveloperTools& Tools() { return CScriptApiState::GetCurrent()->GetDeveloperTools(); }
}

bool RenderActivateOccluder(const char* name, bool active)
{
    SScriptRenderServices* services = CurrentRenderServices();
    // False can mean no services, no callback set, or the callback's own refusal; the script
    // cannot tell them apart.
    return services != nullptr && services->activateOccluder && services->activateOccluder(Name(name), active);
}

CScriptObject DebugGetLocString(const char* key)
{
    // The temporaries live until the end of the full expression, so the text pointer is still
    // valid while CreateString runs.
    return CScriptObject::CreateString(String(Name(key).Translate()).GetText());
}

void DebugTweakInt(const char* name, int32_t value, CScriptObject callback)
{
    // The type of the value argument selects the STweakValue constructor, here the integer one.
    // Keep the parameter types of these natives exact, or a tweak is recorded as another kind.
    if (CScriptApiState::GetCurrent() != nullptr)
        Tools().AddValue(STweakValue(Name(name).GetText(), callback, value));
}

void DebugTweakFloat(const char* name, float value, CScriptObject callback)
{
    if (CScriptApiState::GetCurrent() != nullptr)
        Tools().AddValue(STweakValue(Name(name).GetText(), callback, value));
}

void DebugTweakVec(const char* name, float x, float y, float z, CScriptObject callback)
{
    if (CScriptApiState::GetCurrent() != nullptr)
        Tools().AddValue(STweakValue(Name(name).GetText(), callback, Vec3(x, y, z)));
}

void DebugTweakFloatBoundings(const char* name, float value, float minimum, float maximum, CScriptObject callback)
{
    // The value is passed on with its bounds and is not clamped here.
    if (CScriptApiState::GetCurrent() != nullptr)
        Tools().AddValue(STweakValue(Name(name).GetText(), callback, value, minimum, maximum));
}

int32_t DebugGetTweakInt(const char* name)
{
    // The state is tested before Tools() is evaluated. A stored 0 and a missing name give the
    // script the same answer.
    const STweakValue* value = CScriptApiState::GetCurrent() ? Tools().FindValue(Name(name)) : nullptr;
    return value != nullptr ? value->GetInt() : 0;
}

float DebugGetTweakFloat(const char* name)
{
    const STweakValue* value = CScriptApiState::GetCurrent() ? Tools().FindValue(Name(name)) : nullptr;
    return value != nullptr ? value->GetFloat() : 0.0f;
}

void DebugStopTweaking(const char* name)
{
    if (CScriptApiState::GetCurrent() != nullptr)
        Tools().RemoveValue(Name(name));
}

void DebugMsgBox(int32_t type, const char* text)
{
    if (type < 0)
        ReportErrorText(text != nullptr ? text : "");
}

bool DebugCheckWorldIsEmpty()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state ? state->GetWorld() : nullptr;
    // Only agents are counted, so a world holding other entities still answers true.
    return world == nullptr || world->GetAgentCount() == 0;
}

void DebugSlowTime(float multiplier)
{
    SScriptRenderServices* services = CurrentRenderServices();
    // Rejects NaN and infinity only; zero and negative multipliers are passed on as given.
    if (services != nullptr && services->setTimeMultiplier && std::isfinite(multiplier))
        services->setTimeMultiplier(multiplier);
}

SQInteger TreeWindowConstructor(HSQUIRRELVM vm)
{
    const SQChar* title = nullptr;
    // Slot 1 holds the instance and slot 2 the title, so a top of exactly 2 means one argument.
    // All checks come before the allocation, so an error leaves nothing to free.
    if (sq_gettop(vm) != 2 || SQ_FAILED(sq_getstring(vm, 2, &title)))
        return sq_throwerror(vm, "Invalid CSquirrelTreeWindow Constructor arguments");
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr)
        return sq_throwerror(vm, "CSquirrelTreeWindow: no script API");
    auto* window = new CScriptTreeWindow(state->GetDeveloperTools(), String(title));
    // The instance takes over the window: the pointer goes into its user slot and the release hook
    // lets it go with the instance. Without the hook the window would outlive its script object.
    sq_setinstanceup(vm, 1, window);
    sq_setreleasehook(vm, 1, &SqPlus::ReleaseHook<CScriptTreeWindow>);
    return 0;
}
}
