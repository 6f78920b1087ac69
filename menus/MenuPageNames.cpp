#include "menus/MenuPageNames.h"

namespace
{
#define CORV_MENU_PAGE_NAME_TEXT(id, text) text,
constexpr const char* kMenuPageNames[] = {CORV_MENU_PAGE_NAMES(CORV_MENU_PAGE_NAME_TEXT)};
#undef CORV_MENU_PAGE_NAME_TEXT
} // namespace

constinit TConstantGroup<EMenuPageName, String, char> MenuPageNames(kMenuPageNames);
