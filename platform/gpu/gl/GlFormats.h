#pragma once

// How each device-layer format lives in OpenGL: the internal format of its
// immutable storage, the client format and type of uploads and read-backs,
// the swizzle or depth-stencil mode its views need, and how a vertex
// attribute of that format is fetched. One table, indexed by gpu::Format.
//
// Rows follow the device layer's byte layouts: a read-back in the client
// format and type gives the bytes the null back-end keeps (D24S8 is the one
// packed layout that differs; see GL_FORMAT_SWAP_D24S8).

#include "platform/gpu/GpuFormat.h"
#include "platform/gpu/GpuTypes.h"

#include <cstddef>
#include <cstdint>

namespace gpu
{

enum GlFormatFlags : uint32_t
{
    GL_FORMAT_COMPRESSED = 0x01,     // S3TC blocks, uploaded compressed
    GL_FORMAT_ALPHA_FROM_RED = 0x02, // A8 stored as R8: views show (0, 0, 0, r)
    GL_FORMAT_ALPHA_ONE = 0x04,      // X8 formats: views show alpha 1
    GL_FORMAT_INTEGER = 0x08,        // integer texels or attributes
    GL_FORMAT_DEPTH_VIEW = 0x10,     // a view of a depth-stencil texture that samples depth
    GL_FORMAT_STENCIL_VIEW = 0x20,   // a view in stencil-index mode
    GL_FORMAT_SWAP_D24S8 = 0x40,     // the device keeps depth low, stencil high; GL the reverse
    GL_FORMAT_COLOUR_TYPELESS = 0x80 // typeless storage that has a colour twin (colourTwin)
};

struct SGlFormat
{
    Format format;
    uint32_t internalFormat;   // 0: not a texture format
    uint32_t clientFormat;     // uploads and read-backs
    uint32_t clientType;
    uint32_t flags;
    // Typeless storage bound as a render target is stored in this colour
    // format instead of the depth one (its views are the colour formats).
    uint32_t colourTwin;
    // Vertex attribute: component count (or GL_BGRA), type, normalised;
    // attribSize 0 means not a vertex format.
    uint32_t attribSize;
    uint32_t attribType;
    bool attribNormalised;
};

// The row of a format; UNKNOWN's row (all zero) for formats at or past Count.
const SGlFormat& GetGlFormat(Format format);

// The internal format a texture of this storage format and binding gets.
uint32_t GetGlStorageFormat(Format format, uint32_t bindFlags);

// The GL comparison function of a device-layer comparison (depth, stencil
// and comparison samplers).
uint32_t GetGlComparison(Comparison comparison);

// Turns rows of D24S8 texels between the device's layout (depth in bits
// 0-23, stencil in 24-31) and GL's (depth in 8-31, stencil in 0-7).
void SwapD24S8ToGl(uint32_t* texels, size_t count);
void SwapD24S8FromGl(uint32_t* texels, size_t count);

} // namespace gpu
