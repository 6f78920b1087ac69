#include "menus/FrontEndNames.h"

namespace
{
#define CORV_FRONT_END_NAME_TEXT(id, text) text,
constexpr const char* kFrontEndNames[] = {CORV_FRONT_END_NAMES(CORV_FRONT_END_NAME_TEXT)};
constexpr const char16_t* kMenuCaptionPadding[] = {CORV_MENU_CAPTION_PADDING(CORV_FRONT_END_NAME_TEXT)};
constexpr const char* kUserServiceEventNames[] = {CORV_USER_SERVICE_EVENT_NAMES(CORV_FRONT_END_NAME_TEXT)};
constexpr const char16_t* kUnknownUserText[] = {CORV_UNKNOWN_USER_TEXT(CORV_FRONT_END_NAME_TEXT)};
constexpr const char* kProfileSignedOutNames[] = {CORV_PROFILE_SIGNED_OUT_NAMES(CORV_FRONT_END_NAME_TEXT)};
#undef CORV_FRONT_END_NAME_TEXT
} // namespace

constinit TConstantGroup<EFrontEndName, String, char> FrontEndNames(kFrontEndNames);
constinit TConstantGroup<EMenuCaptionPadding, UniString, char16_t> MenuCaptionPadding(kMenuCaptionPadding);
constinit TConstantGroup<EUserServiceEventName, String, char> UserServiceEventNames(kUserServiceEventNames);
constinit TConstantGroup<EUnknownUserText, UniString, char16_t> UnknownUserText(kUnknownUserText);
constinit TConstantGroup<EProfileSignedOutName, String, char> ProfileSignedOutNames(kProfileSignedOutNames);
