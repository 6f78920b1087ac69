#pragma once

// The picture codecs, through two stb builds: PNG, JPEG and BMP in one, TGA
// alone in the other, so that the last attempt reads nothing but TGA. PNG
// chunks and JPEG Huffman tables are checked against the bytes before stb
// sizes anything by them. Decoded pictures are one level of 8-bit RGBA (R8G8B8A8_UNORM), rows
// top down. The dimensions are read and checked against the limits before
// any pixel is decoded. Any thread.

#include "platform/image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace image
{

enum class ECodec
{
    None,
    Png,
    Jpeg,
    Bmp,
};

// The codec whose signature the bytes start with (TGA has none).
ECodec DetectCodec(const uint8_t* bytes, uint32_t size);

// A PNG, JPEG or BMP picture (by its signature). False, with image cleared
// and reason set, for other bytes and for damaged or oversized pictures.
bool DecodeCodecImage(const uint8_t* bytes, uint32_t size, const SImageLimits& limits, SImage& image,
                      std::string& reason);
// A TGA picture (TGA has no signature, so this is the last attempt).
bool DecodeTga(const uint8_t* bytes, uint32_t size, const SImageLimits& limits, SImage& image, std::string& reason);

// A PNG file of width x height 8-bit RGBA texels (rows top down, rowPitch
// bytes apart); empty when the sizes are 0 or the rows too short.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgba, uint32_t rowPitch);
// A baseline JPEG file of the same texels (alpha dropped) at quality 1 to
// 100 (clamped); empty when the sizes are 0 or the rows too short.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const uint8_t* rgba, uint32_t rowPitch,
                                int32_t quality);

} // namespace image
