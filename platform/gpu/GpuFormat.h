#pragma once

// The texel and vertex formats the device layer knows: exactly the ones the
// engine's texture-format codes, its render targets, its input layouts and
// its 16-bit index buffers name. The numbering is ours; back-ends translate.
//
// Typeless formats are storage only: a texture may be created with one and
// viewed through any format of the same family (same element size), which is
// how a depth texture is both written as depth and sampled as colour.

#include <cstdint>

namespace gpu
{

// X(name, bytes per element (per 4x4 block when block-compressed), flags)
#define GPU_FORMATS(X)                                           \
    X(UNKNOWN, 0, 0)                                             \
    X(BC1_UNORM, 8, FORMAT_BLOCK)                                \
    X(BC2_UNORM, 16, FORMAT_BLOCK)                               \
    X(BC3_UNORM, 16, FORMAT_BLOCK)                               \
    X(R8_UNORM, 1, 0)                                            \
    X(A8_UNORM, 1, 0)                                            \
    X(R16_TYPELESS, 2, FORMAT_TYPELESS)                          \
    X(D16_UNORM, 2, FORMAT_DEPTH)                                \
    X(R16_UNORM, 2, 0)                                           \
    X(R16_UINT, 2, 0)                                            \
    X(R16_FLOAT, 2, 0)                                           \
    X(R32_FLOAT, 4, 0)                                           \
    X(R16G16_SNORM, 4, 0)                                        \
    X(R16G16_UNORM, 4, 0)                                        \
    X(R16G16_FLOAT, 4, 0)                                        \
    X(R8G8B8A8_UINT, 4, 0)                                       \
    X(R8G8B8A8_UNORM, 4, 0)                                      \
    X(R8G8B8A8_SNORM, 4, 0)                                      \
    X(B8G8R8A8_UNORM, 4, 0)                                      \
    X(B8G8R8X8_UNORM, 4, 0)                                      \
    X(R10G10B10A2_UNORM, 4, 0)                                   \
    X(R32_TYPELESS, 4, FORMAT_TYPELESS)                          \
    X(D32_FLOAT, 4, FORMAT_DEPTH)                                \
    X(R24G8_TYPELESS, 4, FORMAT_TYPELESS)                        \
    X(D24_UNORM_S8_UINT, 4, FORMAT_DEPTH | FORMAT_STENCIL)       \
    X(R24_UNORM_X8_TYPELESS, 4, 0)                               \
    X(X24_TYPELESS_G8_UINT, 4, 0)                                \
    X(R32G8X24_TYPELESS, 8, FORMAT_TYPELESS)                     \
    X(D32_FLOAT_S8X24_UINT, 8, FORMAT_DEPTH | FORMAT_STENCIL)    \
    X(R32_FLOAT_X8X24_TYPELESS, 8, 0)                            \
    X(R32G32_FLOAT, 8, 0)                                        \
    X(R16G16B16A16_FLOAT, 8, 0)                                  \
    X(R32G32B32_FLOAT, 12, 0)                                    \
    X(R32G32B32A32_FLOAT, 16, 0)

enum FormatFlags : uint32_t
{
    FORMAT_BLOCK = 1,      // 4x4 blocks
    FORMAT_TYPELESS = 2,   // storage only, needs a typed view
    FORMAT_DEPTH = 4,      // a depth-stencil view format
    FORMAT_STENCIL = 8,    // with a stencil part
};

enum class Format : uint8_t
{
#define GPU_FORMAT_ENUM(name, bytes, flags) name,
    GPU_FORMATS(GPU_FORMAT_ENUM)
#undef GPU_FORMAT_ENUM
    Count
};

struct SFormatInfo
{
    const char* name;
    uint32_t elementBytes;
    uint32_t flags;
};

// The table row of a format; formats at or past Count give UNKNOWN's row.
const SFormatInfo& GetFormatInfo(Format format);
inline bool IsKnownFormat(Format format) { return format > Format::UNKNOWN && format < Format::Count; }
inline bool IsBlockFormat(Format format) { return (GetFormatInfo(format).flags & FORMAT_BLOCK) != 0; }
inline bool IsTypeless(Format format) { return (GetFormatInfo(format).flags & FORMAT_TYPELESS) != 0; }
inline bool IsDepthFormat(Format format) { return (GetFormatInfo(format).flags & FORMAT_DEPTH) != 0; }
inline bool HasStencilPart(Format format) { return (GetFormatInfo(format).flags & FORMAT_STENCIL) != 0; }

// Whether a view of format view may look at storage of format storage: the
// same format, or both of one element size and neither block-compressed
// unless both are the same format.
bool AreViewCompatible(Format storage, Format view);

// The largest width or height of a texture the device accepts.
constexpr uint32_t kMaxTextureSize = 16384;

// Levels of a full mip chain down to 1 x 1, and the size of a level.
uint32_t FullMipCount(uint32_t width, uint32_t height);
inline uint32_t MipSize(uint32_t size, uint32_t mip) { return mip >= 32 || (size >> mip) == 0 ? 1u : size >> mip; }

// Bytes of one row of a level of the given width, and its number of rows (a
// block row for block-compressed formats). Tight packing, no padding.
uint32_t RowBytes(Format format, uint32_t width);
uint32_t RowCount(Format format, uint32_t height);

// Writes a colour in format's encoding into texel (elementBytes bytes);
// false, writing nothing, for block-compressed, typeless and depth formats.
// Channels missing from the format are dropped; normalised channels are
// clamped and rounded to nearest.
bool EncodeColour(Format format, const float rgba[4], uint8_t* texel);

// Writes depth and/or stencil (flags: CLEAR_DEPTH, CLEAR_STENCIL of
// GpuTypes.h) into one texel of a depth format, keeping the other part;
// false for a format without that layout.
bool EncodeDepthStencil(Format format, uint32_t flags, float depth, uint8_t stencil, uint8_t* texel);

} // namespace gpu
