#pragma once

// Texture file data to an image, in the order texture files are tried: DDS
// (by its magic), then PNG, JPEG and BMP (by their signatures), then TGA.
// A file that starts like one of the first kinds is judged as that kind
// only: a damaged PNG is refused, never tried as TGA. Any thread.

#include "platform/image/Image.h"

#include <cstdint>
#include <string>

namespace image
{

enum class EImageKind
{
    None,
    Dds,
    Codec,
    Tga,
};

// skipMips: top levels of a DDS mip chain to leave out (pictures have one
// level). On success returns the kind that read it; None, with image
// cleared and reason set, when every attempt refused the bytes. A DDS image
// refers to the bytes in place (see DdsFile.h).
EImageKind DecodeImageFile(const uint8_t* bytes, uint32_t size, uint32_t skipMips, const SImageLimits& limits,
                           SImage& image, std::string& reason);

} // namespace image
