/*
 * Defines the five constant groups whose text lists stand in the header; the enum, string and
 * character types given here must match the declarations there.
 */
#include "menus/FrontEndNames.h"

CORV_DEFINE_CONSTANT_GROUP(FrontEndNames, EFrontEndName, String, char, CORV_FRONT_END_NAMES)
CORV_DEFINE_CONSTANT_GROUP(MenuCaptionPadding, EMenuCaptionPadding, UniString, char16_t, CORV_MENU_CAPTION_PADDING)
CORV_DEFINE_CONSTANT_GROUP(UserServiceEventNames, EUserServiceEventName, String, char, CORV_USER_SERVICE_EVENT_NAMES)
CORV_DEFINE_CONSTANT_GROUP(UnknownUserText, EUnknownUserText, UniString, char16_t, CORV_UNKNOWN_USER_TEXT)
CORV_DEFINE_CONSTANT_GROUP(ProfileSignedOutNames, EProfileSignedOutName, String, char, CORV_PROFILE_SIGNED_OUT_NAMES)
