/*
 * Builds the renderer's small matrices and quads from plain inputs. CubeFaceMatrices combines
 * LookAt with one shared projection for the six faces. FlareQuadCorners either projects the
 * centre, lets QuadCorners lay the quad out on screen and transforms the corners back, or spans it
 * directly along two world axes.
 */
#include "render/util/RenderMath.h"

#include "console/definitions/RendererVars.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace
{

constexpr float kCubeNear = 0.1f;

// A length of 1e-7 or less is returned unchanged, which avoids dividing by zero.
Vec3 NormalisedOrAsIs(const Vec3& v)
{
    const float length = v.Length();
    return length > 1e-7f ? v / length : v;
}

struct SFaceDirection
{
    Vec3 look;
    Vec3 up;
};

// Each up is perpendicular to its look; a parallel pair would make the cross product in LookAt
// zero.
constexpr SFaceDirection kFaces[] = {
    {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}},
};
static_assert(std::size(kFaces) == 6, "one direction per cube face");

} // namespace

Matrix44 LookAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    // z points from target to eye because the view looks down -z. y needs no normalising: it is
    // the cross product of two perpendicular unit vectors.
    const Vec3 z = NormalisedOrAsIs(eye - target);
    const Vec3 x = NormalisedOrAsIs(Cross(up, z));
    const Vec3 y = Cross(z, x);
    return Matrix44(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -Dot(x, eye), -Dot(y, eye),
                    -Dot(z, eye), 1.0f);
}

void CubeFaceMatrices(Matrix44 matrices[6], const Vec3& position, float far, const float faceSize[2])
{
    const float w = std::max(faceSize[0], kMinCubeFaceSize) * 0.5f;
    const float h = std::max(faceSize[1], kMinCubeFaceSize) * 0.5f;
    // Half-extent of the frustum at the near plane. For a 512 face w is 256 and a / near is 256 /
    // 254, so the exact 90 degrees cover 508 texels and 2 remain on each side.
    const float a = kCubeNear * w / (w - 2.0f);
    const float b = kCubeNear * h / (h - 2.0f);
    Matrix44 projection;
    projection.m[0][0] = 2.0f * kCubeNear / (2.0f * a);
    projection.m[1][1] = 2.0f * kCubeNear / (2.0f * b);
    // Maps depth to 0 at the near plane and 1 at the far plane after the divide by w = -z.
    projection.m[2][2] = far / (kCubeNear - far);
    projection.m[2][3] = -1.0f;
    projection.m[3][2] = kCubeNear * far / (kCubeNear - far);
    projection.m[3][3] = 0.0f;
    for (int i = 0; i < 6; ++i)
        matrices[i] = LookAt(position, position + kFaces[i].look, kFaces[i].up) * projection;
}

void QuadCorners(Vec4 corners[4], float angle, const float size[2], const Vec3& centre, float viewWidth,
                 float viewHeight)
{
    // At 1920 x 1080 a size of 1.08 gives sy = 0.1 and sx = 0.05625, the same number of pixels
    // both ways. Scaling after the rotation keeps a turned square square on screen.
    const float sx = size[0] * 100.0f * viewHeight / (1080.0f * viewWidth);
    const float sy = size[1] * 100.0f / 1080.0f;
    // The second axis is the first turned by a quarter turn, with the
    // constant the flares were tuned with.
    const float turned = angle + 1.5707964f;
    const Vec3 p(sx * std::cos(angle), sy * std::sin(angle), 0.0f);
    const Vec3 q(sx * std::cos(turned), sy * std::sin(turned), 0.0f);
    corners[0] = Vec4(centre + p - q, 0.0f);
    corners[1] = Vec4(centre + p + q, 0.0f);
    corners[2] = Vec4(centre - p + q, 0.0f);
    corners[3] = Vec4(centre - p - q, 0.0f);
}

void FlareQuadCorners(Vec4 corners[4], const Vec3& position, const SFlareQuad& flare, const Matrix44& camera,
                      const Matrix44& viewProjection, const Matrix44& inverseViewProjection, float viewWidth,
                      float viewHeight)
{
    if (flare.screenSize)
    {
        const Vec4 projected = viewProjection.TransformPoint4(position);
        const Vec3 centre = projected.w != 0.0f ? projected.XYZ() / projected.w : projected.XYZ();
        QuadCorners(corners, flare.angle, flare.size, centre, viewWidth, viewHeight);
        // The corners share the centre's projected depth, since QuadCorners adds no z, so the quad
        // returns to world space at the flare's distance.
        for (int i = 0; i < 4; ++i)
        {
            const Vec4 back = inverseViewProjection.TransformPoint4(corners[i].XYZ());
            corners[i] = Vec4(back.w != 0.0f ? back.XYZ() / back.w : back.XYZ(), 0.0f);
        }
        return;
    }
    const Vec3 d = flare.ownAxes ? -flare.forward : camera.GetRow(0);
    const Vec3 u = flare.ownAxes ? flare.up : camera.GetRow(1);
    const float c = std::cos(flare.angle);
    const float s = std::sin(flare.angle);
    const Vec3 p = d * (flare.size[0] * c) + u * (flare.size[1] * s);
    const Vec3 q = d * (-flare.size[0] * s) + u * (flare.size[1] * c);
    corners[0] = Vec4(position + p - q, 0.0f);
    corners[1] = Vec4(position + p + q, 0.0f);
    corners[2] = Vec4(position - p + q, 0.0f);
    corners[3] = Vec4(position - p - q, 0.0f);
}

Vec3 PerpendicularVector(const Vec3& v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    Vec3 axis;
    // The chosen axis is not parallel to a nonzero v, so the product does not vanish: (0,0,1)
    // takes y, (1,0,0) takes z.
    if (ax < ay && ax < az)
        axis = Vec3(1, 0, 0);
    else if (ay >= az)
        axis = Vec3(0, 0, 1);
    else
        axis = Vec3(0, 1, 0);
    return Cross(v, axis);
}

float StereoSeparation(float depth, float threshold)
{
    const float convergence = r_stereo_convergence.GetFloat();
    if (r_stereo_enable.GetInt() == 0 || std::fabs(convergence) <= FLT_MIN || depth <= threshold)
        return 0.0f;
    const float s = r_stereo_separation.GetFloat() * r_stereo_eye_separation.GetFloat();
    // With s = 1 and convergence 5, depth 10 gives 0.5, depths from 100 up give 0.95, and a point
    // nearer than 5 gives 0.
    const float c = depth >= convergence ? std::min(depth, 100.0f) : convergence;
    return s - s * convergence / c;
}

void MultiplyMatrices(Matrix44& result, const Matrix44& a, const Matrix44& b)
{
    result = MatrixMultiply(b, a);
}
