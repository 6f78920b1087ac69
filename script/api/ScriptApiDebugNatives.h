#pragma once

// QRender and Debug: the screen's size and safe region, the camera's fade
// and surround-monitor mark, debug drawing into the line drawer's lists
// (41: 2D lines, rectangles and texts; 29: spheres and wire boxes; 19:
// circles and filled boxes), the projection of a point, path matching and
// the script timer. Without the drawer, the fonts or a camera the natives
// do nothing and answer neutrally. Colours are packed 32-bit ARGB.

#include <cstdint>

#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

namespace ScriptApiNatives
{
float RenderGetViewportWidth();
float RenderGetViewportHeight();
float RenderGetSafeRegionX();
float RenderGetSafeRegionY();
float RenderGetSafeRegionW();
float RenderGetSafeRegionH();
// The camera's fade slot 0..3 for this frame (others are ignored).
void RenderFadeToBlack(int32_t slot, float alpha);
void RenderClearSurroundMonitors();

void DebugNothing();
// QVisualDebug.Clear: empties the state's visual debug store.
void VisualDebugClear();
void DebugDrawLine(float x1, float y1, float z1, float x2, float y2, float z2, int32_t colour);
void DebugDrawLine2D(float x1, float y1, float x2, float y2, int32_t colour);
void DebugDrawRect2D(float x1, float y1, float x2, float y2, int32_t colour);
void DebugDrawSphere(float x, float y, float z, float radius, int32_t colour);
void DebugDrawCircle(float x, float y, float z, float radius, int32_t colour);
void DebugDrawCircle2D(float x, float y, float radius, int32_t colour);
// heading in radians, angle in degrees.
void DebugDrawControlZone(float x, float y, float z, float heading, float angle, float a, float b, float c,
                          int32_t colour);
// The rotation w first; the box from -half to +half under it.
void DebugDrawBox(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz, float halfX,
                  float halfY, float halfZ);
void DebugDrawFilledBox(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz,
                        float halfX, float halfY, float halfZ);
void DebugDrawSpotlight(int32_t colour, float x, float y, float z, float w, float qx, float qy, float qz,
                        float range, float angle1, float angle2);
// Nothing for a point behind the camera.
void DebugPrintText3D(const char* text, float x, float y, float z, int32_t colour);
void DebugPrintText2D(const char* text, float x, float y, int32_t colour);
// (screen x, screen y, depth); (0, 0, -1) behind the camera or without one.
Vec3 DebugProjectPointToScreen(float x, float y, float z);
// Both split at "."; equal part counts and each pattern part "*" or equal.
bool DebugMatchTypeInfoPath(const char* path, const char* pattern);
uint32_t DebugGetCurrentThreadId();
bool DebugFalse();
void DebugTimerStart();
// Seconds since the last TimerStart, on the state's counter (since the
// counter's zero without one).
float DebugTimerEnd();

// ---- QRender and Debug: the world, the clock, the error system, tweaks
bool RenderActivateOccluder(const char* name, bool active);
// The key's translation as 8-bit text.
CScriptObject DebugGetLocString(const char* key);
// Each hands a record to the developer tools (replacing one of that name).
void DebugTweakInt(const char* name, int32_t value, CScriptObject callback);
void DebugTweakFloat(const char* name, float value, CScriptObject callback);
void DebugTweakVec(const char* name, float x, float y, float z, CScriptObject callback);
void DebugTweakFloatBoundings(const char* name, float value, float minimum, float maximum, CScriptObject callback);
// 0 for an unknown name.
int32_t DebugGetTweakInt(const char* name);
float DebugGetTweakFloat(const char* name);
void DebugStopTweaking(const char* name);
// type < 0: the error box ("Error occured!") with the text; else nothing.
void DebugMsgBox(int32_t type, const char* text);
// True when the world has no agents (or there is no world).
bool DebugCheckWorldIsEmpty();
void DebugSlowTime(float multiplier);
// CSquirrelTreeWindow's constructor: (title).
SQInteger TreeWindowConstructor(HSQUIRRELVM vm);

// A native that does nothing with its arguments (the profiler calls, the
// visual-debug store's adding and removing, the pad lights of this
// platform).
template <class... A>
void DoNothing(A...)
{
}

// The does-nothing natives by their signatures (named, for the table).
inline constexpr auto IgnoreText = &DoNothing<const char*>;
inline constexpr auto IgnoreTextInteger = &DoNothing<const char*, int32_t>;
inline constexpr auto IgnoreTextBool = &DoNothing<const char*, bool>;
inline constexpr auto IgnoreVisualLine = &DoNothing<const char*, int32_t, Vec3&, Vec3&, int32_t, float>;
inline constexpr auto IgnoreVisualSphere = &DoNothing<const char*, int32_t, Vec3&, float, int32_t, float>;
inline constexpr auto IgnoreVisualCone = &DoNothing<const char*, int32_t, Vec3&, Vec3&, float, float, int32_t, float>;
inline constexpr auto IgnoreVisualText =
    &DoNothing<const char*, int32_t, Vec3&, const char*, float, float, int32_t, float>;
}
