#pragma once

// What the renderer reaches in the application and the subsystems above it:
// the window class data, the frame clock, the safe-region ratio, the event
// bus, the mouse's window rectangle and the re-uploads after a device
// reset. The program fills it from the application object; tests record
// the calls. Every default is neutral (no procedure, safe region 1, times
// 0, nothing posted).
//
// Threads: main thread (start-up, submission, display changes, shutdown).

#include "core/String.h"
#include "platform/win/WinTypes.h"

class IRendererHost
{
public:
    virtual ~IRendererHost() = default;

    // The game window's class and caption data.
    virtual win::WNDPROC GetWindowProcedure() { return nullptr; }
    virtual win::HINSTANCE GetInstance() { return nullptr; }
    virtual win::HICON GetIcon() { return nullptr; }
    virtual bool IsSafeMode() { return false; }

    // The safe-region ratio the application applied last (0.8 .. 1).
    virtual float GetSafeRegionRatio() { return 1.0f; }
    // Game time, game delta, real time, real delta of this frame.
    virtual void GetFrameTimes(float times[4]) { times[0] = times[1] = times[2] = times[3] = 0.0f; }
    // Posts "eventViewportResized".
    virtual void PostViewportResized() {}
    // The mouse re-reads the window rectangle.
    virtual void UpdateMouseWindowRect() {}
    // After a device reset re-created the objects: the shader constant
    // tables and the world entities' constant buffers upload again.
    virtual void OnDeviceRestored() {}
    // Where PNG screenshots go (the user folder + "\screenshots"); empty:
    // none are written.
    virtual String GetScreenshotFolder() { return String(); }
};
