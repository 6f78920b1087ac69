/*
 * Answers mouse calls through SDL's global state. Position, visibility, relative mode and capture
 * calls first check that SDL's video is running. Clipping instead goes through the installed
 * back-end's main window, so it fails until that window exists.
 */
#include "platform/win/SdlMouse.h"

#include "platform/win/WinApi.h"

#include <SDL.h>

namespace win
{

namespace
{

SDL_Window* GameWindow()
{
    WinBackend* backend = InstalledBackend();
    if (backend == nullptr)
        return nullptr;
    HWND window = backend->MainWindow();
    // The cast holds only for a back-end that keeps an SDL_Window in native.
    return window != nullptr ? static_cast<SDL_Window*>(window->native) : nullptr;
}

bool VideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

bool SdlMouse::GetCursorPos(POINT& point)
{
    if (!VideoStarted())
        return false;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    point.x = x;
    point.y = y;
    return true;
}

bool SdlMouse::SetCursorPos(int x, int y)
{
    if (!VideoStarted())
        return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}

bool SdlMouse::ClipCursor(const RECT* rect)
{
    SDL_Window* window = GameWindow();
    if (window == nullptr)
        return false;
    if (rect == nullptr)
        return SDL_SetWindowMouseRect(window, nullptr) == 0;
    // The window's mouse rectangle is relative to its client area.
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    // SDL wants position and size, not two corners: with the window at (100, 50), the screen
    // rectangle (100, 50)-(900, 650) becomes origin (0, 0), size 800 by 600. The offset is taken
    // once, so a moved window needs a new call.
    SDL_Rect area{rect->left - wx, rect->top - wy, rect->right - rect->left, rect->bottom - rect->top};
    return SDL_SetWindowMouseRect(window, &area) == 0;
}

void SdlMouse::SetCursorVisible(bool show)
{
    if (VideoStarted())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlMouse::IsCursorVisible() const
{
    return VideoStarted() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void SdlMouse::SetRelativeMode(bool on)
{
    if (VideoStarted())
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

bool SdlMouse::ReleaseCapture()
{
    return VideoStarted() && SDL_CaptureMouse(SDL_FALSE) == 0;
}

} // namespace win
