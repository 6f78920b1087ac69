#pragma once

// Small geometry the renderer and the scene entities share: the six
// view-projection matrices of a cube map around a point, the corners of
// camera-facing and screen-sized quads (flares), a perpendicular vector,
// the stereo separation of a point, and the reprojection's matrix product.
// Matrices are row-vector (translation in the fourth row). No state; any
// thread (StereoSeparation reads console variables).

#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

// Face size below which the overlap widening would divide by zero or flip
// the frustum; smaller sizes are taken as this one.
constexpr float kMinCubeFaceSize = 8.0f;

// A right-handed look-at: world to a view looking down -z from eye towards
// target, up as near to up as the look allows (a zero direction stays
// unnormalised).
Matrix44 LookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

// matrices[i] = LookAt(position, position + D(i), U(i)) x Projection for the
// faces +z, -z, +x, -x, +y, -y; near plane 0.1, far plane far. The field of
// view is widened so that neighbouring faces overlap by two texels of
// faceSize {w, h} (each clamped to at least kMinCubeFaceSize).
void CubeFaceMatrices(Matrix44 matrices[6], const Vec3& position, float far, const float faceSize[2]);

// A screen-space quad turned by angle around centre; size is in 1080ths of
// the screen height (x corrected by the view's aspect). Corners in the order
// +p-q, +p+q, -p+q, -p-q, each with w = 0.
void QuadCorners(Vec4 corners[4], float angle, const float size[2], const Vec3& centre, float viewWidth,
                 float viewHeight);

// What a flare quad needs of its flare record.
struct SFlareQuad
{
    float size[2] = {1.0f, 1.0f};
    float angle = 0.0f;
    // The quad covers the same part of the screen at any distance.
    bool screenSize = false;
    // The flare's own axes (forward, up); else the camera's first two axes.
    bool ownAxes = false;
    Vec3 forward;
    Vec3 up;
};

// The flare's four corners in world space (w = 0). camera: its rows 0 and 1
// are the camera's first two axis vectors.
void FlareQuadCorners(Vec4 corners[4], const Vec3& position, const SFlareQuad& flare, const Matrix44& camera,
                      const Matrix44& viewProjection, const Matrix44& inverseViewProjection, float viewWidth,
                      float viewHeight);

// v x A with A the axis v is least aligned with (not normalised).
Vec3 PerpendicularVector(const Vec3& v);

// The horizontal shift of a point at depth for the stereo view; 0 when
// stereo is off ("r_stereo_enable"), the convergence is 0, or depth <=
// threshold.
float StereoSeparation(float depth, float threshold);

// result = b x a in row-vector order (result row i = sum over k of
// b[i][k] x a row k). result may be a or b.
void MultiplyMatrices(Matrix44& result, const Matrix44& a, const Matrix44& b);
