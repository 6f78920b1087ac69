// The game program: corv's run with nothing changed (ProgramRun.h).
#include "program/ProgramRun.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
