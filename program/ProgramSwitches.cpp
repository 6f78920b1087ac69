#include "program/ProgramSwitches.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// "1" and any other text but "" and "0" switch on.
bool IsOn(const char* value)
{
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// A positive whole number of frames; 0 for anything else.
long ReadFrameCount(const char* text)
{
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long frames = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frames > 0 ? frames : 0;
}

} // namespace

SProgramSwitches SProgramSwitches::Read(const std::function<const char*(const char*)>& lookup)
{
    SProgramSwitches switches;
    switches.noDialogs = IsOn(lookup("CORV_NO_DIALOGS"));
    switches.scriptOutput = IsOn(lookup("CORV_SCRIPT_STDERR"));
    switches.report = IsOn(lookup("CORV_REPORT"));
    switches.forceCrash = IsOn(lookup("CORV_FORCE_CRASH"));

    if (const char* text = lookup("CORV_FIXED_FRAME"))
    {
        char* end = nullptr;
        const float seconds = std::strtof(text, &end);
        // A frame of more than a second is no frame a test means.
        if (end != text && *end == '\0' && std::isfinite(seconds) && seconds > 0.0f && seconds <= 1.0f)
            switches.fixedFrameSeconds = seconds;
    }
    switches.autoQuitFrames = ReadFrameCount(lookup("CORV_AUTO_QUIT_FRAMES"));
    switches.quitFrames = ReadFrameCount(lookup("CORV_QUIT_FRAMES"));
    switches.screenshotFrame = ReadFrameCount(lookup("CORV_SCREENSHOT_FRAMES"));
    if (const char* text = lookup("CORV_PLAY_INPUT"))
        switches.playInput = text;
    if (const char* text = lookup("CORV_INSTANCE_LOCK"))
        switches.instanceLock = text;
    return switches;
}

SProgramSwitches SProgramSwitches::FromEnvironment()
{
    return Read([](const char* name) { return std::getenv(name); });
}
