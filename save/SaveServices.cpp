#include "save/SaveServices.h"

SSaveServices SSaveServices::Resolved() const
{
    static ISaveConsole s_console;
    static ISaveInput s_input;
    SSaveServices resolved = *this;
    if (resolved.console == nullptr)
        resolved.console = &s_console;
    if (resolved.input == nullptr)
        resolved.input = &s_input;
    return resolved;
}
