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

#include "core/ConstantGroup.h"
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

#define CORV_FRONT_END_NAME_ENUM(id, text) id,
enum class EFrontEndName : uint16_t { CORV_FRONT_END_NAMES(CORV_FRONT_END_NAME_ENUM) Count };
enum class EMenuCaptionPadding : uint16_t { CORV_MENU_CAPTION_PADDING(CORV_FRONT_END_NAME_ENUM) Count };
enum class EUserServiceEventName : uint16_t { CORV_USER_SERVICE_EVENT_NAMES(CORV_FRONT_END_NAME_ENUM) Count };
enum class EUnknownUserText : uint16_t { CORV_UNKNOWN_USER_TEXT(CORV_FRONT_END_NAME_ENUM) Count };
enum class EProfileSignedOutName : uint16_t { CORV_PROFILE_SIGNED_OUT_NAMES(CORV_FRONT_END_NAME_ENUM) Count };
#undef CORV_FRONT_END_NAME_ENUM

extern TConstantGroup<EFrontEndName, String, char> FrontEndNames;
extern TConstantGroup<EMenuCaptionPadding, UniString, char16_t> MenuCaptionPadding;
extern TConstantGroup<EUserServiceEventName, String, char> UserServiceEventNames;
extern TConstantGroup<EUnknownUserText, UniString, char16_t> UnknownUserText;
extern TConstantGroup<EProfileSignedOutName, String, char> ProfileSignedOutNames;
