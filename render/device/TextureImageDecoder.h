#pragma once

// The renderer's texture decoder: texture file data through the image layer
// (platform/image: DDS, then PNG/JPEG/BMP, then TGA) into a device texture
// with every level and face the file holds (after the skipped top levels)
// and a shader view in the view format of its format code. Block-compressed
// data stays compressed. Typeless storage (the depth families) is viewed
// through its code's shader-view format.
//
// Threads: any ("AsyncIO" and start-up); no state.

#include "platform/image/Image.h"
#include "render/GpuRecords.h"

class CTextureImageDecoder : public ITextureDecoder
{
public:
    // limits: what the decoders accept before they allocate (the device's
    // largest texture by default).
    explicit CTextureImageDecoder(const image::SImageLimits& limits = {}) : m_limits(limits) {}

    bool Decode(gpu::CDevice& gpu, const uint8_t* bytes, uint32_t size, uint32_t skipMips, STextureImage& image,
                std::string& reason) override;

    // A texture and view from a decoded image; false, with the wrapper
    // empty, when the device refuses it.
    static bool CreateFromImage(gpu::CDevice& gpu, const image::SImage& decoded, STextureImage& image);

private:
    image::SImageLimits m_limits;
};
