#pragma once

// The engine's texture-format codes (u8, stored in texture records, render
// targets and input-layout tables) and what each means to the device layer:
// the storage format, the depth-view format and the shader-view format, and
// the bytes of one texel (0 for block-compressed and unknown codes).
// Depth codes (6, 18, 19, 20) are typeless storage seen as depth through the
// depth view and as colour through the shader view; 19 and 20 carry stencil.

#include "platform/gpu/GpuFormat.h"

#include <cstdint>

namespace ETextureFormat
{

// X(code name, storage, depth view, shader view, bytes per texel)
#define TEXTURE_FORMATS(X)                                                                          \
    X(UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, 0)                                                        \
    X(BC1_UNORM, BC1_UNORM, BC1_UNORM, BC1_UNORM, 0)                                                \
    X(BC2_UNORM, BC2_UNORM, BC2_UNORM, BC2_UNORM, 0)                                                \
    X(BC3_UNORM, BC3_UNORM, BC3_UNORM, BC3_UNORM, 0)                                                \
    X(R8_UNORM, R8_UNORM, R8_UNORM, R8_UNORM, 1)                                                    \
    X(A8_UNORM, A8_UNORM, A8_UNORM, A8_UNORM, 1)                                                    \
    X(R16_TYPELESS, R16_TYPELESS, D16_UNORM, R16_UNORM, 2)                                          \
    X(R16_FLOAT, R16_FLOAT, R16_FLOAT, R16_FLOAT, 2)                                                \
    X(R32_FLOAT, R32_FLOAT, R32_FLOAT, R32_FLOAT, 4)                                                \
    X(R16G16_SNORM, R16G16_SNORM, R16G16_SNORM, R16G16_SNORM, 4)                                    \
    X(R16G16_UNORM, R16G16_UNORM, R16G16_UNORM, R16G16_UNORM, 4)                                    \
    X(R16G16_FLOAT, R16G16_FLOAT, R16G16_FLOAT, R16G16_FLOAT, 4)                                    \
    X(R8G8B8A8_UINT, R8G8B8A8_UINT, R8G8B8A8_UINT, R8G8B8A8_UINT, 4)                                \
    X(R8G8B8A8_UNORM, R8G8B8A8_UNORM, R8G8B8A8_UNORM, R8G8B8A8_UNORM, 4)                            \
    X(R8G8B8A8_SNORM, R8G8B8A8_SNORM, R8G8B8A8_SNORM, R8G8B8A8_SNORM, 4)                            \
    X(B8G8R8A8_UNORM, B8G8R8A8_UNORM, B8G8R8A8_UNORM, B8G8R8A8_UNORM, 4)                            \
    X(B8G8R8X8_UNORM, B8G8R8X8_UNORM, B8G8R8X8_UNORM, B8G8R8X8_UNORM, 4)                            \
    X(R10G10B10A2_UNORM, R10G10B10A2_UNORM, R10G10B10A2_UNORM, R10G10B10A2_UNORM, 4)                \
    X(R32_TYPELESS, R32_TYPELESS, D32_FLOAT, R32_FLOAT, 4)                                          \
    X(R24G8_TYPELESS, R24G8_TYPELESS, D24_UNORM_S8_UINT, R24_UNORM_X8_TYPELESS, 4)                  \
    X(R32G8X24_TYPELESS, R32G8X24_TYPELESS, D32_FLOAT_S8X24_UINT, R32_FLOAT_X8X24_TYPELESS, 8)      \
    X(R32G32_FLOAT, R32G32_FLOAT, R32G32_FLOAT, R32G32_FLOAT, 8)                                    \
    X(R16G16B16A16_FLOAT, R16G16B16A16_FLOAT, R16G16B16A16_FLOAT, R16G16B16A16_FLOAT, 8)            \
    X(R32G32B32_FLOAT, R32G32B32_FLOAT, R32G32B32_FLOAT, R32G32B32_FLOAT, 12)                       \
    X(R32G32B32A32_FLOAT, R32G32B32A32_FLOAT, R32G32B32A32_FLOAT, R32G32B32A32_FLOAT, 16)

enum Code : uint8_t
{
#define TEXTURE_FORMAT_CODE(name, storage, depth, shader, bytes) name,
    TEXTURE_FORMATS(TEXTURE_FORMAT_CODE)
#undef TEXTURE_FORMAT_CODE
    COUNT
};
static_assert(COUNT == 25 && R24G8_TYPELESS == 19 && R32G32B32A32_FLOAT == 24);

struct SDXGIFormats
{
    gpu::Format resource = gpu::Format::UNKNOWN;
    gpu::Format depthView = gpu::Format::UNKNOWN;
    gpu::Format shaderView = gpu::Format::UNKNOWN;
};

// Codes above 24 are outside the table: UNKNOWN formats, 0 bytes, neither
// depth nor stencil.
SDXGIFormats GetDXGIFormats(uint32_t code);
uint32_t GetBytesPerTexel(uint32_t code);
// The code whose storage format this is; UNKNOWN (0) when none.
uint8_t FromStorageFormat(gpu::Format format);
bool IsDepth(uint32_t code);
bool HasStencil(uint32_t code);

// The bytes per texel of a code, for compile-time tables (0 outside).
constexpr uint32_t kBytesPerTexel[] = {
#define TEXTURE_FORMAT_BYTES(name, storage, depth, shader, bytes) bytes,
    TEXTURE_FORMATS(TEXTURE_FORMAT_BYTES)
#undef TEXTURE_FORMAT_BYTES
};
static_assert(sizeof(kBytesPerTexel) / sizeof(kBytesPerTexel[0]) == COUNT);

} // namespace ETextureFormat
