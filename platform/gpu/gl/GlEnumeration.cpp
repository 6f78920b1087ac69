/*
 * Turns what SDL and the system report about a machine into the adapter, output and mode records
 * of the back-end. QuerySdlDisplays is the one function here that calls SDL; its displays then
 * feed MakeGlOutput and MakeGlModes. For memory, ReadSystemMemory hands the text to ParseMemTotal,
 * and the byte count can go to MakeGlAdapter. The functions share no state, so order matters only
 * where one takes another's result.
 */
#include "platform/gpu/gl/GlEnumeration.h"

#include "platform/win/Utf16Text.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace gpu
{

namespace
{
constexpr uint32_t kAssumedHertz = 60;

bool PassesFilter(const ModeDesc& mode)
{
    // Cross-multiplied in 64 bits, so nothing is rounded or divided: 60/1 passes as 60 >= 50.
    // Height is not tested.
    return mode.width >= kGlMinimumModeWidth &&
           uint64_t(mode.refreshRate.numerator) >= uint64_t(kGlMinimumModeHertz) * mode.refreshRate.denominator;
}
} // namespace

std::vector<SGlDisplay> QuerySdlDisplays()
{
    std::vector<SGlDisplay> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int d = 0; d < count; ++d)
    {
        SGlDisplay display;
        if (const char* name = SDL_GetDisplayName(d))
            display.name = name;
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(d, &bounds) == 0)
            display.bounds = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        // A negative count, SDL's error answer, skips the loop; the display is still added, so
        // positions in the result match SDL's indices.
        const int modes = SDL_GetNumDisplayModes(d);
        for (int m = 0; m < modes; ++m)
        {
            SDL_DisplayMode mode{};
            // A negative size would wrap to a huge unsigned one, so that mode is dropped; a 0 x 0
            // mode stays.
            if (SDL_GetDisplayMode(d, m, &mode) == 0 && mode.w >= 0 && mode.h >= 0)
                display.modes.push_back({uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0))});
        }
        displays.push_back(std::move(display));
    }
    return displays;
}

OutputDesc MakeGlOutput(const SGlDisplay& display, uint32_t index)
{
    OutputDesc desc;
    const std::string name = display.name.empty() ? "DISPLAY" + std::to_string(index + 1) : display.name;
    desc.deviceName = win::Utf16Text::FromUtf8(name);
    desc.desktopRect = display.bounds;
    return desc;
}

std::vector<ModeDesc> MakeGlModes(const SGlDisplay& display, uint32_t fallbackWidth, uint32_t fallbackHeight)
{
    std::vector<ModeDesc> modes;
    bool usable = false;
    for (const SGlDisplayMode& source : display.modes)
    {
        ModeDesc mode;
        mode.width = source.width;
        mode.height = source.height;
        mode.refreshRate = {source.hertz != 0 ? source.hertz : kAssumedHertz, 1};
        // Tested after the unknown rate is replaced, so 1920 wide at 0 Hz counts as usable. Modes
        // that fail are still listed.
        usable = usable || PassesFilter(mode);
        modes.push_back(mode);
    }
    if (usable)
        return modes;
    ModeDesc added;
    const int32_t width = display.bounds.right - display.bounds.left;
    const int32_t height = display.bounds.bottom - display.bounds.top;
    // A 1920 x 1080 desktop is added as it is; one 800 wide takes the fallback size, which is not
    // checked against the filter.
    if (width >= int32_t(kGlMinimumModeWidth) && height > 0)
    {
        added.width = uint32_t(width);
        added.height = uint32_t(height);
    }
    else
    {
        added.width = fallbackWidth;
        added.height = fallbackHeight;
    }
    added.refreshRate = {kAssumedHertz, 1};
    modes.push_back(added);
    return modes;
}

AdapterDesc MakeGlAdapter(std::string_view rendererName, uint64_t dedicatedBytes, uint64_t systemBytes)
{
    AdapterDesc desc;
    desc.description = win::Utf16Text::FromUtf8(rendererName);
    if (dedicatedBytes != 0)
        desc.dedicatedVideoMemory = dedicatedBytes;
    else
        desc.sharedSystemMemory = systemBytes;
    return desc;
}

uint64_t ParseMemTotal(std::string_view meminfo)
{
    constexpr std::string_view kKey = "MemTotal:";
    size_t at = 0;
    while (at < meminfo.size())
    {
        // A last line without a newline gives npos, cut here to the text's size; at then passes
        // the end and the loop stops.
        const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, kKey.size()) != kKey)
            continue;
        size_t i = kKey.size();
        while (i < line.size() && line[i] == ' ')
            ++i;
        uint64_t value = 0;
        size_t digits = 0;
        // Sixteen digits keep the value below 10^16, so the multiplication by 1024 still fits 64
        // bits. A seventeenth digit is refused below.
        for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && digits < 16; ++i, ++digits)
            value = value * 10 + uint64_t(line[i] - '0');
        if (digits == 0 || (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))))
            return 0;
        // With only spaces left the unit is empty and the number is taken as bytes; "16384 kB"
        // gives 16777216, and another unit gives 0.
        const std::string_view unit = line.substr(std::min(line.find_first_not_of(' ', i), line.size()));
        if (unit == "kB")
            return value * 1024;
        return unit.empty() ? value : 0;
    }
    return 0;
}

uint64_t ReadSystemMemory()
{
    std::ifstream file("/proc/meminfo");
    if (!file)
        return 0;
    std::stringstream text;
    text << file.rdbuf();
    return ParseMemTotal(text.str());
}

} // namespace gpu
