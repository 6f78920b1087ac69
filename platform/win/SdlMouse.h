#pragma once

// The mouse device over SDL2: the cursor position and warp through SDL's
// global mouse state, clipping as the window's mouse rectangle, the show
// counter as SDL_ShowCursor, capture as SDL's relative mode (whose motion the
// event translator turns into WM_INPUT records). Needs SDL's video started;
// calls before that fail softly. The window is the first one of the window
// back-end (the game window).

#include "platform/win/MouseApi.h"

namespace win
{

class SdlMouse : public MouseDevice
{
public:
    bool GetCursorPos(POINT& point) override;
    bool SetCursorPos(int x, int y) override;
    bool ClipCursor(const RECT* rect) override;
    void SetCursorVisible(bool show) override;
    bool IsCursorVisible() const override;
    void SetRelativeMode(bool on) override;
    bool ReleaseCapture() override;
};

} // namespace win
