/*
 * Translates the renderer's formats and comparisons into GL's constants, and reorders packed
 * depth-stencil texels between the two layouts. One constant table holds a row per format, indexed
 * by the enum's value; GetGlFormat reads it, and GetGlStorageFormat goes through GetGlFormat
 * before choosing between a row's two internal formats. Rows flagged GL_FORMAT_SWAP_D24S8 mark the
 * formats whose texels the two swap functions convert, one for each direction. Nothing here
 * changes after compilation, so the functions depend on their arguments alone.
 */
#include "platform/gpu/gl/GlFormats.h"

#include "platform/gpu/GpuTypes.h"

#include <GL/glcorearb.h>

#include <array>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// The S3TC formats come from an extension, so a core header may lack them. The test looks at the
// first name only and defines all three together.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace gpu
{

namespace
{
constexpr uint32_t kCompressed = GL_FORMAT_COMPRESSED;
constexpr uint32_t kInteger = GL_FORMAT_INTEGER;

// Format, internal, client format, client type, flags, colour twin, attribute size, type, normalised.
constexpr SGlFormat kRows[] = {
    {Format::UNKNOWN, 0, 0, 0, 0, 0, 0, 0, false},
    {Format::BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, kCompressed, 0, 0, 0, false},
    {Format::BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kCompressed, 0, 0, 0, false},
    {Format::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kCompressed, 0, 0, 0, false},
    {Format::R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0, 0, 1, GL_UNSIGNED_BYTE, true},
    {Format::A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_FORMAT_ALPHA_FROM_RED, 0, 0, 0, false},
    {Format::R16_TYPELESS, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_FORMAT_COLOUR_TYPELESS,
     GL_R16, 0, 0, false},
    {Format::D16_UNORM, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0, 0, 0, 0, false},
    {Format::R16_UNORM, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 0, 0, 1, GL_UNSIGNED_SHORT, true},
    {Format::R16_UINT, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, kInteger, 0, 1, GL_UNSIGNED_SHORT, false},
    {Format::R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 0, 0, 1, GL_HALF_FLOAT, false},
    {Format::R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 0, 0, 1, GL_FLOAT, false},
    {Format::R16G16_SNORM, GL_RG16_SNORM, GL_RG, GL_SHORT, 0, 0, 2, GL_SHORT, true},
    {Format::R16G16_UNORM, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 0, 0, 2, GL_UNSIGNED_SHORT, true},
    {Format::R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT, 0, 0, 2, GL_HALF_FLOAT, false},
    {Format::R8G8B8A8_UINT, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, kInteger, 0, 4, GL_UNSIGNED_BYTE, false},
    {Format::R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 4, GL_UNSIGNED_BYTE, true},
    {Format::R8G8B8A8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 0, 0, 4, GL_BYTE, true},
    {Format::B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0, 0, GL_BGRA, GL_UNSIGNED_BYTE, true},
    {Format::B8G8R8X8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_FORMAT_ALPHA_ONE, 0, 0, 0, false},
    {Format::R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0, 0, 4,
     GL_UNSIGNED_INT_2_10_10_10_REV, true},
    {Format::R32_TYPELESS, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GL_FORMAT_COLOUR_TYPELESS, GL_R32F, 0,
     0, false},
    {Format::D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 0, 0, 0, 0, false},
    {Format::R24G8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GL_FORMAT_SWAP_D24S8, 0, 0,
     0, false},
    {Format::D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GL_FORMAT_SWAP_D24S8, 0,
     0, 0, false},
    {Format::R24_UNORM_X8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     GL_FORMAT_DEPTH_VIEW | GL_FORMAT_SWAP_D24S8, 0, 0, 0, false},
    {Format::X24_TYPELESS_G8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     GL_FORMAT_STENCIL_VIEW | GL_FORMAT_SWAP_D24S8, 0, 0, 0, false},
    {Format::R32G8X24_TYPELESS, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 0, 0, 0, 0,
     false},
    {Format::D32_FLOAT_S8X24_UINT, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 0, 0, 0,
     0, false},
    {Format::R32_FLOAT_X8X24_TYPELESS, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV,
     GL_FORMAT_DEPTH_VIEW, 0, 0, 0, false},
    {Format::R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, 0, 0, 2, GL_FLOAT, false},
    {Format::R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 0, 0, 4, GL_HALF_FLOAT, false},
    {Format::R32G32B32_FLOAT, GL_RGB32F, GL_RGB, GL_FLOAT, 0, 0, 3, GL_FLOAT, false},
    {Format::R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 0, 0, 4, GL_FLOAT, false},
};
static_assert(std::size(kRows) == size_t(Format::Count), "one row per format");

// The count alone would accept two rows in each other's place, and GetGlFormat would then return
// the wrong GL format without any error. Comparing each row's own format with its position makes
// such a slip, or a new enumerator whose row was put elsewhere, stop the build.
constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (size_t(kRows[i].format) != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "rows in the order of gpu::Format");
} // namespace

const SGlFormat& GetGlFormat(Format format)
{
    // A value of Count or above gets the UNKNOWN row, whose GL constants are all 0, instead of
    // reading past the table. The reference is to static data and stays valid.
    return format < Format::Count ? kRows[size_t(format)] : kRows[0];
}

uint32_t GetGlStorageFormat(Format format, uint32_t bindFlags)
{
    const SGlFormat& row = GetGlFormat(format);
    // GL cannot attach a depth format as a colour target, so the bind flags decide: R16_TYPELESS
    // becomes GL_R16 with BIND_RENDER_TARGET and GL_DEPTH_COMPONENT16 without it. The other
    // formats ignore the flags.
    if ((row.flags & GL_FORMAT_COLOUR_TYPELESS) && (bindFlags & BIND_RENDER_TARGET))
        return row.colourTwin;
    return row.internalFormat;
}

uint32_t GetGlComparison(Comparison comparison)
{
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // Checks the length only: the entries must also follow the order of Comparison's enumerators,
    // because the value is used directly as the index. That index is not range-checked, so the
    // argument must not lie beyond Always.
    static_assert(std::size(kFunctions) == size_t(Comparison::Always) + 1);
    return kFunctions[size_t(comparison)];
}

void SwapD24S8ToGl(uint32_t* texels, size_t count)
{
    // A rotation left by 8 bits, in place. Stencil moves from the top byte to the bottom one,
    // where GL_UNSIGNED_INT_24_8 keeps it, and depth moves up to the high 24 bits: 0xAB123456
    // becomes 0x123456AB. Running it twice on the same texels does not restore them.
    for (size_t i = 0; i < count; ++i)
        texels[i] = (texels[i] << 8) | (texels[i] >> 24);
}

void SwapD24S8FromGl(uint32_t* texels, size_t count)
{
    // The opposite rotation, right by 8 bits: 0x123456AB becomes 0xAB123456 again, so a texel that
    // goes through both functions once comes back unchanged.
    for (size_t i = 0; i < count; ++i)
        texels[i] = (texels[i] >> 8) | (texels[i] << 24);
}

} // namespace gpu
