/*
 * Turns system facts and option words into a build, and the build into a program path through one
 * table.
 */
#include "launcher/GameBuild.h"

#include <iterator>

namespace
{

// One row per build, in the order of EGameBuild.
constexpr const char* kProgramNames[] = {
    "corv",   // X64
    "corv",   // Win32
    "corv",   // DirectX9
};
static_assert(std::size(kProgramNames) == size_t(EGameBuild::Count), "one program name per build");

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

} // namespace

EGameBuild ChooseTarget(bool systemNewEnough, bool system64Bit, const std::string& commandText)
{
    // Tested first, so "-force32 -forcedx9" gives DirectX9, on a 32-bit system too.
    if (!systemNewEnough || Contains(commandText, LauncherOptions::kForceDx9))
        return EGameBuild::DirectX9;
    if (!system64Bit || Contains(commandText, LauncherOptions::kForce32))
        return EGameBuild::Win32;
    return EGameBuild::X64;
}

const char* GameProgramName(EGameBuild build)
{
    const size_t row = size_t(build);
    // Count, or a number cast from outside the enum, takes the first row instead of reading past
    // the table.
    return row < std::size(kProgramNames) ? kProgramNames[row] : kProgramNames[0];
}

std::string GameProgramPath(const std::string& programFolder, EGameBuild build)
{
    if (programFolder.empty())
        return GameProgramName(build);
    std::string path = programFolder;
    // "/opt/game" and "/opt/game/" both give "/opt/game/corv"; back() needs the empty folder
    // handled above.
    if (path.back() != '/')
        path += '/';
    return path + GameProgramName(build);
}
