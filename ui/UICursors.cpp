/*
 * Picks cursor slots and turns bitmaps into cursor handles, keeping no state between calls. Two
 * functions map a viewport height or a resize direction to an index. The other three form a chain:
 * a bitmap is split at its key colour, the halves are merged into one pixel array, and that array
 * goes to the window layer.
 */
#include "ui/UICursors.h"

#include "platform/win/WinApi.h"

namespace
{
constexpr uint32_t kRgb = 0x00FFFFFFu;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
} // namespace

int32_t ArrowIndexForHeight(float height)
{
    return height >= 1200.0f ? 3 : height >= 1024.0f ? 2 : height >= 768.0f ? 1 : 0;
}

int32_t CursorIndexForDirection(const Vec2& direction)
{
    const bool horizontal = direction.x != 0.0f;
    const bool vertical = direction.y != 0.0f;
    // Equal signs mean the top-left or bottom-right corner: (-1, -1) multiplies to 1 and gives
    // NWSE, (1, -1) to -1 and gives NESW.
    if (horizontal && vertical)
        return direction.x * direction.y > 0.0f ? UI_CURSOR_SIZE_NWSE : UI_CURSOR_SIZE_NESW;
    if (vertical)
        return UI_CURSOR_SIZE_NS;
    return horizontal ? UI_CURSOR_SIZE_WE : UI_CURSOR_ARROW;
}

void SplitBitmapMask(const win::SBitmapPixels& bitmap, uint32_t key, win::SBitmapPixels& mask,
                     win::SBitmapPixels& colour)
{
    mask = win::SBitmapPixels();
    colour = win::SBitmapPixels();
    // The outputs are already reset, so a bad size or short buffer leaves both empty. The cast
    // widens before multiplying, so large dimensions do not overflow int.
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.rgba.size() < size_t(bitmap.width) * bitmap.height)
        return;
    mask.width = colour.width = bitmap.width;
    mask.height = colour.height = bitmap.height;
    mask.rgba.reserve(bitmap.rgba.size());
    colour.rgba.reserve(bitmap.rgba.size());
    for (uint32_t pixel : bitmap.rgba)
    {
        const bool keyed = (pixel & kRgb) == (key & kRgb);
        mask.rgba.push_back(keyed ? kOpaqueWhite : kOpaqueBlack);
        colour.rgba.push_back(keyed ? kOpaqueBlack : pixel);
    }
}

win::SBitmapPixels CursorPixelsFromBitmap(const win::SBitmapPixels& bitmap, uint32_t key)
{
    // The mask and colour pair as the system combines it: a white mask
    // pixel shows what is behind the cursor.
    win::SBitmapPixels mask;
    win::SBitmapPixels colour;
    SplitBitmapMask(bitmap, key, mask, colour);
    // The mask decides, not the colour: an opaque black source pixel that is not the key stays
    // visible.
    for (size_t i = 0; i < colour.rgba.size(); ++i)
        if (mask.rgba[i] == kOpaqueWhite)
            colour.rgba[i] = 0;
    return colour;
}

win::HCURSOR BuildCursorFromBitmap(const win::SBitmapPixels& bitmap, uint32_t key, int hotX, int hotY)
{
    const win::SBitmapPixels pixels = CursorPixelsFromBitmap(bitmap, key);
    if (pixels.rgba.empty())
        return nullptr;
    return win::CreateCursorFromPixels(pixels.width, pixels.height, hotX, hotY, pixels.rgba.data());
}
