#pragma once

// A small deferred-lighting fixture for the shader pictures: a camera
// (right-handed, 90 degrees vertical field of view, near 0.1, far 100), the
// view block registers the lighting shaders read, and a G-buffer (depth as
// the hardware depth in R32F, normals encoded n / 2 + 1 / 2 in RGBA8) of a
// surface given per pixel.

#include "ShaderPictureFixture.h"

#include "resources/ObjectShaderParams.h"

#include <cstring>
#include <functional>

namespace shader_pictures
{

struct SVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class CDeferredCamera
{
public:
    CDeferredCamera(uint32_t width, uint32_t height) : width(width), height(height)
    {
        const float p11 = 1.0f;   // cot(45 degrees)
        const float p00 = p11 * float(height) / float(width);
        a = 1.0f / p00;
        b = 1.0f / p11;
        depthA = far / (near - far);
        depthB = near * far / (near - far);
    }

    // The hardware depth of a view depth (distance along the view axis).
    float DepthOf(float viewDepth) const { return -depthA + depthB / viewDepth; }

    // The view-space position of a pixel's centre at a view depth.
    SVec3 PositionAt(uint32_t x, uint32_t y, float viewDepth) const
    {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        return {viewDepth * a * (2.0f * px / float(width) - 1.0f),
                viewDepth * b * (1.0f - 2.0f * py / float(height)), -viewDepth};
    }

    // The registers the deferred shaders read: 8-10 the camera's columns
    // (identity: world = view), 16-18 the inverse projection terms, 27 the
    // ambient colour, 37 the inverse gamma.
    SViewBlock ViewBlock(float inverseGamma = 1.0f) const
    {
        SViewBlock view(width, height, inverseGamma);
        view.r[8][0] = view.r[9][1] = view.r[10][2] = 1.0f;
        view.r[16][0] = 1.0f / float(width);
        view.r[16][1] = 1.0f / float(height);
        view.r[16][2] = -2.0f * a / float(width);
        view.r[16][3] = 2.0f * b / float(height);
        view.r[17][2] = a;
        view.r[17][3] = -b;
        view.r[18][0] = -1.0f / depthB;
        view.r[18][2] = -depthA / depthB;
        return view;
    }

    uint32_t width, height;
    float near = 0.1f, far = 100.0f;
    float a = 1.0f, b = 1.0f;
    float depthA = 0.0f, depthB = 0.0f;
};

// A G-buffer of one surface: per pixel its view depth and normal.
struct SGBuffer
{
    std::vector<float> depth;
    std::vector<uint8_t> normals;

    SGBuffer(const CDeferredCamera& camera, const std::function<float(uint32_t, uint32_t)>& viewDepth,
             const std::function<SVec3(uint32_t, uint32_t)>& normal)
    {
        for (uint32_t y = 0; y < camera.height; ++y)
            for (uint32_t x = 0; x < camera.width; ++x)
            {
                depth.push_back(camera.DepthOf(viewDepth(x, y)));
                const SVec3 n = normal(x, y);
                for (float c : {n.x, n.y, n.z})
                    normals.push_back(uint8_t(std::lround((c * 0.5f + 0.5f) * 255.0f)));
                normals.push_back(255);
            }
    }

    // A wall facing the camera at a view depth.
    static SGBuffer Wall(const CDeferredCamera& camera, float viewDepth)
    {
        return SGBuffer(
            camera, [viewDepth](uint32_t, uint32_t) { return viewDepth; },
            [](uint32_t, uint32_t) { return SVec3{0.0f, 0.0f, 1.0f}; });
    }

    // A sphere (centre (0, -0.2, -5), radius 0.8) on a floor (y = -1),
    // seen from the camera: the fixture of the lighting pictures. Rays
    // that meet neither end far away facing the camera.
    static SGBuffer SphereOnFloor(const CDeferredCamera& camera)
    {
        std::vector<float> depths(size_t(camera.width) * camera.height);
        std::vector<SVec3> normals(depths.size());
        for (uint32_t y = 0; y < camera.height; ++y)
            for (uint32_t x = 0; x < camera.width; ++x)
            {
                const SVec3 d = camera.PositionAt(x, y, 1.0f);   // ray direction, depth 1
                float t = 90.0f;
                SVec3 n{0.0f, 0.0f, 1.0f};
                if (d.y < -1e-4f)
                {
                    t = std::min(t, -1.0f / d.y);
                    n = {0.0f, 1.0f, 0.0f};
                }
                // |t d - c|^2 = r^2 with c the centre.
                const SVec3 c{0.0f, -0.2f, -5.0f};
                const float a = d.x * d.x + d.y * d.y + d.z * d.z;
                const float b = -2.0f * (d.x * c.x + d.y * c.y + d.z * c.z);
                const float k = c.x * c.x + c.y * c.y + c.z * c.z - 0.64f;
                const float disc = b * b - 4.0f * a * k;
                if (disc >= 0.0f)
                {
                    const float hit = (-b - std::sqrt(disc)) / (2.0f * a);
                    if (hit > 0.0f && hit < t)
                    {
                        t = hit;
                        n = {(t * d.x - c.x) / 0.8f, (t * d.y - c.y) / 0.8f, (t * d.z - c.z) / 0.8f};
                    }
                }
                depths[size_t(y) * camera.width + x] = t;   // the ray's depth is its t (d.z = -1)
                normals[size_t(y) * camera.width + x] = n;
            }
        return SGBuffer(
            camera, [&](uint32_t x, uint32_t y) { return depths[size_t(y) * camera.width + x]; },
            [&](uint32_t x, uint32_t y) { return normals[size_t(y) * camera.width + x]; });
    }

