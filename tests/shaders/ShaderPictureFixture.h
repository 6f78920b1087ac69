#pragma once

// Pictures drawn with the built cache's programs, uploading constants the
// way the renderer's passes do, and the small images they read.

#include "support/GlShaderRig.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>
#include "support/BuildPaths.h"

namespace shader_pictures
{

// A rectangle as the renderer's screen quads upload it (DrawScreenQuads):
// {half width, centre x, half height, centre y} with the half height
// (top - bottom) / -2 and the centre top + half height.
inline std::array<float, 4> ScreenRect(float left, float top, float right, float bottom)
{
    const float halfX = (right - left) / 2.0f;
    const float halfY = (top - bottom) / -2.0f;
    return {halfX, left + halfX, halfY, top + halfY};
}
// The whole viewport in normalised device coordinates, as the copies pass it.
inline std::array<float, 4> WholeViewport()
{
    return ScreenRect(-1.0f, 1.0f, 1.0f, -1.0f);
}

// A test image: RGBA8, tight rows, top row first; every pixel distinct in
// red and green so shifts and flips show.
inline std::vector<uint8_t> Pattern(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = uint8_t(((x / 4 + y / 4) & 1) != 0 ? 200 : 40);
            p[3] = 255;
        }
    return rgba;
}

// The view block with the camera of the screen set: pixels (x right, y up
// from the bottom left) to clip space, registers 0-3 being the matrix's
// columns; register 37.x the inverse gamma.
struct SViewBlock
{
    float r[38][4] = {};
    SViewBlock(uint32_t width, uint32_t height, float inverseGamma = 1.0f)
    {
        r[0][0] = 2.0f / float(width);
        r[0][3] = -1.0f;
        r[1][1] = 2.0f / float(height);
        r[1][3] = -1.0f;
        r[2][2] = 1.0f;
        r[3][3] = 1.0f;
        r[37][0] = inverseGamma;
    }
};

class ShaderPictureTest : public ::testing::Test
{
protected:
    // A rig of the size; the test stops (fails) when OpenGL is not usable.
    gl_test::CShaderRig& Rig(uint32_t width, uint32_t height)
    {
        m_rig = std::make_unique<gl_test::CShaderRig>(width, height, build_paths::kDataRoot);
        EXPECT_TRUE(m_rig->ok) << m_rig->failure;
        return *m_rig;
    }
    void TearDown() override
    {
        if (m_rig)
        {
            for (const std::string& problem : m_rig->Problems())
                ADD_FAILURE() << problem;
        }
        m_rig.reset();
    }
    template <size_t N>
    void SetConstants(const std::array<std::array<float, 4>, N>& registers)
    {
        m_rig->Device().SetConstants(1, registers.data(), uint32_t(N * 16));
    }

    std::unique_ptr<gl_test::CShaderRig> m_rig;
};

} // namespace shader_pictures
