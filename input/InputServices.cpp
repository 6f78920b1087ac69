/*
 * Completes a services record so that its users can call through every pointer without a null
 * test.
 */
#include "input/InputServices.h"

SInputServices SInputServices::Resolved() const
{
    // The defaults hold no state, so one shared set serves every object.
    static IInputHost s_host;
    // Function statics live until the program ends, so the pointers handed out stay valid.
    static IConsoleScripts s_script;
    static IConsoleWindow s_console;
    static IUIForms s_forms;
    static IAnimatixMenus s_animatix;
    static IConsoleMenus s_menus;
    static IConsoleSaveSystem s_saves;
    static IWorldView s_world;
    static IInputTexts s_texts;
    // Works on a copy; the caller's record keeps its null members.
    SInputServices r = *this;
    r.host = host ? host : &s_host;
    r.script = script ? script : &s_script;
    r.console = console ? console : &s_console;
    r.forms = forms ? forms : &s_forms;
    r.animatix = animatix ? animatix : &s_animatix;
    r.menus = menus ? menus : &s_menus;
    r.saves = saves ? saves : &s_saves;
    r.world = world ? world : &s_world;
    r.texts = texts ? texts : &s_texts;
    return r;
}
