#pragma once
// Which build of the game the launcher starts, and the program file of each.
//
// The choice follows the player's options and what the system is: the old
// renderer's build on a system too old for the others or with "-forcedx9"
// ("-forcedx9" wins over "-force32"), the 32-bit build on a 32-bit system
// or with "-force32", else the 64-bit build. The options are found by a
// plain, case-sensitive substring search of the launcher's arguments joined
// with single blanks, so they count anywhere, also inside a longer word.
//
// Every build is one row of the program table; on this platform all three
// rows name the one program `corv` beside the launcher, so a platform with
// separate builds changes only the table.

#include <string>

enum class EGameBuild
{
    X64,          // the 64-bit game
    Win32,        // the 32-bit game
    DirectX9,     // the old renderer's game
    Count
};

namespace LauncherOptions
{
inline constexpr char kForce32[] = "-force32";
inline constexpr char kForceDx9[] = "-forcedx9";
} // namespace LauncherOptions

// systemNewEnough: the system runs the new renderer; system64Bit: it runs
// 64-bit programs; commandText: the launcher's arguments joined with single
// blanks. Pure.
EGameBuild ChooseTarget(bool systemNewEnough, bool system64Bit, const std::string& commandText);

// The program file of build, relative to the launcher's folder; never null.
const char* GameProgramName(EGameBuild build);

// The path the launcher starts for build: its program name in
// programFolder, or the name alone (relative to the current folder) when
// programFolder is empty.
std::string GameProgramPath(const std::string& programFolder, EGameBuild build);
