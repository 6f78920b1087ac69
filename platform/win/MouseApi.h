#pragma once

// The cursor and raw-mouse calls of the window layer, shaped as the engine
// makes them, answered by the mouse device installed at start-up (the
// program installs an SdlMouse, tests a ScriptedMouse). With none installed
// every call fails softly: FALSE, a cursor at (0, 0), a show count of 0
// after showing and -1 after hiding.
//
// Differences from the system the engine was written for, all deliberate:
// - Every motion arrives as a WM_INPUT record too, whose handle
//   GetRawInputData reads. Mouse-look capture is the device's relative mode
//   (SetRelativeMouseMode): the cursor stays put, so warping it is not
//   needed then, and a warp outside relative mode produces an ordinary
//   motion event.
// - The show counter collapses to one boolean in the device: ShowCursor
//   returns 0 after showing and -1 after hiding, so "repeat until negative"
//   and "repeat until zero or more" loops end after one call.
// - Clipping confines the cursor to the window (SDL_SetWindowMouseRect).
// Main thread only.

#include "platform/win/WinTypes.h"

namespace win
{

constexpr DWORD RIM_TYPEMOUSE = 0;
constexpr DWORD RIM_TYPEKEYBOARD = 1;
constexpr UINT RID_INPUT = 0x10000003;

struct RAWINPUTHEADER
{
    DWORD dwType = 0;
    DWORD dwSize = 0;
    void* hDevice = nullptr;
    WPARAM wParam = 0;
};
static_assert(sizeof(RAWINPUTHEADER) == 24, "the raw-input header is 24 bytes");

struct RAWMOUSE
{
    uint16_t usFlags = 0;
    uint32_t ulButtons = 0;
    uint32_t ulRawButtons = 0;
    LONG lLastX = 0;
    LONG lLastY = 0;
    uint32_t ulExtraInformation = 0;
};

struct RAWINPUT
{
    RAWINPUTHEADER header;
    RAWMOUSE mouse;
};

struct RAWINPUTDEVICE
{
    uint16_t usUsagePage = 0;
    uint16_t usUsage = 0;
    DWORD dwFlags = 0;
    HWND hwndTarget = nullptr;
};

// What answers the cursor calls.
class MouseDevice
{
public:
    virtual ~MouseDevice() = default;
    virtual bool GetCursorPos(POINT& point) = 0;
    virtual bool SetCursorPos(int x, int y) = 0;
    // Null frees the cursor.
    virtual bool ClipCursor(const RECT* rect) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual bool IsCursorVisible() const = 0;
    virtual void SetRelativeMode(bool relative) = 0;
    virtual bool ReleaseCapture() = 0;
};

// Makes device the one that answers; null removes it. Returns the previous one.
MouseDevice* InstallMouseDevice(MouseDevice* device);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
// Shows (TRUE) or hides the cursor; the new display count (0 shown, -1 hidden).
int ShowCursor(BOOL show);
BOOL ReleaseCapture();
// Mouse-look capture: the cursor stays put while the motion goes on.
void SetRelativeMouseMode(bool relative);

// Accepted and remembered; motion records are made whether or not a device
// was registered.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);

// Stores one relative motion (or another packet type) and returns the
// handle a WM_INPUT record carries. The store keeps the latest 256 packets;
// an older handle reads as unknown.
LPARAM StoreRawMouseMotion(LONG dx, LONG dy, DWORD type = RIM_TYPEMOUSE);
// RID_INPUT with data null: writes the packet size to *size and returns 0.
// With data: copies the packet when *size is large enough and returns the
// bytes copied; (UINT)-1 for an unknown handle, a wrong command or header
// size, or a small buffer.
UINT GetRawInputData(LPARAM rawInput, UINT command, void* data, UINT* size, UINT headerSize);

} // namespace win
