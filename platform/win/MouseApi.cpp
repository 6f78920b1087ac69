/*
 * Routes the cursor calls to one installed mouse device and keeps a small store of raw motion
 * packets, which works without a device. StoreRawMouseMotion files a packet and hands out a rising
 * handle; GetRawInputData later trades that handle for the packet. Device pointer and store are
 * shared by the whole process and have no lock, so callers stay on one thread.
 */
#include "platform/win/MouseApi.h"

#include <array>
#include <cstring>

namespace win
{

namespace
{

// Not owned: the installer keeps the device alive until another, or null, takes its place.
MouseDevice* g_mouseDevice = nullptr;

// Recent raw packets by handle; handle h lives in slot h % size while it is
// among the latest packets.
struct RawStore
{
    // A slot's packet counts only while the handle beside it matches. Handles start at 1, so the
    // initial zeros match no request.
    std::array<RAWINPUT, 256> packets{};
    std::array<LPARAM, 256> handles{};
    LPARAM next = 1;
};

RawStore& Store()
{
    static RawStore store;
    return store;
}

} // namespace

MouseDevice* InstallMouseDevice(MouseDevice* device)
{
    MouseDevice* previous = g_mouseDevice;
    g_mouseDevice = device;
    return previous;
}

// The point is cleared before the device is asked, so without a device the caller reads (0, 0)
// along with FALSE.
BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    *point = POINT();
    return g_mouseDevice != nullptr && g_mouseDevice->GetCursorPos(*point) ? TRUE : FALSE;
}

BOOL SetCursorPos(int x, int y)
{
    return g_mouseDevice != nullptr && g_mouseDevice->SetCursorPos(x, y) ? TRUE : FALSE;
}

BOOL ClipCursor(const RECT* rect)
{
    return g_mouseDevice != nullptr && g_mouseDevice->ClipCursor(rect) ? TRUE : FALSE;
}

int ShowCursor(BOOL show)
{
    // Without a device the count still follows the request, so that loops
    // waiting for it to cross zero end.
    if (g_mouseDevice == nullptr)
        return show != FALSE ? 0 : -1;
    g_mouseDevice->SetCursorVisible(show != FALSE);
    return g_mouseDevice->IsCursorVisible() ? 0 : -1;
}

BOOL ReleaseCapture()
{
    return g_mouseDevice != nullptr && g_mouseDevice->ReleaseCapture() ? TRUE : FALSE;
}

void SetRelativeMouseMode(bool relative)
{
    if (g_mouseDevice != nullptr)
        g_mouseDevice->SetRelativeMode(relative);
}

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    return devices != nullptr && count > 0 && size == sizeof(RAWINPUTDEVICE) ? TRUE : FALSE;
}

LPARAM StoreRawMouseMotion(LONG dx, LONG dy, DWORD type)
{
    RawStore& store = Store();
    LPARAM handle = store.next++;
    // Handle 1 uses slot 1 and handle 257 uses slot 1 again, which is what retires handle 1.
    size_t slot = size_t(handle) % store.packets.size();
    RAWINPUT packet;
    packet.header.dwType = type;
    packet.header.dwSize = sizeof(RAWINPUT);
    packet.mouse.lLastX = dx;
    packet.mouse.lLastY = dy;
    store.packets[slot] = packet;
    store.handles[slot] = handle;
    return handle;
}

UINT GetRawInputData(LPARAM rawInput, UINT command, void* data, UINT* size, UINT headerSize)
{
    constexpr UINT Failed = UINT(-1);
    if (command != RID_INPUT || headerSize != sizeof(RAWINPUTHEADER) || size == nullptr || rawInput <= 0)
        return Failed;
    RawStore& store = Store();
    size_t slot = size_t(rawInput) % store.packets.size();
    // A mismatch means the packet was overwritten or never stored; this is checked before the size
    // query too, so an unknown handle fails in both forms.
    if (store.handles[slot] != rawInput)
        return Failed;
    if (data == nullptr)
    {
        *size = sizeof(RAWINPUT);
        return 0;
    }
    if (*size < sizeof(RAWINPUT))
        return Failed;
    std::memcpy(data, &store.packets[slot], sizeof(RAWINPUT));
    return sizeof(RAWINPUT);
}

} // namespace win
