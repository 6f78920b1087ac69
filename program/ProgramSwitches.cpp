#include "program/ProgramSwitches.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Frame numbers separated by commas, each read as ReadFrameCount reads one
// and each after the one before; false, with why, for any other text.
bool ReadFrameList(const std::string& text, std::vector<long>& frames, std::string& why)
{
    std::vector<long> read;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const long frame = ReadFrameCount(item.c_str());
        if (frame == 0)
        {
            why = "\"" + item + "\" is not a frame number above 0";
            return false;
        }
        if (!read.empty() && frame <= read.back())
        {
            why = "frame " + std::to_string(frame) + " does not come after frame " + std::to_string(read.back());
            return false;
        }
        read.push_back(frame);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    frames = std::move(read);
    return true;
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
    if (const char* text = lookup("CORV_QUIT_FRAMES"))
    {
        switches.quitFramesCounted = text[0] == '@';
        switches.quitFrames = ReadFrameCount(text + (switches.quitFramesCounted ? 1 : 0));
        if (switches.quitFrames == 0)
            switches.quitFramesCounted = false;
    }
    // "" and "0" ask for no screenshot, as 0 asks the quit switches for no
    // quit.
    if (const char* text = lookup("CORV_SCREENSHOT_FRAMES"); text != nullptr && text[0] != '\0' &&
                                                             std::strcmp(text, "0") != 0)
    {
        std::string why;
        if (!ReadFrameList(text, switches.screenshotFrames, why))
            switches.refusals.push_back("CORV_SCREENSHOT_FRAMES is not used: " + why +
                                        " (frames ascending, separated by commas: 22,30,38)");
    }
    switches.screenshotOneSample = IsOn(lookup("CORV_SCREENSHOT_ONE_SAMPLE"));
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
