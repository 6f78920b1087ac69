/*
 * Runs the window layer on SDL2: windows, cursors and icons are records whose native field holds
 * the SDL object, and SDL events come out as queued messages. Init must succeed first, on the
 * thread that runs the windows; before that, window creation, cursor creation and event calls fail
 * or do nothing. PumpEvents finds each event's window, lets the translator turn the event into
 * messages and posts them, while the window's state flags follow along. Geometry queries read SDL
 * afresh into the record. On a headless driver, message boxes go to the fallback and no work area
 * is reported.
 */
#include "platform/win/SdlBackend.h"

#include "platform/win/MessageBoxFallback.h"
#include "platform/win/SdlKeyTable.h"
#include "platform/win/TerminationRequests.h"
#include "platform/win/Utf16Text.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinConstants.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace win
{

namespace
{

SDL_Window* Native(const WindowRecord& window)
{
    return static_cast<SDL_Window*>(window.native);
}

// Copies tightly packed pixels, four bytes each in the order R, G, B, A, into a new surface that
// the caller must free. Returns null when SDL cannot make one.
SDL_Surface* SurfaceFromPixels(int width, int height, const uint32_t* rgba)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    // Row by row, because the surface's pitch may be larger than width * 4. The size_t casts keep
    // the offsets from being computed in int.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    rgba + size_t(y) * size_t(width), size_t(width) * 4);
    return surface;
}

// SDL keeps state per calling thread (its last error, for one) and frees it
// by itself only for threads it started. The start-up thread loads cursors
// and icons, and on the headless drivers each of those calls leaves an error
// behind, so a thread of ours that calls in lets SDL's state go when it ends.
// The main thread keeps its state to the end: SDL still runs there.
void ReleaseSdlStateWhenThreadEnds(SDL_threadID mainThread)
{
    struct SRelease
    {
        ~SRelease() { SDL_TLSCleanup(); }
    };
    // Must come before the thread_local below: once that object exists, its destructor runs when
    // the thread ends, and the main thread must not get one.
    if (SDL_ThreadID() == mainThread)
        return;
    // Built the first time a thread gets here and destroyed when that thread ends, so the cleanup
    // runs once however many cursors and icons the thread made.
    thread_local SRelease release;
    (void)release;
}

} // namespace

SdlBackend::SdlBackend() = default;

// Windows go first, while SDL's video is still up and virtual calls still reach this class's
// DestroyNativeWindow. The subsystem is only given back if Init took it.
SdlBackend::~SdlBackend()
{
    DestroyAllWindows();
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Can be called again: after a success it returns true at once. If the normal video driver does
// not start, it tries "offscreen" and then "dummy", so a machine without a display still gets a
// working event queue. False means that none of them started.
bool SdlBackend::Init()
{
    if (m_started)
        return true;
    InstallTerminationHandlers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        // Override: a hint set by the environment would otherwise win.
        bool started = false;
        for (const char* headless : {"offscreen", "dummy"})
        {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, headless, SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            {
                started = true;
                break;
            }
        }
        if (!started)
            return false;
    }
    m_started = true;
    // The calling thread counts as the main thread from here on; ReleaseSdlStateWhenThreadEnds
    // leaves its SDL state alone.
    m_mainThread = SDL_ThreadID();
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asks for the driver in use instead of noting that the fallback ran, so a headless driver
    // chosen through the environment counts as well.
    m_headless = driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    // Characters come from text input; keep it on as long as the back-end runs.
    SDL_StartTextInput();
    return true;
}

