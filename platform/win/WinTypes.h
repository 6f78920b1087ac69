#pragma once

// Records and handles of the window layer, shaped after the Windows user
// interface so that the window procedure and its callers read as designed.
// The layout and meaning are ours; nothing here comes from a platform header.

#include <cstdint>

namespace win
{

using BOOL = int;
using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using SHORT = int16_t;
using LONG = int32_t;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Opaque handles. A window handle stays valid from its creation until
// DestroyWindow; every call given a handle it does not know fails softly.
struct WindowRecord;
struct IconRecord;
struct CursorRecord;
struct BitmapRecord;
struct MutexRecord;
using HWND = WindowRecord*;
using HICON = IconRecord*;
using HCURSOR = CursorRecord*;
using HBITMAP = BitmapRecord*;
using HANDLE = MutexRecord*;
using HINSTANCE = void*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One message record of a window's queue.
struct MSG
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct POINT
{
    LONG x = 0;
    LONG y = 0;
};

struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// What RegisterClassA needs to know of a window class.
struct WNDCLASSA
{
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    const char* lpszClassName = nullptr;
};

// The size limits a window procedure may fill in on WM_GETMINMAXINFO.
struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

constexpr WORD LOWORD(uintptr_t value) { return WORD(value & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t value) { return WORD((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int low, int high)
{
    return LPARAM(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high)
{
    return WPARAM(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
// Signed coordinates packed into a message parameter.
constexpr int GET_X_LPARAM(LPARAM value) { return int(SHORT(LOWORD(uintptr_t(value)))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return int(SHORT(HIWORD(uintptr_t(value)))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM value) { return int(SHORT(HIWORD(value))); }
constexpr WORD GET_XBUTTON_WPARAM(WPARAM value) { return HIWORD(value); }

} // namespace win
