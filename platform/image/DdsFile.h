#pragma once

// DDS files: the reader of texture data and the writer of captures.
//
// Read: the legacy header (FourCC DXT1, DXT3, DXT5; 32-bit RGBA, BGRA and
// BGRX masks) or the DX10 header (DdsFormat.h); 2D images and complete
// cubes (six faces), one array slice, with their mip chains (a mip count of
// 0 means 1). Volumes, texture arrays, partial cubes and other formats are
// refused. Every field is checked against the bytes before use; the image
// refers to the input in place, so it is valid only while the input lives.

#include "platform/image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace image
{

constexpr uint32_t kDdsMagic = 0x20534444;   // "DDS "
constexpr uint32_t kDdsHeaderBytes = 128;    // magic and header
constexpr uint32_t kDdsDx10HeaderBytes = 20;

// Whether the bytes start like a DDS file (the magic).
bool IsDdsFile(const uint8_t* bytes, uint32_t size);

// Fills image from a DDS file, leaving out the first skipMips levels of
// every slice (at most all but one; for block-compressed formats fewer,
// so that the first level kept is a whole number of 4 x 4 blocks). False,
// with image cleared and reason set, when the file is refused.
bool ReadDds(const uint8_t* bytes, uint32_t size, uint32_t skipMips, const SImageLimits& limits, SImage& image,
             std::string& reason);

// A DDS file of the image, every slice and level: the legacy header when
// the format has a legacy form and the image is not forced to DX10 (cubes
// write all six faces in the legacy caps), else the DX10 header. Empty when
// the format has no DDS number or the image is inconsistent.
std::vector<uint8_t> WriteDds(const SImage& image, bool forceDx10 = false);

} // namespace image
