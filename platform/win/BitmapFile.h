#pragma once
// The program's pictures as files: the icon and the arrow cursor bitmaps
// that the Windows program kept as resources are ".bmp" files in the data
// folder here (made by tools/cursors). Only the form the tool writes and
// simple editors keep is read: uncompressed, 24 or 32 bits per pixel, rows
// bottom up or top down, at most 256 x 256 pixels. Anything else is refused
// whole with the reason. Any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win
{

struct SBitmapPixels
{
    int width = 0;
    int height = 0;
    // RGBA, one word per pixel as CreateIconFromPixels takes it (red in the
    // low byte), rows top down; 24-bit files read as opaque.
    std::vector<uint32_t> rgba;
};

constexpr int kMaxBitmapSide = 256;

// False, with reason set and pixels left empty, for anything but the form
// above.
bool ReadBitmapFile(const uint8_t* data, size_t size, SBitmapPixels& pixels, std::string& reason);
// The 32-bit top-down file of the pixels (for the tool and tests).
std::vector<uint8_t> WriteBitmapFile(const SBitmapPixels& pixels);

} // namespace win
