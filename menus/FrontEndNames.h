#pragma once

// The front end's own names, each group one list, built by the program's
// start-up list (globals/):
// - FrontEndNames, right after the key placeholders and before the menu
//   manager: "__back", the pseudo page a row names to step back;
//   "eventNameFocusPrevious", the bus event that gives a page its previous
//   focus back; "#1", the pending-focus name of a page's first enabled row;
//   "eventNameRefreshHelperWindow " (with its trailing blank), an event
//   nothing posts or receives;
// - MenuCaptionPadding, right after the menu manager: the two blanks the
//   pages put around a button caption (the same body as the core constant);
// - UserServiceEventNames and UnknownUserText, just before the user
//   service: "no_pad_connected", the bus event of a lost pad, and "<?>",
//   which nothing reads;
// - ProfileSignedOutNames, right after it: "profile_singed_out" (the
//   event's own spelling), which the leaderboard page listens for.
// Readers that run without the list build their own interned String of the
// same text (GetText). See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

#define CORV_FRONT_END_NAMES(X)                                      \
    X(Back, "__back")                                                \
    X(FocusPrevious, "eventNameFocusPrevious")                       \
    X(FirstItem, "#1")                                               \
    X(RefreshHelperWindow, "eventNameRefreshHelperWindow ")

#define CORV_MENU_CAPTION_PADDING(X) X(TwoBlanks, u"  ")
#define CORV_USER_SERVICE_EVENT_NAMES(X) X(NoPadConnected, "no_pad_connected")
#define CORV_UNKNOWN_USER_TEXT(X) X(Unknown, u"<?>")
#define CORV_PROFILE_SIGNED_OUT_NAMES(X) X(ProfileSignedOut, "profile_singed_out")

CORV_DECLARE_CONSTANT_GROUP(FrontEndNames, EFrontEndName, String, char, CORV_FRONT_END_NAMES)
CORV_DECLARE_CONSTANT_GROUP(MenuCaptionPadding, EMenuCaptionPadding, UniString, char16_t, CORV_MENU_CAPTION_PADDING)
CORV_DECLARE_CONSTANT_GROUP(UserServiceEventNames, EUserServiceEventName, String, char, CORV_USER_SERVICE_EVENT_NAMES)
CORV_DECLARE_CONSTANT_GROUP(UnknownUserText, EUnknownUserText, UniString, char16_t, CORV_UNKNOWN_USER_TEXT)
CORV_DECLARE_CONSTANT_GROUP(ProfileSignedOutNames, EProfileSignedOutName, String, char, CORV_PROFILE_SIGNED_OUT_NAMES)