// The window starts hidden and appears only through ShowWindow. The style bits choose the SDL
// flags: WS_POPUP means no border, WS_THICKFRAME means resizable, and neither bit excludes the
// other.
bool SdlBackend::CreateNativeWindow(WindowRecord& window)
{
    if (!m_started)
        return false;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (window.style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (window.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (window.exStyle & WS_EX_OPENGL_CONTEXT)
        flags |= SDL_WINDOW_OPENGL;
    SDL_Window* native =
        SDL_CreateWindow(window.title.c_str(), window.origin.x, window.origin.y, window.width, window.height, flags);
    if (native == nullptr)
        return false;
    window.native = native;
    // WindowOf finds the record of an incoming event by this id.
    window.nativeId = SDL_GetWindowID(native);
    if (window.icon != nullptr && window.icon->native != nullptr)
        SDL_SetWindowIcon(native, static_cast<SDL_Surface*>(window.icon->native));
    return true;
}

// The translator is told to forget the record first, so it is not left referring to a window that
// is going away. Clearing native makes the other calls treat the record as having no SDL window.
void SdlBackend::DestroyNativeWindow(WindowRecord& window)
{
    m_translator.ForgetWindow(&window);
    if (window.native != nullptr)
        SDL_DestroyWindow(Native(window));
    window.native = nullptr;
}

// An event that names a window gets exactly that window, or null if it has no record here; it is
// not passed to another one. Events without a window id, such as a quit request, go to the window
// with keyboard focus and, failing that, to the main window.
WindowRecord* SdlBackend::WindowOf(const SDL_Event& event) const
{
    uint32_t id = 0;
    switch (event.type)
    {
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    default: break;
    }
    if (id != 0)
        return FindNative(id);
    if (SDL_Window* focus = SDL_GetKeyboardFocus())
        if (WindowRecord* window = FindNative(SDL_GetWindowID(focus)))
            return window;
    return MainWindow();
}

// Keeps the record's flags in step with changes made from outside, such as the user minimising the
// window. A window that was maximised before being minimised gets its flag back from SDL's own
// maximised event.
void SdlBackend::UpdateWindowState(WindowRecord& window, const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT)
        return;
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_MINIMIZED: window.minimised = true; break;
    case SDL_WINDOWEVENT_MAXIMIZED: window.minimised = false; window.maximised = true; break;
    case SDL_WINDOWEVENT_RESTORED: window.minimised = false; window.maximised = false; break;
    case SDL_WINDOWEVENT_SHOWN: window.visible = true; break;
    case SDL_WINDOWEVENT_HIDDEN: window.visible = false; break;
    default: break;
    }
}

// Empties SDL's queue into the message queue without waiting. A pending termination request is
// posted first, ahead of the messages from this round's events.
void SdlBackend::PumpEvents()
{
    if (!m_started)
        return;
    if (TakeTerminationRequest())
        PostMessage(MSG{nullptr, WM_ENDSESSION, TRUE, 0});
    SDL_PumpEvents();
    SDL_Event event;
    // Takes one event at a time. The pump ran once before the loop, so events arriving meanwhile
    // are left for the next call unless SDL has already queued them.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    {
        WindowRecord* window = WindowOf(event);
        // The context is a snapshot of modifiers, mouse and window geometry taken now, not at the
        // moment the event happened. Without a native window the geometry keeps its defaults.
        SdlEventContext context;
        context.window = window;
        context.modifiers = uint16_t(SDL_GetModState());
        int cursorX = 0;
        int cursorY = 0;
        context.mouseButtons = SDL_GetMouseState(&cursorX, &cursorY);
        context.cursor = POINT{cursorX, cursorY};
        if (window != nullptr && window->native != nullptr)
        {
            SDL_GetWindowPosition(Native(*window), &context.clientOrigin.x, &context.clientOrigin.y);
            SDL_GetWindowSize(Native(*window), &context.clientWidth, &context.clientHeight);
            context.maximised = (SDL_GetWindowFlags(Native(*window)) & SDL_WINDOW_MAXIMIZED) != 0;
            context.minimised = window->minimised;
        }
        m_translated.clear();
        m_translator.Translate(event, context, SDL_GetTicks(), m_translated);
        // Only after translating: context.minimised has to hold the state before this event, so
        // that the translator can tell a change from a repeat.
        if (window != nullptr)
            UpdateWindowState(*window, event);
        for (const MSG& msg : m_translated)
            PostMessage(msg);
    }
    m_translated.clear();
    // Runs on each pump, even one without events, so the translator can finish work that depends
    // on time passing. The list is cleared first because it still holds the last event's messages.
    m_translator.EndPump(SDL_GetTicks(), m_translated);
    for (const MSG& msg : m_translated)
        PostMessage(msg);
}

// Blocks until an event arrives or the idle time runs out and returns true in both cases, so the
// caller has to pump and look. The null event pointer leaves the event in SDL's queue for
// PumpEvents.
bool SdlBackend::WaitForEvents()
{
    if (!m_started)
        return false;
    // Wake up now and then even without events, so an idle size/move loop
    // gets closed.
    SDL_WaitEventTimeout(nullptr, int(SdlEventTranslator::SizeMoveIdleMs));
    return true;
}

