// Program entry of the game: runs the start-up that exists and exits.
#include "core/QNSys.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    char version[32];
    QNSys::GetVersionString(version, sizeof(version));
    return 0;
}
