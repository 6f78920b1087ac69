/*
 * Converts between the bytes of a bitmap file and RGBA words, working only in memory. The reader
 * checks the header fields and the extent of the pixel data before it allocates or copies a pixel,
 * and each refusal goes through Refuse. The writer emits one fixed form, which the reader takes
 * back when the sides are within its limits. Multi-byte fields are put together byte by byte, so
 * the host's byte order does not matter.
 */
#include "platform/win/BitmapFile.h"

#include <cstring>

namespace win
{

namespace
{

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would not
    // fit after shifting by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Returns false so that a caller can set the reason, empty the pixels and leave in one statement.
bool Refuse(std::string& reason, const char* why, SBitmapPixels& pixels)
{
    reason = why;
    pixels = SBitmapPixels();
    return false;
}

} // namespace

bool ReadBitmapFile(const uint8_t* data, size_t size, SBitmapPixels& pixels, std::string& reason)
{
    pixels = SBitmapPixels();
    // The size test runs before the signature bytes are read, and its 54 bytes also cover every
    // header field read below.
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return Refuse(reason, "not a bitmap file", pixels);
    const uint32_t offset = U32(data + 10);
    const uint32_t infoSize = U32(data + 14);
    const int32_t width = int32_t(U32(data + 18));
    const int32_t rawHeight = int32_t(U32(data + 22));
    const uint16_t planes = U16(data + 26);
    const uint16_t bits = U16(data + 28);
    const uint32_t compression = U32(data + 30);
    if (infoSize < kInfoHeaderSize || planes != 1)
        return Refuse(reason, "unknown bitmap header", pixels);
    if ((bits != 24 && bits != 32) || compression != 0)
        return Refuse(reason, "only uncompressed 24- and 32-bit bitmaps are read", pixels);
    const bool topDown = rawHeight < 0;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t height = topDown ? -int64_t(rawHeight) : int64_t(rawHeight);
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return Refuse(reason, "picture size out of range (1 to 256 pixels a side)", pixels);
    const size_t bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and get a stride
    // of 12.
    const size_t stride = (size_t(width) * bytesPerPixel + 3) & ~size_t(3);
    // The offset is compared with size before the subtraction, which would otherwise wrap to a
    // huge remainder.
    if (offset < kFileHeaderSize + infoSize || offset > size || size - offset < stride * size_t(height))
        return Refuse(reason, "pixel data missing or cut short", pixels);

    pixels.width = width;
    pixels.height = int(height);
    pixels.rgba.resize(size_t(width) * size_t(height));
    for (int64_t y = 0; y < height; ++y)
    {
        // Output rows run top down, so a bottom-up file is read from its last row: with height 2,
        // y 0 takes file row 1.
        const uint8_t* row = data + offset + stride * size_t(topDown ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = row + size_t(x) * bytesPerPixel;
            const uint32_t alpha = bytesPerPixel == 4 ? p[3] : 0xFFu;
            // Files keep blue, green, red (and alpha) in that order.
            pixels.rgba[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | alpha << 24;
        }
    }
    reason.clear();
    return true;
}

std::vector<uint8_t> WriteBitmapFile(const SBitmapPixels& pixels)
{
    // At 4 bytes a pixel no row needs padding. The header sizes come from width and height but the
    // loop below writes all of rgba, so rgba must hold exactly width * height words.
    const uint32_t pixelBytes = uint32_t(pixels.width) * uint32_t(pixels.height) * 4;
    std::vector<uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(kFileHeaderSize + kInfoHeaderSize) + pixelBytes);
    Put32(out, 0);
    Put32(out, uint32_t(kFileHeaderSize + kInfoHeaderSize));
    Put32(out, uint32_t(kInfoHeaderSize));
    Put32(out, uint32_t(pixels.width));
    Put32(out, uint32_t(-pixels.height)); // top down
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (uint32_t rgba : pixels.rgba)
    {
        // Back to the file's blue, green, red, alpha order: 0xFF332211 is written as 33 22 11 FF.
        out.push_back(uint8_t(rgba >> 16));
        out.push_back(uint8_t(rgba >> 8));
        out.push_back(uint8_t(rgba));
        out.push_back(uint8_t(rgba >> 24));
    }
    return out;
}

} // namespace win
