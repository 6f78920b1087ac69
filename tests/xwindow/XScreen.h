#pragma once
// One test's hands and eyes on an X display: the pointer and the keys moved
// through the XTest extension (events the server itself makes, as from a
// real mouse and keyboard), top-level windows found by their title, and
// pictures of the screen read back from the server.

#include <cstdint>
#include <string>
#include <vector>

struct SScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// RGB pixels, rows top down.
struct SScreenPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The mean absolute difference per channel over the rectangle (in this
    // picture's coordinates) between two pictures of one size: 0 for the
    // same pixels, up to 255.
    double DifferenceIn(const SScreenPicture& other, const SScreenRect& rect) const;
    // The mean brightness (0 to 255) over the rectangle.
    double BrightnessIn(const SScreenRect& rect) const;
    bool SavePng(const std::string& path) const;
};

// An X window id (Xlib's Window), kept apart from Xlib's macros.
using XWindowId = unsigned long;
struct _XDisplay;

class CXScreen
{
public:
    ~CXScreen();

    // False, with Error() saying why, when the display takes no connection
    // or lacks the XTest extension.
    bool Open(const std::string& display);
    const std::string& Error() const { return m_error; }

    int Width() const;
    int Height() const;

    // The viewable top-level window titled exactly so; 0 when none.
    XWindowId FindWindow(const std::string& title);
    // The window's inside (without the manager's frame) on the screen.
    SScreenRect ClientRect(XWindowId window);
    // The window with the manager's frame round it (its frame extents).
    SScreenRect FrameRect(XWindowId window);
    // The desktop's work area (the screen when the manager names none).
    SScreenRect WorkArea();

    void MovePointer(int x, int y);
    void Button(int button, bool down);
    void Click(int x, int y);
    // keysym: an X key symbol name ("Tab", "Return", "Escape", "a").
    void Key(const std::string& keysym, bool down);
    void Tap(const std::string& keysym);

    SScreenPicture Picture();

private:
    std::vector<long> CardinalProperty(XWindowId window, const char* name);

    _XDisplay* m_display = nullptr;
    std::string m_error;
};
