// Program entry of the game: runs the start-up that exists and exits.
#include "core/BuildInfo.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    (void)GetBuildVersionText();
    return 0;
}
