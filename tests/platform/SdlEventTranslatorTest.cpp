// SDL events to message records, as one table over the translator.
#include "platform/win/SdlEventTranslator.h"
#include "platform/win/MouseApi.h"
#include "platform/win/ScanCodes.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace win;

namespace
{

// A made-up handle with no window behind it. The tests only pass it in through the context and
// compare it with the handle in the records.
HWND const Game = reinterpret_cast<HWND>(0x1000);

// The scan code names the physical key and sym the letter the layout gives it. The two can differ:
// the Q position with sym 'a' and Ctrl held gives virtual key Q but character 1. The modifiers
// travel in the event itself here, while text and mouse events take theirs from the context.
SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// The event starts zeroed and at most size - 1 bytes are copied, so the text stays terminated even
// when it is cut. One event may give several records: U+1F600 less 0x10000 is 0xF600, whose upper
// ten bits give 0xD83D and lower ten 0xDE00.
SDL_Event Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

// Sets only the button that changed; the held buttons come from the context. The two may disagree,
// and then the event wins: a left press with no button held in the context still carries
// MK_LBUTTON, and a right release with the right button still held there carries no button flag.
SDL_Event Button(bool down, uint8_t button, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Leaves the relative movement at zero. For that reason the motion row of the table expects two
// records, while the raw packet test fills in xrel and yrel and gets a third.
SDL_Event Motion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// The mouse position is relative to the client area, but the record carries a screen point: 5, 6
// with the client origin at 100, 200 gives 105, 206. A notch counts 120, so y = -2 gives -240, and
// the flipped direction turns the sign round. The sideways amount isn't set, so y = 0 stands for a
// wheel moved only sideways.
SDL_Event Wheel(int y, int mouseX, int mouseY, bool flipped = false)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.mouseX = mouseX;
    e.wheel.mouseY = mouseY;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// What the two numbers mean depends on the id: a position for a move, a client size for a resize.
// Restored and maximised events leave them at 0, so their rows put the size into the context
// instead.
SDL_Event Window(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = uint8_t(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event Plain(uint32_t type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// Builds the lParam expected of a key record: a repeat count of 1 in the low word, the scan code
// from bit 16 and the flags above it. Scan code 0x1E without flags gives 0x1E0001. A release sets
// both previous and up, since the key was down before it. An auto-repeat sets previous alone and
// keeps the count at 1.
LPARAM KeyParam(uint8_t scan, bool extended = false, bool previous = false, bool up = false, bool alt = false)
{
    LPARAM l = 1 | (LPARAM(scan) << 16);
    if (extended) l |= KF_EXTENDED_BIT;
    if (alt) l |= KF_ALTDOWN_BIT;
    if (previous) l |= KF_REPEAT_BIT;
    if (up) l |= KF_UP_BIT;
    return l;
}

// One record a row waits for. The window handle is left out because the loop checks it against the
// same value for each record.
struct Expected
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One case of the table: adjust prepares the context, the event is translated, and the records
// must match in number and order. An empty list means that the event has to give nothing.
struct Row
{
    const char* name;
    SDL_Event event;
    std::function<void(SdlEventContext&)> adjust;
    std::vector<Expected> records;
};

// Stands in for rows that need no change, because calling an empty std::function would throw.
void NoChange(SdlEventContext&) {}

} // namespace

// Runs each row as a single event at time 0. EndPump isn't called, so rows that open the size/move
// loop expect its start but no end.
TEST(SdlEventTranslator, EventsBecomeRecords)
{
    // Some rules show only when rows are compared. Num lock changes the virtual key of keypad 8
    // but not its scan code, and the missing extended bit tells it from the real arrow key. Enter,
    // Tab, Backspace and Escape bring their character with the press, not the release, and a
    // character repeats the lParam of its key. Ctrl drops text, but Ctrl with right Alt doesn't,
    // since AltGr is reported that way.
    const Row rows[] = {
        {"letter press", Key(true, SDL_SCANCODE_A, SDLK_a), NoChange, {{WM_KEYDOWN, 'A', KeyParam(SCAN_A)}}},
        {"letter release", Key(false, SDL_SCANCODE_A, SDLK_a), NoChange,
         {{WM_KEYUP, 'A', KeyParam(SCAN_A, false, true, true)}}},
        {"auto-repeat sets the previous-state bit", Key(true, SDL_SCANCODE_W, SDLK_w, 0, true), NoChange,
         {{WM_KEYDOWN, 'W', KeyParam(SCAN_W, false, true)}}},
        {"arrow is extended", Key(true, SDL_SCANCODE_UP, SDLK_UP), NoChange,
         {{WM_KEYDOWN, VK_UP, KeyParam(SCAN_UP, true)}}},
        {"keypad 8 with num lock is a digit", Key(true, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), NoChange,
         {{WM_KEYDOWN, VK_NUMPAD8, KeyParam(SCAN_UP)}}},
        {"keypad 8 without num lock is the arrow", Key(true, SDL_SCANCODE_KP_8, SDLK_KP_8), NoChange,
         {{WM_KEYDOWN, VK_UP, KeyParam(SCAN_UP)}}},
        {"keypad 0 without num lock is insert", Key(true, SDL_SCANCODE_KP_0, SDLK_KP_0), NoChange,
         {{WM_KEYDOWN, VK_INSERT, KeyParam(SCAN_INSERT)}}},
        {"right control shares the scan code", Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), NoChange,
         {{WM_KEYDOWN, VK_CONTROL, KeyParam(SCAN_CONTROL, true)}}},
        {"alt itself is a system key", Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), NoChange,
         {{WM_SYSKEYDOWN, VK_MENU, KeyParam(SCAN_ALT, false, false, false, true)}}},
        {"alt release is a system key", Key(false, SDL_SCANCODE_LALT, SDLK_LALT), NoChange,
         {{WM_SYSKEYUP, VK_MENU, KeyParam(SCAN_ALT, false, true, true)}}},
        {"key with alt held is a system key", Key(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), NoChange,
         {{WM_SYSKEYDOWN, VK_F4, KeyParam(SCAN_F4, false, false, false, true)}}},
        {"F10 is a system key", Key(true, SDL_SCANCODE_F10, SDLK_F10), NoChange,
         {{WM_SYSKEYDOWN, VK_F10, KeyParam(SCAN_F10)}}},
        {"korean key beyond the 7-bit range", Key(true, SDL_SCANCODE_LANG1, SDLK_UNKNOWN), NoChange,
         {{WM_KEYDOWN, VK_HANGUL, KeyParam(SCAN_HANGUL)}}},
        {"unknown key gives nothing", Key(true, SDL_SCANCODE_MUTE, SDLK_MUTE), NoChange, {}},
        {"backspace adds 8", Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), NoChange,
         {{WM_KEYDOWN, VK_BACK, KeyParam(SCAN_BACKSPACE)}, {WM_CHAR, 8, KeyParam(SCAN_BACKSPACE)}}},
        {"tab adds 9", Key(true, SDL_SCANCODE_TAB, SDLK_TAB), NoChange,
         {{WM_KEYDOWN, VK_TAB, KeyParam(SCAN_TAB)}, {WM_CHAR, 9, KeyParam(SCAN_TAB)}}},
        {"enter repeat adds 13", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, true), NoChange,
         {{WM_KEYDOWN, VK_RETURN, KeyParam(SCAN_ENTER, false, true)}, {WM_CHAR, 13, KeyParam(SCAN_ENTER, false, true)}}},
        {"keypad enter adds 13", Key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM), NoChange,
         {{WM_KEYDOWN, VK_RETURN, KeyParam(SCAN_ENTER, true)}, {WM_CHAR, 13, KeyParam(SCAN_ENTER, true)}}},
        {"escape with shift adds 27", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LSHIFT), NoChange,
         {{WM_KEYDOWN, VK_ESCAPE, KeyParam(SCAN_ESCAPE)}, {WM_CHAR, 27, KeyParam(SCAN_ESCAPE)}}},
        {"escape release adds nothing", Key(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), NoChange,
         {{WM_KEYUP, VK_ESCAPE, KeyParam(SCAN_ESCAPE, false, true, true)}}},
        {"ctrl+c is 3", Key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), NoChange,
         {{WM_KEYDOWN, 'C', KeyParam(SCAN_C)}, {WM_CHAR, 3, KeyParam(SCAN_C)}}},
        {"ctrl+letter follows the layout's letter", Key(true, SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL), NoChange,
         {{WM_KEYDOWN, 'Q', KeyParam(SCAN_Q)}, {WM_CHAR, 1, KeyParam(SCAN_Q)}}},
        {"ctrl+backspace adds nothing", Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL), NoChange,
         {{WM_KEYDOWN, VK_BACK, KeyParam(SCAN_BACKSPACE)}}},
        {"alt+enter adds nothing", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), NoChange,
         {{WM_SYSKEYDOWN, VK_RETURN, KeyParam(SCAN_ENTER, false, false, false, true)}}},
        {"text gives one record per unit", Text("a\xC3\xA9"), NoChange, {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}}},
        {"text above U+FFFF gives a surrogate pair", Text("\xF0\x9F\x98\x80"), NoChange,
         {{WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
        {"text while ctrl is held is dropped", Text("c"), [](SdlEventContext& c) { c.modifiers = KMOD_LCTRL; }, {}},
        {"altgr text still types", Text("@"), [](SdlEventContext& c) { c.modifiers = KMOD_LCTRL | KMOD_RALT; },
         {{WM_CHAR, '@', 1}}},
        {"motion", Motion(7, 9), [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_RMASK; c.modifiers = KMOD_LSHIFT; },
         {{WM_SETCURSOR, WPARAM(Game), MAKELPARAM(HTCLIENT, int(WM_MOUSEMOVE))},
          {WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, MAKELPARAM(7, 9)}}},
        {"left button", Button(true, SDL_BUTTON_LEFT, 10, 20), [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_LMASK; },
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)}}},
        {"right button up", Button(false, SDL_BUTTON_RIGHT, 3, 4), [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_RMASK; },
         {{WM_RBUTTONUP, 0, MAKELPARAM(3, 4)}}},
        {"left press seen after its release", Button(true, SDL_BUTTON_LEFT, 3, 4), NoChange,
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)}}},
        {"middle button", Button(true, SDL_BUTTON_MIDDLE, 0, 0), [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_MMASK; },
         {{WM_MBUTTONDOWN, MK_MBUTTON, 0}}},
        {"first extra button", Button(true, SDL_BUTTON_X1, 1, 1), [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_X1MASK; },
         {{WM_XBUTTONDOWN, MAKEWPARAM(int(MK_XBUTTON1), XBUTTON1), MAKELPARAM(1, 1)}}},
        {"second extra button while the first is held", Button(true, SDL_BUTTON_X2, 1, 1),
         [](SdlEventContext& c) { c.mouseButtons = SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK; },
         {{WM_XBUTTONDOWN, MAKEWPARAM(int(MK_XBUTTON1 | MK_XBUTTON2), XBUTTON2), MAKELPARAM(1, 1)}}},
        {"wheel up carries the screen point", Wheel(1, 5, 6), [](SdlEventContext& c) { c.clientOrigin = POINT{100, 200}; },
         {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(105, 206)}}},
        {"wheel down two notches", Wheel(-2, 0, 0), NoChange, {{WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0}}},
        {"flipped wheel is turned back", Wheel(1, 0, 0, true), NoChange, {{WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0}}},
        {"sideways wheel gives nothing", Wheel(0, 0, 0), NoChange, {}},
        {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), NoChange, {{WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0}}},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), NoChange, {{WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0}}},
        {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), NoChange,
         {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0}}},
        {"close button", Window(SDL_WINDOWEVENT_CLOSE), NoChange, {{WM_CLOSE, 0, 0}}},
        {"resize opens the size/move loop", Window(SDL_WINDOWEVENT_RESIZED, 800, 600), NoChange,
         {{WM_ENTERSIZEMOVE, 0, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}}},
        {"move opens the size/move loop", Window(SDL_WINDOWEVENT_MOVED, 30, 40), NoChange,
         {{WM_ENTERSIZEMOVE, 0, 0}, {WM_MOVE, 0, MAKELPARAM(30, 40)}}},
        {"restore from minimised is a resize", Window(SDL_WINDOWEVENT_RESTORED),
         [](SdlEventContext& c) { c.minimised = true; c.clientWidth = 1024; c.clientHeight = 768; },
         {{WM_ENTERSIZEMOVE, 0, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 768)}}},
        {"maximised", Window(SDL_WINDOWEVENT_MAXIMIZED),
         [](SdlEventContext& c) { c.clientWidth = 1920; c.clientHeight = 1080; },
         {{WM_ENTERSIZEMOVE, 0, 0}, {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1920, 1080)}}},
        {"resize while maximised", Window(SDL_WINDOWEVENT_RESIZED, 1920, 1050),
         [](SdlEventContext& c) { c.maximised = true; },
         {{WM_ENTERSIZEMOVE, 0, 0}, {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1920, 1050)}}},
        {"size change by the program itself gives nothing", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), NoChange, {}},
        {"controller added", Plain(SDL_CONTROLLERDEVICEADDED), NoChange, {{WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0}}},
        {"controller removed", Plain(SDL_CONTROLLERDEVICEREMOVED), NoChange, {{WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SdlEventContext context;
        context.window = Game;
        row.adjust(context);
        // A new translator for each row, because an open size/move loop is kept between calls.
        // With a shared one, only the first move or resize row would get WM_ENTERSIZEMOVE.
        SdlEventTranslator translator;
        std::vector<MSG> out;
        translator.Translate(row.event, context, 0, out);
        // Stops the test on a wrong count, as the loop below indexes both lists with the same i.
        ASSERT_EQ(out.size(), row.records.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].hwnd, Game);
            EXPECT_EQ(out[i].message, row.records[i].message) << "record " << i;
            EXPECT_EQ(out[i].wParam, row.records[i].wParam) << "record " << i;
            EXPECT_EQ(out[i].lParam, row.records[i].lParam) << "record " << i;
        }
    }
}

