#pragma once

// How DDS files name the formats the engine uses: the DX10 header's format
// number of every format the engine's texture-format codes store, and the
// legacy pixel-format description of the few that have one.

#include "platform/gpu/GpuFormat.h"

#include <cstdint>

namespace image
{

// X(gpu format, DX10 format number)
#define DDS_DX10_FORMATS(X)   \
    X(BC1_UNORM, 71)          \
    X(BC2_UNORM, 74)          \
    X(BC3_UNORM, 77)          \
    X(R8_UNORM, 61)           \
    X(A8_UNORM, 65)           \
    X(R16_TYPELESS, 53)       \
    X(R16_FLOAT, 54)          \
    X(R32_FLOAT, 41)          \
    X(R16G16_SNORM, 37)       \
    X(R16G16_UNORM, 35)       \
    X(R16G16_FLOAT, 34)       \
    X(R8G8B8A8_UINT, 30)      \
    X(R8G8B8A8_UNORM, 28)     \
    X(R8G8B8A8_SNORM, 31)     \
    X(B8G8R8A8_UNORM, 87)     \
    X(B8G8R8X8_UNORM, 88)     \
    X(R10G10B10A2_UNORM, 24)  \
    X(R32_TYPELESS, 39)       \
    X(R24G8_TYPELESS, 44)     \
    X(R32G8X24_TYPELESS, 19)  \
    X(R32G32_FLOAT, 16)       \
    X(R16G16B16A16_FLOAT, 10) \
    X(R32G32B32_FLOAT, 6)     \
    X(R32G32B32A32_FLOAT, 2)

// The DX10 number of a format; 0 when DDS files here do not carry it.
uint32_t GetDx10Number(gpu::Format format);
// The format of a DX10 number; UNKNOWN for numbers outside the list.
gpu::Format FromDx10Number(uint32_t number);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The legacy pixel format of a DDS header: a FourCC, or 32-bit masks.
struct SLegacyPixelFormat
{
    gpu::Format format;
    uint32_t fourCC;   // 0: described by the masks
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
};

// X(gpu format, FourCC, red, green, blue, alpha mask)
#define DDS_LEGACY_FORMATS(X)                                                            \
    X(BC1_UNORM, MakeFourCC('D', 'X', 'T', '1'), 0, 0, 0, 0)                             \
    X(BC2_UNORM, MakeFourCC('D', 'X', 'T', '3'), 0, 0, 0, 0)                             \
    X(BC3_UNORM, MakeFourCC('D', 'X', 'T', '5'), 0, 0, 0, 0)                             \
    X(R8G8B8A8_UNORM, 0, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u)             \
    X(B8G8R8A8_UNORM, 0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u)             \
    X(B8G8R8X8_UNORM, 0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00000000u)

// The legacy description of a format; null when it has none (the writer
// then uses the DX10 header).
const SLegacyPixelFormat* FindLegacyFormat(gpu::Format format);
// The format a legacy header describes: by FourCC when fourCC is not 0,
// else by the four masks of a 32-bit RGB format (alpha mask 0 when the
// header has no alpha); UNKNOWN when none matches.
gpu::Format FromLegacy(uint32_t fourCC, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                       uint32_t alphaMask);

} // namespace image
