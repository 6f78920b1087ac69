#pragma once

// The window layer: the user-interface calls the engine makes, shaped as the
// engine expects them, answered by the back-end installed at start-up (the
// program installs an SdlBackend, tests a ScriptedBackend).
//
// Rules:
// - Exactly one back-end is installed at a time, by whoever owns it, before
//   any call and removed (InstallBackend(nullptr)) before it is destroyed.
//   With none installed every call fails softly: null handles, FALSE, 0,
//   and message boxes answered by MessageBoxFallback.
// - Main thread only, except MessageBoxA, CreateMutexA, CloseHandle,
//   GetLastError (per thread) and SHGetSpecialFolderPathA.
// - Differences from the system the engine was written for, all deliberate:
//   TranslateMessage adds nothing (the back-end already made the character
//   records, in the order the engine expects); SetCursor(null) keeps the
//   current image; window rectangles are client rectangles, AdjustWindowRect
//   adds no frame, so a rectangle read back and set again never creeps.

#include "platform/win/WinBackend.h"
#include "platform/win/WinConstants.h"

#include <string>
#include <string_view>

namespace win
{

// Makes backend the one that answers; null removes it. Returns the previous one.
WinBackend* InstallBackend(WinBackend* backend);
WinBackend* InstalledBackend();

// Windows. RegisterClassA copies the record; a class name may be registered
// once. CreateWindowExA sends WM_GETMINMAXINFO and WM_CREATE to the class's
// procedure before it returns (a WM_CREATE answer of -1 refuses the window);
// the window starts hidden. DestroyWindow sends WM_DESTROY and drops the
// window's queued records.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Messages. PeekMessageA and GetMessageA first move waiting device events into
// the queue. GetMessageA waits for a record (the scripted back-end never
// waits: -1 on an empty queue) and returns 0 for WM_QUIT. A record without a
// window is not dispatched (DispatchMessageA returns 0).
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// What a procedure returns for messages it leaves alone: WM_CLOSE destroys
// the window; WM_SYSCOMMAND SC_CLOSE posts WM_CLOSE, SC_MINIMIZE, SC_MAXIMIZE
// and SC_RESTORE change the window; WM_SETCURSOR installs the class cursor.
// Everything else returns 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window state.
BOOL ShowWindow(HWND window, int command);
// GWL_STYLE only: sets the style (frame and resizing follow it) and returns
// the previous one (1 for a previous style of 0); 0 on failure or for
// another index.
LONG SetWindowLongA(HWND window, int index, LONG value);
// Full-screen state of our own: the window covers its display without a
// frame (the system's equivalent is the swap chain's); FALSE gives it back
// its size and frame.
BOOL SetWindowFullScreen(HWND window, BOOL fullScreen);
BOOL IsWindowFullScreen(HWND window);
BOOL IsIconic(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Flags of SetWindowPos; the others are accepted and change nothing.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The window of ours under a screen point, or null (another program's window
// or none).
HWND WindowFromPoint(POINT point);
int GetSystemMetrics(int index);
// SPI_GETWORKAREA writes the desktop's work area (the screen less its
// panels) into the RECT that data points to. As window rectangles are client
// rectangles here, it is the area a window's client may cover with its
// frame still on the screen: the frame the desktop puts round the game's
// window, once known, is taken off. FALSE for any other action and where
// there is no desktop (the headless drivers, no back-end).
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);

// Cursors and icons from RGBA pixels (rows top down). Null when the back-end
// cannot make one; every caller must accept that.
HCURSOR CreateCursorFromPixels(int width, int height, int hotX, int hotY, const uint32_t* rgba);
BOOL DestroyCursor(HCURSOR cursor);
HICON CreateIconFromPixels(int width, int height, const uint32_t* rgba);
BOOL DestroyIcon(HICON icon);
// Installs the cursor and returns the previous one; null keeps the current.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor installed last; null before any.
HCURSOR GetCursor();
// The system's standard cursors by id (instance null); null for another
// instance or id, or when the back-end has none. The handle is the caller's
// to destroy (the system shares them; here each call makes one).
HCURSOR LoadCursorA(HINSTANCE instance, int id);

// A modal message box; returns the button chosen. Never blocks in tests or
// while dialogs are disabled (see MessageBoxFallback).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// High bit set while the key or mouse button is down.
SHORT GetAsyncKeyState(int vk);

// Clipboard text in UTF-16 (the desktop's clipboard holds UTF-8).
// The shell's "open" verb (any other verb fails): the file, an engine
// path ("\" separators, any letter case, relative to the current folder
// unless absolute), goes to the installed back-end's ShellOpen as an
// absolute path in its on-disk spelling. Above 32 when it was handed on
// (as the shell answers), else 2.
HINSTANCE ShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters, const char* folder,
                        int show);

bool GetClipboardText(std::u16string& text);
bool SetClipboardText(std::u16string_view text);

// Named mutex for "one instance only": an abstract UNIX socket with the
// mutex's name, released by the kernel when the process ends. Returns a
// handle and sets the last error to ERROR_ALREADY_EXISTS when another process
// (or an earlier call) holds the name, ERROR_SUCCESS when this call took it;
// null on failure (no name, or no socket). initialOwner and attributes are
// accepted and change nothing.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, const char* name);
// Closes a handle of CreateMutexA; a held name is given up.
BOOL CloseHandle(HANDLE handle);
// The error code of this thread's last failing or reporting call.
DWORD GetLastError();
void SetLastError(DWORD error);

// The user's Documents folder for CSIDL_PERSONAL (see DocumentsFolder), written
// to path (MAX_PATH bytes). With create, a missing folder is created. FALSE
// for other folder ids, no home folder, or a path that does not fit.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create);

} // namespace win
