/*
 * Keeps the mouse as plain fields that a test can set and read, and logs the calls that change
 * something. Each call succeeds, and reading the position or visibility leaves no log line.
 */
#include "platform/win/ScriptedMouse.h"

namespace win
{

bool ScriptedMouse::GetCursorPos(POINT& point)
{
    point = cursor;
    return true;
}

bool ScriptedMouse::SetCursorPos(int x, int y)
{
    cursor.x = x;
    cursor.y = y;
    log.push_back("SetCursorPos " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

// Null only clears the clipped flag; clip keeps its last rectangle, so look at clipped before
// using it.
bool ScriptedMouse::ClipCursor(const RECT* rect)
{
    clipped = rect != nullptr;
    if (rect == nullptr)
    {
        log.push_back("ClipCursor none");
        return true;
    }
    clip = *rect;
    log.push_back("ClipCursor " + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                  std::to_string(rect->right) + " " + std::to_string(rect->bottom));
    return true;
}

void ScriptedMouse::SetCursorVisible(bool show)
{
    visible = show;
    log.push_back(show ? "ShowCursor 1" : "ShowCursor 0");
}

void ScriptedMouse::SetRelativeMode(bool on)
{
    relative = on;
    log.push_back(on ? "Relative 1" : "Relative 0");
}

bool ScriptedMouse::ReleaseCapture()
{
    log.push_back("ReleaseCapture");
    return true;
}

} // namespace win
