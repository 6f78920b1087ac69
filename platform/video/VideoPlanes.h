#pragma once

// Plane copies of decoded pictures: planar 4:2:0 into tight planes, and the
// split of an NV12 picture (Y, then interleaved U and V) into U and V.

#include <cstdint>

namespace video
{

// Copies rows of width bytes from a plane with the source pitch into a tight
// destination (pitch = width).
void CopyPlaneRows(const uint8_t* source, uint32_t sourcePitch, uint32_t width, uint32_t height,
                   uint8_t* destination);

// Where an NV12 picture's UV plane starts: after width x the height rounded
// up to a multiple of 16 (the decoder's padded rows).
uint64_t GetNV12ChromaOffset(uint32_t width, uint32_t height);

// Splits the UV plane of an NV12 picture of width x height (Y pitch width)
// into U and V of width / 2 x height / 2 bytes each. The picture must hold
// GetNV12ChromaOffset + width x (height / 2) bytes.
void SplitNV12(const uint8_t* picture, uint32_t width, uint32_t height, uint8_t* u, uint8_t* v);

} // namespace video