// Returns whether SDL had the window shown before the command; false also stands for an unknown
// window or one without an SDL window.
bool SdlBackend::ShowWindow(HWND window, int command)
{
    if (!IsWindow(window) || window->native == nullptr)
        return false;
    SDL_Window* native = Native(*window);
    bool wasVisible = (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) != 0;
    switch (command)
    {
    case SW_HIDE: SDL_HideWindow(native); break;
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED:
        // Shown first, because the window may still be hidden, as it is after creation. The flag
        // is set at once instead of waiting for SDL's event; the maximised flag, by contrast,
        // changes only in UpdateWindowState.
        SDL_ShowWindow(native);
        SDL_MinimizeWindow(native);
        window->minimised = true;
        break;
    case SW_MAXIMIZE:
        SDL_ShowWindow(native);
        SDL_MaximizeWindow(native);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        SDL_ShowWindow(native);
        SDL_RestoreWindow(native);
        window->minimised = false;
        break;
    default: SDL_ShowWindow(native); break;
    }
    window->visible = command != SW_HIDE;
    return wasVisible;
}

// The rectangle starts at (0, 0), so right and bottom are the width and height. The record's size
// is refreshed on the way.
bool SdlBackend::GetClientRect(HWND window, RECT& rect)
{
    if (!IsWindow(window) || window->native == nullptr)
        return false;
    SDL_GetWindowSize(Native(*window), &window->width, &window->height);
    rect = RECT{0, 0, window->width, window->height};
    return true;
}

// Refreshes the record's position and size from SDL, then lets the base class build the rectangle
// from them.
bool SdlBackend::GetWindowRect(HWND window, RECT& rect)
{
    if (!IsWindow(window) || window->native == nullptr)
        return false;
    SDL_GetWindowPosition(Native(*window), &window->origin.x, &window->origin.y);
    SDL_GetWindowSize(Native(*window), &window->width, &window->height);
    return WinBackend::GetWindowRect(window, rect);
}

HWND SdlBackend::WindowFromPoint(POINT point)
{
    // SDL knows no other program's windows; the window under the mouse is the
    // one that has mouse focus, if the point lies inside it.
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr)
        return nullptr;
    WindowRecord* window = FindNative(SDL_GetWindowID(focus));
    RECT rect;
    if (window == nullptr || !GetWindowRect(window, rect))
        return nullptr;
    // Right and bottom are outside, so two windows side by side never both claim the pixel on
    // their shared edge.
    if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom)
        return nullptr;
    return window;
}

// Leaves the record's geometry alone: GetWindowRect and GetClientRect later read what SDL really
// made of the request.
bool SdlBackend::SetWindowPos(HWND window, int x, int y, int width, int height, bool move, bool size)
{
    if (!IsWindow(window) || window->native == nullptr)
        return false;
    if (size)
        SDL_SetWindowSize(Native(*window), width, height);
    if (move)
        SDL_SetWindowPosition(Native(*window), x, y);
    return true;
}