// Quit belongs to the program, so it passes with no window in the context and its record has a
// null handle. A key press or a close request without a window has nobody to go to and is dropped.
TEST(SdlEventTranslator, QuitNeedsNoWindowAndOtherEventsNeedOne)
{
    SdlEventTranslator translator;
    std::vector<MSG> out;
    // Left as constructed, with no window set.
    SdlEventContext none;
    translator.Translate(Plain(SDL_QUIT), none, 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_QUIT);
    EXPECT_EQ(out[0].hwnd, nullptr);
    out.clear();
    translator.Translate(Key(true, SDL_SCANCODE_A, SDLK_a), none, 0, out);
    translator.Translate(Window(SDL_WINDOWEVENT_CLOSE), none, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(SdlEventTranslator, MotionOfAFreeMouseAlsoGivesItsRawPacket)
{
    // The window procedure reads the free pointer of the menus on raw
    // packets when raw input is on (the shipped setting), so a motion
    // outside mouse-look capture must bring one as well.
    SdlEventTranslator translator;
    SdlEventContext context;
    context.window = Game;
    SDL_Event motion = Motion(40, 50);
    // Different from the position 40, 50, so the checks below can tell relative movement from a
    // position.
    motion.motion.xrel = 3;
    motion.motion.yrel = -2;
    std::vector<MSG> out;
    translator.Translate(motion, context, 0, out);
    // The cursor request comes first, as in the motion row of the table, then the move and last
    // the raw packet.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].message, WM_MOUSEMOVE);
    ASSERT_EQ(out[2].message, WM_INPUT);
    RAWINPUT packet;
    // Tells GetRawInputData how much room the packet has; the call returns the number of bytes it
    // copied.
    UINT size = sizeof(packet);
    // The record's lParam is the handle by which the packet is fetched, so it is passed on
    // unchanged.
    ASSERT_EQ(GetRawInputData(out[2].lParam, RID_INPUT, &packet, &size, sizeof(RAWINPUTHEADER)), sizeof(packet));
    EXPECT_EQ(packet.header.dwType, RIM_TYPEMOUSE);
    EXPECT_EQ(packet.mouse.lLastX, 3);
    EXPECT_EQ(packet.mouse.lLastY, -2);
}

// Moves and resizes that follow each other closely share one loop, and a pump closes it once 100
// ms have gone by since the last of them. The times are passed in, so the test needs no waiting.
TEST(SdlEventTranslator, DragGivesOneSizeMoveLoopClosedAfterIdlePump)
{
    SdlEventTranslator translator;
    SdlEventContext context;
    context.window = Game;
    std::vector<MSG> out;
    translator.Translate(Window(SDL_WINDOWEVENT_MOVED, 1, 1), context, 1000, out);
    // A pump at the very time of the event must leave the loop open.
    translator.EndPump(1000, out);
    translator.Translate(Window(SDL_WINDOWEVENT_RESIZED, 700, 500), context, 1050, out);
    translator.EndPump(1090, out);
    // Restarts the idle time. Counted from the resize at 1050 the loop would be over at 1150, and
    // the pump at 1199 would close it.
    translator.Translate(Window(SDL_WINDOWEVENT_MOVED, 2, 2), context, 1100, out);
    // 99 ms after the last move, one short of the limit; the pump at 1200 is the first to reach
    // it.
    translator.EndPump(1199, out);
    EXPECT_TRUE(translator.InSizeMoveLoop());
    translator.EndPump(1200, out);
    EXPECT_FALSE(translator.InSizeMoveLoop());

    std::vector<UINT> messages;
    for (const MSG& m : out)
        messages.push_back(m.message);
    // One start and one end enclose the three changes, with no second WM_ENTERSIZEMOVE for the
    // later two.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVE, WM_SIZE, WM_MOVE, WM_EXITSIZEMOVE}));

    // A later drag opens a new loop.
    out.clear();
    // The closed loop must leave nothing behind, so this move gives a start record and the move
    // itself.
    translator.Translate(Window(SDL_WINDOWEVENT_MOVED, 3, 3), context, 5000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_ENTERSIZEMOVE);
}

// A window can go away in the middle of a drag. ForgetWindow has to drop the open loop, or a later
// pump would queue WM_EXITSIZEMOVE for a handle that is no longer valid.
TEST(SdlEventTranslator, ForgottenWindowLeavesNoOpenLoop)
{
    SdlEventTranslator translator;
    SdlEventContext context;
    context.window = Game;
    std::vector<MSG> out;
    translator.Translate(Window(SDL_WINDOWEVENT_MOVED, 1, 1), context, 0, out);
    translator.ForgetWindow(Game);
    // Removes the start and move records, so anything found afterwards comes from the pump.
    out.clear();
    // Far beyond the 100 ms limit, so a loop that was still open would be closed here and give a
    // record.
    translator.EndPump(1000, out);
    EXPECT_TRUE(out.empty());
}
