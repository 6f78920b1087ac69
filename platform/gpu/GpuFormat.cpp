/*
 * Looks up the size and flags of texel formats, derives mip and row layout, and packs float
 * colours or depth and stencil values into one texel. Layout and view questions read one constant
 * table indexed by the format's value. The two encoders switch on the format instead, converting
 * channels with the small helpers and writing the bytes to a buffer the caller must size for the
 * format. No state is kept, so calls need no order.
 */
#include "platform/gpu/GpuFormat.h"

#include "core/HalfFloat.h"
#include "platform/gpu/GpuTypes.h"

#include <cmath>
#include <cstring>

namespace gpu
{

namespace
{

// Built from the same list as the Format enum, so a format's value is its row index and UNKNOWN is
// row 0.
const SFormatInfo kFormats[] = {
#define GPU_FORMAT_ROW(name, bytes, flags) {#name, bytes, flags},
    GPU_FORMATS(GPU_FORMAT_ROW)
#undef GPU_FORMAT_ROW
};
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == size_t(Format::Count));

float Clamp(float value, float low, float high)
{
    // NaN clears to the low end.
    if (!(value > low))
        return low;
    return value < high ? value : high;
}

// Scales 0..1 onto the full integer range and rounds to nearest: 0.5 at 8 bits gives 127.5, which
// lround takes to 128.
uint32_t Unorm(float value, uint32_t bits)
{
    const float scale = float((1u << bits) - 1);
    return uint32_t(std::lround(Clamp(value, 0.0f, 1.0f) * scale));
}

// The range is symmetric: at 8 bits the scale is 127, so -1 gives -127, never -128. The mask keeps
// the field's two's complement bits, here 0x81.
uint32_t Snorm(float value, uint32_t bits)
{
    const float scale = float((1u << (bits - 1)) - 1);
    const int32_t v = int32_t(std::lround(Clamp(value, -1.0f, 1.0f) * scale));
    return uint32_t(v) & ((1u << bits) - 1);
}

// Truncates instead of rounding, so 3.9 stores 3; negatives and NaN store 0, and values above the
// range store its maximum.
uint32_t UnsignedInt(float value, uint32_t bits)
{
    const float high = float((1u << bits) - 1);
    return uint32_t(Clamp(value, 0.0f, high));
}

void Put8(uint8_t* texel, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    texel[0] = uint8_t(a);
    texel[1] = uint8_t(b);
    texel[2] = uint8_t(c);
    texel[3] = uint8_t(d);
}

void Put16(uint8_t* texel, uint32_t index, uint32_t value)
{
    const uint16_t v = uint16_t(value);
    std::memcpy(texel + index * 2, &v, 2);
}

void PutFloat(uint8_t* texel, uint32_t index, float value)
{
    std::memcpy(texel + index * 4, &value, 4);
}

} // namespace

const SFormatInfo& GetFormatInfo(Format format)
{
    return format < Format::Count ? kFormats[size_t(format)] : kFormats[0];
}

bool AreViewCompatible(Format storage, Format view)
{
    if (storage == view)
        return IsKnownFormat(storage);
    if (!IsKnownFormat(storage) || !IsKnownFormat(view) || IsBlockFormat(storage) || IsBlockFormat(view))
        return false;
    // Size alone decides here, so R16_TYPELESS matches both D16_UNORM and R16_UNORM, while BC2
    // against BC3 was refused above although both use 16 bytes.
    return GetFormatInfo(storage).elementBytes == GetFormatInfo(view).elementBytes;
}

uint32_t FullMipCount(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    // Halves the larger side until it reaches 1: 1024 x 256 gives 11 levels. A zero size still
    // gives 1.
    for (uint32_t size = width > height ? width : height; size > 1; size >>= 1)
        ++levels;
    return levels;
}

uint32_t RowBytes(Format format, uint32_t width)
{
    const SFormatInfo& info = GetFormatInfo(format);
    // A partial block counts as a whole one: width 5 in BC1 is 2 blocks, so 16 bytes.
    if (info.flags & FORMAT_BLOCK)
        return ((width + 3) / 4) * info.elementBytes;
    return width * info.elementBytes;
}

uint32_t RowCount(Format format, uint32_t height)
{
    return IsBlockFormat(format) ? (height + 3) / 4 : height;
}

