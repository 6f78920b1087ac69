#pragma once

// Plays the draw records a renderer's frame holds (read back with
// DrawRecordReader.h) on a CShaderRig, as the render job would: each draw's
// program, constants, blend and rasterizer presets, its scissor (in the
// screen's pixels from the top-left corner, which is also the picture's),
// and its "Util" vertices. Pictures of 2D drawing compare the result with a
// golden.

#include "support/DrawRecordReader.h"
#include "support/GlShaderRig.h"

#include <cstdint>
#include <vector>

namespace gl_test
{

// The shipped "generic" font's first page, as RGBA8 rows; false when the
// program folder's copy is missing or not such a picture.
bool LoadShippedFontPage(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height);

// Draws one record with the view registers given and, when the record is
// textured, the texture given at slot 0. Failures are reported through
// GoogleTest (naming the draw's program) and the draw is skipped.
void ReplayDraw(CShaderRig& rig, const gpu_test::SDecodedDraw& draw, const float (&view)[38][4],
                gpu::ShaderResourceViewHandle texture);

} // namespace gl_test
