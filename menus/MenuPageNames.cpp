/*
 * Defines the page name constants from the list in the header.
 */
#include "menus/MenuPageNames.h"

CORV_DEFINE_CONSTANT_GROUP(MenuPageNames, EMenuPageName, String, char, CORV_MENU_PAGE_NAMES)
