#pragma once

// What the rendering, debugging and input natives reach beyond the world:
// the scene rendering parameters, the rain map and the water generator, set
// by the program after it makes them. Every member may be null (or empty):
// the natives then do nothing and answer neutrally. Pointers are not owned
// and must outlive the script API's use of them.

#include <cstdint>
#include <functional>

class CFontManager;
class CGamepadInput;
class CInputBindings;
class CLightFX;
class CLineRender;
class CMouseInput;
class CRainMap;
class CSceneRenderParams;
class CWaterGenerator;
class IScriptDeveloperTools;
class String;

struct SScriptRenderServices
{
    CSceneRenderParams* scene = nullptr;
    CRainMap* rain = nullptr;
    // Loads the running area's rain map (RainMapLoad); empty: nothing.
    std::function<void()> loadRain;
    CWaterGenerator* water = nullptr;

    // Debug drawing: lines and shapes, and the texts in the "generic" font.
    CLineRender* lines = nullptr;
    CFontManager* fonts = nullptr;
    // The viewport's width and height and the safe region's x, y, width
    // and height, in pixels; empty: all 0.
    std::function<void(uint32_t screen[6])> screen;

    // Enables or disables every occluder of that name in the world's
    // visibility scene; false when none matched (empty: false).
    std::function<bool(const String& name, bool active)> activateOccluder;
    // The game clock's script multiplier (Debug.SlowTime); empty: nothing.
    std::function<void(float multiplier)> setTimeMultiplier;
    // The developer window; null: the script API's own headless tools.
    IScriptDeveloperTools* developer = nullptr;

    // Input and devices. lights: null or a library that is not loaded
    // answers "off".
    CInputBindings* bindings = nullptr;
    CMouseInput* mouse = nullptr;
    CGamepadInput* pad = nullptr;
    CLightFX* lights = nullptr;
    // Whether the lighting may run at all ("-safe" and d_enable_alienfx 0
    // turn it off); empty: it may.
    std::function<bool()> lightsAllowed;
    // The performance counter of Debug's timer, in seconds; empty: the
    // steady clock.
    std::function<double()> counter;
    // Runs one console line as typed without recording it; empty: false.
    std::function<bool(const char* text)> executeConsole;
};

// Counts of the calls the natives made, for the program's report, and the
// script timer's start.
struct SScriptRenderCounts
{
    double timerStart = 0.0;
    uint32_t sceneSetters = 0;
    // Debug shapes by the draw list they went to (19, 29 and 41), texts
    // drawn (list 41).
    uint32_t shapesOpaque = 0;
    uint32_t shapesTranslucent = 0;
    uint32_t shapes2D = 0;
    uint32_t texts2D = 0;
};
