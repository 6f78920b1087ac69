/*
 * Reports a failure through SDL's message box, with standard error as the fallback.
 */
#include "launcher/FailureBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

bool DialogsSwitchedOff(const char* value)
{
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void ShowFailure(const std::string& title, const std::string& text, bool dialogsOff)
{
    // SDL answers 0 on success, so a failed box falls through to the line below.
    if (!dialogsOff && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}
