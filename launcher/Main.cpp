// The launcher program: this machine's services for RunLauncher. Its exit
// status is 0 whatever happened (a failure has been shown to the player).
#include "launcher/FailureBox.h"
#include "launcher/GameProcess.h"
#include "launcher/Launcher.h"
#include "launcher/SystemQuery.h"
#include "launcher/UnavailableDriverSettings.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    CUnavailableDriverSettings driver;
    const bool dialogsOff = DialogsSwitchedOff(std::getenv("CORV_NO_DIALOGS"));
    SLauncherServices services;
    services.driver = &driver;
    services.start = StartGameProcess;
    services.report = [dialogsOff](const std::string& title, const std::string& text) {
        ShowFailure(title, text, dialogsOff);
    };
    RunLauncher(arguments, ThisSystem(), services);
    return 0;
}
