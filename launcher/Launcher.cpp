/*
 * Runs the launcher's steps in order: driver profile, choice of build, start, and a report if the
 * start failed.
 */
#include "launcher/Launcher.h"

#include "launcher/DriverProfile.h"
#include "launcher/GameBuild.h"
#include "launcher/GameCommand.h"

#include <cerrno>

bool RunLauncher(const std::vector<std::string>& arguments, const SLauncherSystem& system,
                 const SLauncherServices& services)
{
    if (services.driver != nullptr)
        SetupDriverProfile(*services.driver);

    // Only the player's arguments are searched, so an option word within the folder's path chooses
    // nothing.
    const EGameBuild build = ChooseTarget(system.newEnough, system.is64Bit, JoinedWithBlanks(arguments));
    const std::vector<std::string> argv = GameArguments(GameProgramPath(system.programFolder, build), arguments);
    // An empty std::function would throw when called; ENOENT sends this case down the reporting
    // path.
    const int error = services.start ? services.start(argv) : ENOENT;
    if (error == 0)
        return true;
    if (services.report)
        services.report(kFailureTitle, FailureMessage(JoinedWithBlanks(argv), error));
    return false;
}
