/*
 * Stands in for a message box by choosing an answer from its button set and printing text and
 * answer to standard error.
 */
#include "platform/win/MessageBoxFallback.h"

#include "platform/win/WinConstants.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace win
{

int MessageBoxFallback::Answer(UINT type)
{
    // The mask drops the icon and default-button bits, leaving just the button set.
    switch (type & MB_TYPEMASK)
    {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDIGNORE;
    case MB_CANCELTRYCONTINUE: return IDCONTINUE;
    default: return IDOK;
    }
}

int MessageBoxFallback::Report(const char* text, const char* caption, UINT type)
{
    int answer = Answer(type);
    // An answer not named here prints as IDOK, so a new result in Answer needs its name added too.
    const char* name = answer == IDNO ? "IDNO" : answer == IDCANCEL ? "IDCANCEL" : answer == IDIGNORE ? "IDIGNORE"
                     : answer == IDCONTINUE ? "IDCONTINUE" : "IDOK";
    std::fprintf(stderr, "[message box] %s: %s [answered %s]\n", caption ? caption : "", text ? text : "", name);
    std::fflush(stderr);
    return answer;
}

namespace
{
// Atomic, so threads may set and read it without a lock.
std::atomic<bool> g_dialogsDisabled{false};
} // namespace

void MessageBoxFallback::SetDialogsDisabled(bool disabled)
{
    g_dialogsDisabled = disabled;
}

bool MessageBoxFallback::DialogsDisabled()
{
    return g_dialogsDisabled;
}

} // namespace win
