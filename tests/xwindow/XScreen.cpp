/*
 * Drives an X display as a client and measures what it shows. Open makes the connection that the
 * other CXScreen methods use, so it has to succeed first. Window titles lead to window ids, ids to
 * rectangles in root window coordinates, and those same coordinates serve the pointer and the
 * pixels that Picture copies. The resulting SScreenPicture needs no display: it compares, averages
 * and saves its own RGB bytes.
 */
#include "XScreen.h"

// Before Xlib, whose macros (None) would rename its names.
#include "platform/image/StbCodecs.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <functional>

double SScreenPicture::DifferenceIn(const SScreenPicture& other, const SScreenRect& rect) const
{
    // Pictures of different sizes have no matching pixels, so they count as entirely different.
    if (other.width != width || other.height != height)
        return 255.0;
    double sum = 0.0;
    long count = 0;
    // The rectangle is clipped to the picture: x = -5 with width 10 covers columns 0 to 4.
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, height); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, width); ++x)
            for (int c = 0; c < 3; ++c, ++count)
            {
                // Three bytes a pixel without row padding: in a picture 100 wide, red at x = 2, y
                // = 1 is byte (100 + 2) * 3 = 306.
                const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c);
                sum += std::abs(int(rgb[at]) - int(other.rgb[at]));
            }
    // A rectangle with no pixel inside the picture gives 0, the same result as equal pixels.
    return count > 0 ? sum / double(count) : 0.0;
}

double SScreenPicture::BrightnessIn(const SScreenRect& rect) const
{
    double sum = 0.0;
    long count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, height); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, width); ++x, ++count)
        {
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
            // The three channels weigh the same, so pure green (0, 255, 0) counts as 85.
            sum += (int(rgb[at]) + int(rgb[at + 1]) + int(rgb[at + 2])) / 3.0;
        }
    return count > 0 ? sum / double(count) : 0.0;
}

bool SScreenPicture::SavePng(const std::string& path) const
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
    {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        // The encoder is handed four bytes a pixel, so each one gets an opaque alpha.
        rgba[i * 4 + 3] = 255;
    }
    const std::vector<uint8_t> file = image::EncodePng(uint32_t(width), uint32_t(height), rgba.data(), uint32_t(width) * 4);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may only reach the disk there. An empty encoding would pass
    // the size check as 0 == 0, hence the last test.
    return std::fclose(out) == 0 && written && !file.empty();
}

CXScreen::~CXScreen()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

bool CXScreen::Open(const std::string& display)
{
    m_display = XOpenDisplay(display.c_str());
    if (m_display == nullptr)
    {
        m_error = "the X display " + display + " takes no connection";
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
    {
        m_error = "the X display " + display + " has no XTest extension";
        // The connection stays open here and is closed by the destructor.
        return false;
    }
    return true;
}

int CXScreen::Width() const
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int CXScreen::Height() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

// Searches depth first and stops at the first match. A window is tested before its children, and
// the children come in the server's stacking order, bottom first.
XWindowId CXScreen::FindWindow(const std::string& title)
{
    // The manager puts each program's window inside a frame of its own, so
    // the search goes down the whole tree.
    std::function<Window(Window)> search = [&](Window parent) -> Window {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name != nullptr)
            {
                XWindowAttributes attributes;
                // Viewable means that the window and all its ancestors are mapped, so a hidden
                // window with the same title is passed over.
                if (title == name && XGetWindowAttributes(m_display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
            if (found == 0)
                found = search(children[i]);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    };
    return search(DefaultRootWindow(m_display));
}

SScreenRect CXScreen::ClientRect(XWindowId window)
{
    SScreenRect rect;
    XWindowAttributes attributes;
    Window child = 0;
    // The position in attributes is relative to the parent, which may be the manager's frame, so
    // the window's own corner (0, 0) is translated to the root window instead.
    if (XGetWindowAttributes(m_display, window, &attributes) &&
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &rect.x, &rect.y, &child))
    {
        rect.width = attributes.width;
        rect.height = attributes.height;
    }
    return rect;
}

std::vector<long> CXScreen::CardinalProperty(XWindowId window, const char* name)
{
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 64, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32)
    {
        // Xlib returns 32-bit items as an array of long, even where long has 64 bits, so reading
        // them as int32_t would go wrong there.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

SScreenRect CXScreen::FrameRect(XWindowId window)
{
    SScreenRect rect = ClientRect(window);
    // left, right, top, bottom
    const std::vector<long> extents = CardinalProperty(window, "_NET_FRAME_EXTENTS");
    // A client area of 800 x 600 at (100, 100) with extents 1, 1, 20, 5 gives 802 x 625 at (99,
    // 80). Without the property the client area is returned unchanged.
    if (extents.size() == 4)
    {
        rect.x -= int(extents[0]);
        rect.y -= int(extents[2]);
        rect.width += int(extents[0] + extents[1]);
        rect.height += int(extents[2] + extents[3]);
    }
    return rect;
}

SScreenRect CXScreen::WorkArea()
{
    const std::vector<long> area = CardinalProperty(DefaultRootWindow(m_display), "_NET_WORKAREA");
    // The property holds four numbers for each desktop; the first desktop's are used.
    if (area.size() >= 4)
        return SScreenRect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    return SScreenRect{0, 0, Width(), Height()};
}

void CXScreen::MovePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    // Xlib queues requests, so without the flush the event could stay in this process. The flush
    // does not wait for the server or the program under test to handle it.
    XFlush(m_display);
}

void CXScreen::Button(int button, bool down)
{
    XTestFakeButtonEvent(m_display, unsigned(button), down ? True : False, CurrentTime);
    XFlush(m_display);
}

void CXScreen::Click(int x, int y)
{
    // A button event happens wherever the pointer is, so the move must come first.
    MovePointer(x, y);
    Button(1, true);
    Button(1, false);
}

void CXScreen::Key(const std::string& keysym, bool down)
{
    // Only the key itself is pressed: "A" finds the same key as "a", and the caller has to hold
    // Shift.
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym.c_str()));
    // A name that is unknown or on no key of the layout sends nothing and reports nothing.
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    XFlush(m_display);
}

void CXScreen::Tap(const std::string& keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

SScreenPicture CXScreen::Picture()
{
    SScreenPicture picture;
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(Width()), unsigned(Height()), AllPlanes, ZPixmap);
    // A failed read gives a picture of size 0 x 0 without pixels.
    if (image == nullptr)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &picture.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
            // The mask picks the channel's bits and its trailing zeros give the shift: with mask
            // 0xff0000 the shift is 16, and pixel 0x123456 gives 0x12.
            out[0] = uint8_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = uint8_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = uint8_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    return picture;
}
