#pragma once

// The bus events the front end's manager and pages post and listen for,
// named once for all of them.

#include "core/String.h"
#include "menus/FrontEndNames.h"

namespace menu_events
{
// Posted a frame after a page opens over a closed one: the page gives the
// focus back to the row it had.
inline const String& FocusPrevious()
{
    static const String name(FrontEndNames.GetText(EFrontEndName::FocusPrevious));
    return name;
}

// The pad was lost while a page wants one.
inline const String& NoPadConnected()
{
    static const String name(UserServiceEventNames.GetText(EUserServiceEventName::NoPadConnected));
    return name;
}

// The saves are to be listed again (a save was written, or none of them
// loaded): the pages that offer resume and load follow.
inline const String& RefreshResumeLoad()
{
    static const String name("refresh_resume_load");
    return name;
}

// The signed-in user changed.
inline const String& UserChanged()
{
    static const String name("xbox_user_changed");
    return name;
}
} // namespace menu_events
