#pragma once

// The mouse device for tests: the cursor position, visibility, clipping and
// relative mode are plain fields; every call is appended to a log
// ("SetCursorPos <x> <y>", "ClipCursor <l> <t> <r> <b>" or "ClipCursor none",
// "ShowCursor 0|1", "Relative 0|1", "ReleaseCapture").

#include "platform/win/MouseApi.h"

#include <string>
#include <vector>

namespace win
{

class ScriptedMouse : public MouseDevice
{
public:
    POINT cursor;
    bool visible = true;
    bool relative = false;
    bool clipped = false;
    RECT clip;
    std::vector<std::string> log;

    bool GetCursorPos(POINT& point) override;
    bool SetCursorPos(int x, int y) override;
    bool ClipCursor(const RECT* rect) override;
    void SetCursorVisible(bool show) override;
    bool IsCursorVisible() const override { return visible; }
    void SetRelativeMode(bool on) override;
    bool ReleaseCapture() override;
};

} // namespace win