    // Binds depth at slot 15 and normals at slot 12, as the lighting does.
    void Bind(gl_test::CShaderRig& rig, const CDeferredCamera& camera) const
    {
        rig.Device().SetPixelResource(15, rig.MakeFloatTexture(camera.width, camera.height, 1, depth));
        rig.Device().SetPixelResource(12, rig.MakeTexture(camera.width, camera.height, normals));
    }
};

// The red channel of a pixel of an RGBA8 picture.
inline int Red(const std::vector<uint8_t>& picture, uint32_t width, uint32_t x, uint32_t y)
{
    return picture[(size_t(y) * width + x) * 4];
}

// Registers as one flat list: rows of four.
inline void Append(std::vector<float>& block, std::initializer_list<float> values)
{
    block.insert(block.end(), values.begin(), values.end());
}

// The identity as a volume matrix (rows), so the full-screen triangle
// covers the target.
inline void AppendIdentity(std::vector<float>& block)
{
    Append(block, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// The renderer's full-screen triangle.
inline std::vector<float> ScreenTriangle()
{
    return {-3, -1, 0, 1, 1, -1, 0, 1, 1, 3, 0, 1};
}

// Shared by the material pictures.
inline std::vector<uint8_t> Flat(uint32_t width, uint32_t height, uint8_t value)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, value);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return rgba;
}

// The "Mesh" vertex (32 bytes): position, tangent and normal as
// R10G10B10A2 of n / 2 + 1 / 2, colour RGBA8, two half-float and two
// 16-bit signed coordinates.
struct SMeshVertex
{
    float position[3];
    uint32_t tangent;
    uint32_t colour;
    uint32_t normal;
    uint16_t uv0[2];
    int16_t uv1[2];
};
static_assert(sizeof(SMeshVertex) == 32);
inline constexpr uint8_t kLayoutMesh = 0;

inline uint32_t PackUnitVector(float x, float y, float z)
{
    auto ten = [](float v) { return uint32_t(std::lround((v * 0.5f + 0.5f) * 1023.0f)) & 0x3FF; };
    return ten(x) | ten(y) << 10 | ten(z) << 20 | 3u << 30;
}

// A quad over the whole target at depth 0.5 facing the camera (normal +z),
// as a triangle list, in the clip space of an identity view-projection.
inline std::vector<SMeshVertex> ScreenQuadMesh()
{
    const float corners[6][2] = {{-1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    std::vector<SMeshVertex> vertices;
    // Texture coordinates 0..1 across, v down (half floats 0 and 1).
    auto half = [](float v) { return uint16_t(v > 0.5f ? 0x3C00 : 0x0000); };
    for (const auto& c : corners)
        vertices.push_back(SMeshVertex{{c[0], c[1], 0.5f},
                                       PackUnitVector(1, 0, 0),
                                       0xFFFFFFFFu,
                                       PackUnitVector(0, 0, 1),
                                       {half(c[0] * 0.5f + 0.5f), half(0.5f - c[1] * 0.5f)},
                                       {0, 0}});
    return vertices;
}

// Identity view-projection (registers are columns) and camera columns.
inline SViewBlock IdentityView(float inverseGamma = 1.0f)
{
    SViewBlock view(1, 1, inverseGamma);
    std::memset(view.r, 0, sizeof(view.r));
    for (int i = 0; i < 4; ++i)
        view.r[i][i] = 1.0f;
    view.r[8][0] = view.r[9][1] = view.r[10][2] = 1.0f;
    view.r[18][0] = -1.0f;   // view depth = 1 / z: any positive value
    view.r[37][0] = inverseGamma;
    return view;
}

inline uint8_t Param(const char* name)
{
    return FindObjectShaderParam(String(name));
}

} // namespace shader_pictures