// The base class handles the record and SDL follows only if that returned true. Otherwise, or
// without an SDL window, the answer is simply whether the window exists.
bool SdlBackend::SetWindowStyle(HWND window, DWORD style)
{
    if (!WinBackend::SetWindowStyle(window, style) || window->native == nullptr)
        return window != nullptr && IsWindow(window);
    SDL_SetWindowBordered(Native(*window), (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(Native(*window), (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool SdlBackend::SetWindowFullScreen(HWND window, bool fullScreen)
{
    if (!WinBackend::SetWindowFullScreen(window, fullScreen) || window->native == nullptr)
        return window != nullptr && IsWindow(window);
    // Borderless over the display's desktop mode: the mode itself is never
    // changed, so leaving costs nothing.
    return SDL_SetWindowFullscreen(Native(*window), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

// SDL builds its cursor from the surface, so the surface is freed right away, also when the cursor
// could not be made. The record owns the SDL cursor until DestroyNativeCursor.
HCURSOR SdlBackend::CreateCursor(int width, int height, int hotX, int hotY, const uint32_t* rgba)
{
    if (!m_started || width <= 0 || height <= 0 || rgba == nullptr)
        return nullptr;
    ReleaseSdlStateWhenThreadEnds(m_mainThread);
    SDL_Surface* surface = SurfaceFromPixels(width, height, rgba);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* native = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (native == nullptr)
        return nullptr;
    auto cursor = std::make_unique<CursorRecord>();
    cursor->native = native;
    cursor->width = width;
    cursor->height = height;
    return AdoptCursor(std::move(cursor));
}

// An unknown id is refused before SDL is touched. The record keeps its default size, since the
// shape comes from the system.
HCURSOR SdlBackend::CreateSystemCursor(int id)
{
    SDL_SystemCursor shape;
    switch (id)
    {
    case IDC_ARROW: shape = SDL_SYSTEM_CURSOR_ARROW; break;
    case IDC_SIZENS: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
    case IDC_SIZEWE: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case IDC_SIZENWSE: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case IDC_SIZENESW: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
    default: return nullptr;
    }
    if (!m_started)
        return nullptr;
    ReleaseSdlStateWhenThreadEnds(m_mainThread);
    // The dummy driver has no cursors: SDL answers null.
    SDL_Cursor* native = SDL_CreateSystemCursor(shape);
    if (native == nullptr)
        return nullptr;
    auto cursor = std::make_unique<CursorRecord>();
    cursor->native = native;
    return AdoptCursor(std::move(cursor));
}

HICON SdlBackend::CreateIcon(int width, int height, const uint32_t* rgba)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        return nullptr;
    ReleaseSdlStateWhenThreadEnds(m_mainThread);
    SDL_Surface* surface = SurfaceFromPixels(width, height, rgba);
    if (surface == nullptr)
        return nullptr;
    auto icon = std::make_unique<IconRecord>();
    // Unlike a cursor, an icon is the surface itself, so it is not freed here; it lives until
    // DestroyNativeIcon, and CreateNativeWindow hands it to SDL.
    icon->native = surface;
    icon->width = width;
    icon->height = height;
    return AdoptIcon(std::move(icon));
}

// Null, or a record without an SDL cursor, brings back SDL's default cursor; it does not hide the
// pointer.
void SdlBackend::SetNativeCursor(CursorRecord* cursor)
{
    if (cursor != nullptr && cursor->native != nullptr)
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor->native));
    else if (m_started)
        SDL_SetCursor(SDL_GetDefaultCursor());
}

void SdlBackend::DestroyNativeCursor(CursorRecord& cursor)
{
    if (cursor.native != nullptr)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor.native));
    cursor.native = nullptr;
}

void SdlBackend::DestroyNativeIcon(IconRecord& icon)
{
    if (icon.native != nullptr)
        SDL_FreeSurface(static_cast<SDL_Surface*>(icon.native));
    icon.native = nullptr;
}

// Builds the SDL box that matches the type and returns the id of the chosen button. If SDL cannot
// show it, the fallback reports the text and answers, so the caller gets a usable id in each case.
int SdlBackend::MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // A headless driver means nobody can see a box.
    if (m_headless || MessageBoxFallback::DialogsDisabled())
        return MessageBoxFallback::Report(text, caption, type);

    struct Button
    {
        int id;
        const char* label;
    };
    Button buttons[3];
    int count = 0;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL: buttons[0] = {IDOK, "OK"}; buttons[1] = {IDCANCEL, "Cancel"}; count = 2; break;
    case MB_ABORTRETRYIGNORE:
        buttons[0] = {IDABORT, "Abort"}; buttons[1] = {IDRETRY, "Retry"}; buttons[2] = {IDIGNORE, "Ignore"}; count = 3;
        break;
    case MB_YESNOCANCEL:
        buttons[0] = {IDYES, "Yes"}; buttons[1] = {IDNO, "No"}; buttons[2] = {IDCANCEL, "Cancel"}; count = 3;
        break;
    case MB_YESNO: buttons[0] = {IDYES, "Yes"}; buttons[1] = {IDNO, "No"}; count = 2; break;
    case MB_RETRYCANCEL: buttons[0] = {IDRETRY, "Retry"}; buttons[1] = {IDCANCEL, "Cancel"}; count = 2; break;
    case MB_CANCELTRYCONTINUE:
        buttons[0] = {IDCANCEL, "Cancel"}; buttons[1] = {IDTRYAGAIN, "Try Again"}; buttons[2] = {IDCONTINUE, "Continue"};
        count = 3;
        break;
    default: buttons[0] = {IDOK, "OK"}; count = 1; break;
    }
    SDL_MessageBoxButtonData data[3] = {};
    // The answer that changes nothing also becomes the Escape button, so dismissing a box gives
    // the same result as a headless run.
    int fallback = MessageBoxFallback::Answer(type);
    for (int i = 0; i < count; ++i)
    {
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].label;
        if (buttons[i].id == fallback)
            data[i].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    // Return picks the first button. The flag is added with |= because that button may be the
    // Escape answer too: in an OK/Cancel box, OK carries both flags, while in a Yes/No box Return
    // means Yes and Escape means No.
    data[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;

    Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR: icon = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: icon = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxData box = {};
    box.flags = icon;
    box.window = IsWindow(owner) ? Native(*owner) : nullptr;
    box.title = caption != nullptr ? caption : "Error";
    box.message = text != nullptr ? text : "";
    box.numbuttons = count;
    box.buttons = data;

    // One box at a time: a second thread waits here until the first box is answered.
    std::lock_guard<std::mutex> guard(m_messageBoxLock);
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return MessageBoxFallback::Report(text, caption, type);
    // Closing the box without a button counts as its escape answer.
    return chosen < 0 ? fallback : chosen;
}

// Reports the state as of SDL's last event pump, so a loop that polls without pumping sees no
// change. Only the top bit is used; there is no "pressed since the last call" bit.
SHORT SdlBackend::GetAsyncKeyState(int vk)
{
    if (!m_started)
        return 0;
    constexpr SHORT Down = SHORT(0x8000);
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    switch (vk)
    {
    case VK_LBUTTON: return (buttons & SDL_BUTTON_LMASK) ? Down : 0;
    case VK_RBUTTON: return (buttons & SDL_BUTTON_RMASK) ? Down : 0;
    case VK_MBUTTON: return (buttons & SDL_BUTTON_MMASK) ? Down : 0;
    case VK_XBUTTON1: return (buttons & SDL_BUTTON_X1MASK) ? Down : 0;
    case VK_XBUTTON2: return (buttons & SDL_BUTTON_X2MASK) ? Down : 0;
    default: break;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // Num Lock decides which virtual key a keypad key stands for, so it has to be known before
    // looking up scancodes.
    bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    SDL_Scancode scancodes[8];
    // One virtual key may belong to several physical keys, and any of them being held counts as
    // down. The loop stops at the array's end even if more are found, and skips scancodes beyond
    // SDL's table.
    size_t found = SdlKeyTable::ScancodesOf(vk, numLock, scancodes, std::size(scancodes));
    for (size_t i = 0; i < found && i < std::size(scancodes); ++i)
        if (int(scancodes[i]) < count && keys[scancodes[i]])
            return Down;
    return 0;
}

// Gives the area a window's client part can fill: the display's usable bounds less the main
// window's frame. Without a main window it uses display 0 and no frame; a negative display index
// also becomes 0.
bool SdlBackend::GetWorkArea(RECT& rect)
{
    // The headless drivers show nothing: no area limits a window there.
    if (!m_started || m_headless)
        return false;
    HWND main = MainWindow();
    SDL_Window* native = main != nullptr ? Native(*main) : nullptr;
    const int display = native != nullptr ? std::max(SDL_GetWindowDisplayIndex(native), 0) : 0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return false;
    // The manager's frame is known once it has framed the shown window,
    // which it says a little after the window shows: the first time, wait
    // for that a moment.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    auto readFrame = [&] {
        if (native == nullptr || SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        return top != 0 || left != 0 || bottom != 0 || right != 0;
    };
    const bool shown = native != nullptr && (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) != 0;
    // Waits only for a shown window whose frame still reads as zero, and once per window id, so a
    // window that really has no frame does not delay later calls.
    if (!readFrame() && shown && m_frameAwaited != main->nativeId)
    {
        m_frameAwaited = main->nativeId;
        const uint32_t start = SDL_GetTicks();
        do
        {
            // The frame sizes reach SDL through its event pump. The events collected here stay in
            // SDL's queue for the next PumpEvents. The loop ends when a frame appears or
            // FrameWaitMs has passed.
            SDL_PumpEvents();
            SDL_Delay(5);
        } while (!readFrame() && SDL_GetTicks() - start < FrameWaitMs);
    }
    // Usable bounds of 1920 x 1040 at (0, 0) with a frame of 30 on top and 1 on the other sides
    // give {1, 30, 1919, 1039}. A frame that leaves no room makes the call return false.
    rect = RECT{usable.x + left, usable.y + top, usable.x + usable.w - right, usable.y + usable.h - bottom};
    return rect.right > rect.left && rect.bottom > rect.top;
}

int SdlBackend::GetSystemMetrics(int index)
{
    // The desktop swaps the buttons before SDL sees them.
    return 0;
}

bool SdlBackend::GetClipboardText(std::u16string& text)
{
    if (!m_started || !SDL_HasClipboardText())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr)
        return false;
    text = Utf16Text::FromUtf8(utf8);
    // SDL allocated the text, so SDL has to free it, and only after it has been converted.
    SDL_free(utf8);
    return true;
}

bool SdlBackend::SetClipboardText(std::u16string_view text)
{
    if (!m_started)
        return false;
    return SDL_SetClipboardText(Utf16Text::ToUtf8(text).c_str()) == 0;
}

} // namespace win