bool EncodeColour(Format format, const float rgba[4], uint8_t* texel)
{
    const float r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    switch (format)
    {
    case Format::R8_UNORM:
        texel[0] = uint8_t(Unorm(r, 8));
        return true;
    case Format::A8_UNORM:
        texel[0] = uint8_t(Unorm(a, 8));
        return true;
    case Format::R16_UNORM:
        Put16(texel, 0, Unorm(r, 16));
        return true;
    case Format::R16_UINT:
        Put16(texel, 0, UnsignedInt(r, 16));
        return true;
    case Format::R16_FLOAT:
        Put16(texel, 0, FloatToHalf(r));
        return true;
    case Format::R32_FLOAT:
        PutFloat(texel, 0, r);
        return true;
    case Format::R16G16_SNORM:
        Put16(texel, 0, Snorm(r, 16));
        Put16(texel, 1, Snorm(g, 16));
        return true;
    case Format::R16G16_UNORM:
        Put16(texel, 0, Unorm(r, 16));
        Put16(texel, 1, Unorm(g, 16));
        return true;
    case Format::R16G16_FLOAT:
        Put16(texel, 0, FloatToHalf(r));
        Put16(texel, 1, FloatToHalf(g));
        return true;
    case Format::R8G8B8A8_UINT:
        Put8(texel, UnsignedInt(r, 8), UnsignedInt(g, 8), UnsignedInt(b, 8), UnsignedInt(a, 8));
        return true;
    case Format::R8G8B8A8_UNORM:
        Put8(texel, Unorm(r, 8), Unorm(g, 8), Unorm(b, 8), Unorm(a, 8));
        return true;
    case Format::R8G8B8A8_SNORM:
        Put8(texel, Snorm(r, 8), Snorm(g, 8), Snorm(b, 8), Snorm(a, 8));
        return true;
    case Format::B8G8R8A8_UNORM:
        Put8(texel, Unorm(b, 8), Unorm(g, 8), Unorm(r, 8), Unorm(a, 8));
        return true;
    case Format::B8G8R8X8_UNORM:
        // The fourth byte is written as 0 whatever alpha holds.
        Put8(texel, Unorm(b, 8), Unorm(g, 8), Unorm(r, 8), 0);
        return true;
    case Format::R10G10B10A2_UNORM:
    {
        // Red sits in the low ten bits and alpha in the top two, which hold four levels: alpha 0.5
        // scales to 1.5 and stores 2.
        const uint32_t packed = Unorm(r, 10) | (Unorm(g, 10) << 10) | (Unorm(b, 10) << 20) | (Unorm(a, 2) << 30);
        std::memcpy(texel, &packed, 4);
        return true;
    }
    case Format::R24_UNORM_X8_TYPELESS:
    {
        // Three bytes are written, so the fourth, which X24_TYPELESS_G8_UINT fills from green,
        // keeps its contents.
        const uint32_t packed = Unorm(r, 24);
        texel[0] = uint8_t(packed);
        texel[1] = uint8_t(packed >> 8);
        texel[2] = uint8_t(packed >> 16);
        return true;
    }
    case Format::X24_TYPELESS_G8_UINT:
        texel[3] = uint8_t(UnsignedInt(g, 8));
        return true;
    case Format::R32_FLOAT_X8X24_TYPELESS:
        PutFloat(texel, 0, r);
        return true;
    case Format::R32G32_FLOAT:
        PutFloat(texel, 0, r);
        PutFloat(texel, 1, g);
        return true;
    case Format::R16G16B16A16_FLOAT:
        Put16(texel, 0, FloatToHalf(r));
        Put16(texel, 1, FloatToHalf(g));
        Put16(texel, 2, FloatToHalf(b));
        Put16(texel, 3, FloatToHalf(a));
        return true;
    case Format::R32G32B32_FLOAT:
        PutFloat(texel, 0, r);
        PutFloat(texel, 1, g);
        PutFloat(texel, 2, b);
        return true;
    case Format::R32G32B32A32_FLOAT:
        PutFloat(texel, 0, r);
        PutFloat(texel, 1, g);
        PutFloat(texel, 2, b);
        PutFloat(texel, 3, a);
        return true;
    default:
        return false;
    }
}

// True means the layout is known, not that bytes changed: flags may select neither part, or a
// stencil that the format lacks.
bool EncodeDepthStencil(Format format, uint32_t flags, float depth, uint8_t stencil, uint8_t* texel)
{
    const bool writeDepth = (flags & CLEAR_DEPTH) != 0;
    const bool writeStencil = (flags & CLEAR_STENCIL) != 0;
    switch (format)
    {
    case Format::D16_UNORM:
        if (writeDepth)
            Put16(texel, 0, Unorm(depth, 16));
        return true;
    case Format::D32_FLOAT:
        if (writeDepth)
            PutFloat(texel, 0, Clamp(depth, 0.0f, 1.0f));
        return true;
    case Format::D24_UNORM_S8_UINT:
        // Depth in the low 24 bits, stencil in the top byte.
        if (writeDepth)
        {
            // Stored byte by byte because a 4-byte copy would overwrite the stencil in texel[3].
            const uint32_t packed = Unorm(depth, 24);
            texel[0] = uint8_t(packed);
            texel[1] = uint8_t(packed >> 8);
            texel[2] = uint8_t(packed >> 16);
        }
        if (writeStencil)
            texel[3] = stencil;
        return true;
    case Format::D32_FLOAT_S8X24_UINT:
        if (writeDepth)
            PutFloat(texel, 0, Clamp(depth, 0.0f, 1.0f));
        // Stencil follows the 4-byte float; the three bytes after it are left alone.
        if (writeStencil)
            texel[4] = stencil;
        return true;
    default:
        return false;
    }
}

} // namespace gpu
