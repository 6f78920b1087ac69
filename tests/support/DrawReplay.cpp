/*
 * Loads the font page from the sample data and replays decoded draws on a shader rig. ReplayDraw
 * sets the view registers, program, constants, texture and states before it submits the vertices.
 * A missing program or constants that do not fit end the call before anything is drawn.
 */
#include "support/DrawReplay.h"

#include "platform/image/Image.h"
#include "platform/image/StbCodecs.h"
#include "support/BuildPaths.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace gl_test
{

bool LoadShippedFontPage(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    std::ifstream file(std::string(build_paths::kDataRoot) + "/data/fonts_unicode/generic_0.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    image::SImage picture;
    std::string reason;
    // The order matters: the decoder gets only non-empty data, and the format is read only after
    // decoding succeeded. The caller's outputs are still untouched when this returns false.
    if (bytes.empty() ||
        !image::DecodeCodecImage(bytes.data(), uint32_t(bytes.size()), image::SImageLimits(), picture, reason) ||
        picture.format != gpu::Format::R8G8B8A8_UNORM)
        return false;
    const image::SSubresource& level = picture.subresources[0];
    width = level.width;
    height = level.height;
    rgba.resize(size_t(width) * height * 4);
    // Copied row by row because the decoded picture's row pitch may exceed width * 4, while the
    // result has no gaps between rows.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * width * 4], picture.Data() + level.offset + size_t(y) * level.rowPitch,
                    size_t(width) * 4);
    return true;
}

void ReplayDraw(CShaderRig& rig, const gpu_test::SDecodedDraw& draw, const float (&view)[38][4],
                gpu::ShaderResourceViewHandle texture)
{
    SCOPED_TRACE(draw.key);
    rig.SetViewRegisters(view);
    if (!rig.UseShader(draw.key))
    {
        ADD_FAILURE() << "no program for the draw";
        return;
    }
    std::vector<std::pair<uint8_t, std::vector<float>>> constants;
    // Each constant is passed whole, as floats: 16 bytes become 4 values.
    for (const auto& [id, bytes] : draw.constants)
        constants.push_back({id, draw.ConstantFloats(id, bytes.size() / 4)});
    if (!rig.SetObjectConstants(draw.key, constants))
    {
        ADD_FAILURE() << "the draw's constants do not fit its program";
        return;
    }
    // The record's texture number only decides whether a texture is bound; the picture sampled is
    // the one the caller passed.
    if (draw.texture != 0)
        rig.Device().SetPixelResource(0, texture);
    rig.Device().SetBlendPreset(draw.blend);
    rig.Device().SetRasterizerPreset(draw.rasterizer);
    rig.Device().SetScissorRect(draw.scissor);
    std::vector<SUtilVertex> vertices;
    for (const gpu_test::SDecodedVertex& v : draw.vertices)
        vertices.push_back({v.x, v.y, v.z, v.colour, v.u, v.v});
    rig.DrawUtil(vertices, int32_t(draw.topology));
}

} // namespace gl_test
