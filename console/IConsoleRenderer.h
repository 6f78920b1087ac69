#pragma once

#include <cstdint>

// What the console and the system commands ask of the renderer. The
// renderer fills it at start-up; the default has a 0 x 0 viewport and
// ignores requests. Main thread.
class IConsoleRenderer
{
public:
    virtual ~IConsoleRenderer() = default;
    // Size of the current back buffer in pixels.
    virtual uint32_t GetViewportWidth() { return 0; }
    virtual uint32_t GetViewportHeight() { return 0; }
    // Asks for a device restart with the next frame: 1 a video restart, 2 a
    // full restart.
    virtual void RequestRestart(int32_t kind) {}
    // Asks the renderer to release its streamed textures.
    virtual void RequestUnstreamTextures() {}
};
