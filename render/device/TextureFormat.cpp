/*
 * Answers questions about a format code from tables expanded out of TEXTURE_FORMATS, with a bounds
 * check ahead of each table read.
 */
#include "render/device/TextureFormat.h"

namespace ETextureFormat
{

namespace
{
// The same list expands into the Code enum, so a row's position is its code.
const SDXGIFormats kFormats[] = {
#define TEXTURE_FORMAT_ROW(name, storage, depth, shader, bytes) \
    {gpu::Format::storage, gpu::Format::depth, gpu::Format::shader},
    TEXTURE_FORMATS(TEXTURE_FORMAT_ROW)
#undef TEXTURE_FORMAT_ROW
};
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == COUNT);
} // namespace

SDXGIFormats GetDXGIFormats(uint32_t code)
{
    return code < COUNT ? kFormats[code] : SDXGIFormats();
}

uint32_t GetBytesPerTexel(uint32_t code)
{
    return code < COUNT ? kBytesPerTexel[code] : 0;
}

uint8_t FromStorageFormat(gpu::Format format)
{
    // The search is linear and the first match wins; code 0 is also the answer for no match.
    for (uint32_t code = 1; code < COUNT; ++code)
        if (GetDXGIFormats(code).resource == format)
            return uint8_t(code);
    return UNKNOWN;
}

bool IsDepth(uint32_t code)
{
    return code == R16_TYPELESS || code == R32_TYPELESS || code == R24G8_TYPELESS || code == R32G8X24_TYPELESS;
}

bool HasStencil(uint32_t code)
{
    return code == R24G8_TYPELESS || code == R32G8X24_TYPELESS;
}

} // namespace ETextureFormat
