// The clang fuzz build does not link the error system (it needs the crash
// layer, which only the GCC build has): the fuzz target hands every mesh a
// sink of its own, so no warning box is ever asked for.

#include <cstdlib>

int ReportWarningAt(const char*, int, const char*)
{
    std::abort();
}
