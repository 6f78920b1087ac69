// The camera's per-frame view: projections for every view and eye, the
// mirrored view, the frame record, screen conversions, stereo and the
// dissolve factors.
#include "world/EntityCamera.h"

#include "app/SystemServices.h"
#include "console/definitions/RendererVars.h"
#include "core/Vec4.h"
#include "world/AngleUnits.h"
#include "world/AnimatedSkeleton.h"
#include "world/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Eye sign of the stereo terms: left -1, right +1, mono 0.
constexpr float kEyeSign[CEntityCamera::EYE_COUNT] = {-1.0f, 1.0f, 0.0f};

} // namespace

void CEntityCamera::GetScreenSize(float& width, float& height) const
{
    IRendererService& renderer = *GetWorld().GetServices().renderer;
    // The picture the player sees: the scene's targets are the back buffer
    // scaled by the resolution scale and stretched back onto it, so screen
    // positions, fills and the aspect are the back buffer's.
    width = float(renderer.GetOutputWidth());
    height = float(renderer.GetOutputHeight());
}

float CEntityCamera::GetHeightOverWidth() const
{
    float width, height;
    GetScreenSize(width, height);
    // The fallback is 9/16 = 0.5625. It also keeps a zero width from being a divisor.
    return width > 0.0f && height > 0.0f ? height / width : 1.0f / m_aspect;
}

// Builds a projection for row vectors and a camera looking along -z, so clip w is the distance in
// front of the camera. Depth runs from 0 at the near plane to 1 at the far plane: z = -n gives (-n
// f + n f) / (n - f) = 0. The angle is vertical, as only the x scale is multiplied by height over
// width. The stereo terms add se x (1 - convergence / depth) to x after the divide, which is 0 at
// the convergence distance and has opposite signs for the two eyes.
Matrix44 CEntityCamera::MakeProjection(float angle, float heightOverWidth, int eye) const
{
    const float c = 1.0f / std::tan(angle / 2.0f);
    const float n = m_near;
    const float f = m_far;
    const float se = m_stereoSeparation * kEyeSign[eye];
    return Matrix44(c * heightOverWidth, 0.0f, 0.0f, 0.0f,
                    0.0f, c, 0.0f, 0.0f,
                    -se, 0.0f, f / (n - f), -1.0f,
                    -se * m_stereoConvergence, 0.0f, n * f / (n - f), 0.0f);
}

void CEntityCamera::UpdateView()
{
    CTransformManager& transforms = Transforms();
    const uint32_t node = GetTransformNode();
    // The inverse world matrix and the position read below must come from the node's current
    // transform.
    transforms.UpdateIfDirty(node);
    // Planes the projection cannot use (near not above 0, far not beyond
    // near) give way to the variables' defaults.
    m_near = r_nearZ.GetFloat();
    m_far = r_farZ.GetFloat();
    // Written as a negated comparison so that a NaN fails it too.
    if (!(m_near > 0.0f) || !std::isfinite(m_near))
        m_near = 0.1f;
    // The fallback must itself lie beyond the near plane: near 2000 gives 4000, not 3000.
    if (!(m_far > m_near) || !std::isfinite(m_far))
        m_far = std::max(3000.0f, m_near * 2.0f);
    m_view = transforms.GetInverseWorldMatrix(node);

    m_stereoConvergence = r_stereo_convergence.GetFloat();
    m_stereoEnabled = r_stereo_enable.GetInt() != 0 && std::fabs(m_stereoConvergence) > FLT_MIN;
    // With stereo off the separation is 0, so the stereo terms vanish and all three eyes get the
    // same projection.
    m_stereoSeparation = m_stereoEnabled ? r_stereo_separation.GetFloat() * r_stereo_eye_separation.GetFloat() : 0.0f;

    // The projections and their inverses follow from these alone: a still
    // camera (every frame at a menu) keeps the last ones.
    SProjectionInputs inputs;
    inputs.view = m_view;
    inputs.heightOverWidth = GetHeightOverWidth();
    inputs.nearZ = m_near;
    inputs.farZ = m_far;
    inputs.stereoSeparation = m_stereoSeparation;
    inputs.stereoConvergence = m_stereoConvergence;
    for (int v = 0; v < VIEW_COUNT; ++v)
    {
        // Taken through GetFov rather than m_fov, so opening or closing a menu that changes the
        // angle changes the inputs and triggers a rebuild.
        inputs.angle[v] = GetFov(v, false);
        inputs.unscaledAngle[v] = GetFov(v, true);
    }
    // The bitwise comparison treats 0 and -0 as different, which costs only a spare rebuild. The
    // valid flag forces the first build. Any new value that MakeProjection depends on must be
    // added to SProjectionInputs, or a change in it would go unnoticed.
    if (!m_projectionInputsValid || std::memcmp(&inputs, &m_projectionInputs, sizeof inputs) != 0)
    {
        m_projectionInputs = inputs;
        m_projectionInputsValid = true;
        UpdateProjections();
    }

    m_position = GetWorldPosition();
    GetWorld().GetServices().sectors->UpdateCameraSector(m_position);
    // Outside the rebuild test, so attachments are updated every frame even when the camera is
    // still. The list does not own its skeletons: one must be removed before it is destroyed, or
    // this loop calls through a dangling pointer.
    for (IAnimatedSkeleton* skeleton : m_fovSkeletons)
        skeleton->UpdateAttachmentTransforms();

    // The sky follows the camera's position, never its rotation.
    if (m_skyAnchor != NO_NODE)
    {
        const Vec3 anchor(m_position.x, m_position.y, m_skyAnchorFlat ? 0.0f : m_position.z);
        transforms.SetLocalTransform(m_skyAnchor, anchor, Quaternion::Identity());
        // Carries the new position down to the sky entities parented to the anchor.
        transforms.ForceUpdateWithDescendants(m_skyAnchor);
    }
}

// Rebuilds the matrices for both views and three eyes. Angles and aspect come from the stored
// inputs, while MakeProjection reads the planes and stereo values from the members, so UpdateView
// must have set both before the call.
void CEntityCamera::UpdateProjections()
{
    const SProjectionInputs& in = m_projectionInputs;
    for (int v = 0; v < VIEW_COUNT; ++v)
        for (int eye = 0; eye < EYE_COUNT; ++eye)
        {
            const Matrix44 projection = MakeProjection(in.angle[v], in.heightOverWidth, eye);
            const Matrix44 unscaled = MakeProjection(in.unscaledAngle[v], in.heightOverWidth, eye);
            m_projection[v][eye] = projection;
            // With row vectors the left matrix applies first: world to view, then view to clip.
            m_viewProjection[v][eye] = MatrixMultiply(m_view, projection);
            MatrixInverse(projection, m_inverseProjection[v][eye]);
            MatrixInverse(unscaled, m_inverseUnscaledProjection[v][eye]);
            MatrixInverse(m_viewProjection[v][eye], m_inverseViewProjection[v][eye]);
        }
}

// Uses m_view and the mono world projection, so it has to follow UpdateView to reflect the current
// frame's camera.
void CEntityCamera::UpdateMirrorView()
{
    CWorld& world = GetWorld();
    if (!world.IsMirrorActive())
        return;
    const Vec4& plane = world.GetMirrorPlane();
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    // Maps a point p to p - 2 (n . p + d) n, which is a true reflection only for a unit normal.
    // For the plane (0, 0, 1, -5) a point at height 2 goes to -2 + 10 = 8.
    const Matrix44 reflection(1.0f - 2.0f * a * a, -2.0f * a * b, -2.0f * a * c, 0.0f,
                              -2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * b * c, 0.0f,
                              -2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0.0f,
                              -2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1.0f);
    // Negating the second column restores the handedness the reflection flips.
    Matrix44 mirrored = MatrixMultiply(reflection, m_view);
    for (int row = 0; row < 4; ++row)
        mirrored.m[row][1] = -mirrored.m[row][1];
    const Matrix44& projection = m_projection[0][EYE_MONO];
    m_mirroredView = mirrored;
    m_mirroredViewProjection = MatrixMultiply(mirrored, projection);
    // The rigid inverse is enough because the reflection and the negated column together leave
    // only a rotation and a translation.
    m_inverseMirroredView = MatrixRigidInverse(mirrored);
    m_mirrorProjection = projection;
    MatrixInverse(m_mirroredViewProjection, m_inverseMirroredViewProjection);
}

void CEntityCamera::FillFrameData(SCameraFrameData& data) const
{
    for (int v = 0; v < VIEW_COUNT; ++v)
    {
        for (int eye = 0; eye < EYE_COUNT; ++eye)
        {
            data.projection[v][eye] = m_projection[v][eye];
            data.viewProjection[v][eye] = m_viewProjection[v][eye];
        }
        // Asks GetFov, as UpdateView does for the projections, so the recorded angle is the menu's
        // while a menu is up.
        data.fov[v] = GetFov(v, false);
    }
    data.mirroredView = m_mirroredView;
    data.mirrorProjection = m_mirrorProjection;
    data.mirroredViewProjection = m_mirroredViewProjection;
    data.view = m_view;
    data.nearZ = m_near;
    data.farZ = m_far;
    data.stereoEnabled = m_stereoEnabled;
    data.stereoSeparation = m_stereoSeparation;
    data.stereoConvergence = m_stereoConvergence;
    data.weaponInFront = m_weaponInFront;
}

void CEntityCamera::SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds)
{
    if ((passFlags & 1) == 0)
        return;
    SCameraFrameData data;
    FillFrameData(data);
    GetWorld().GetServices().frame->SetCameraData(data);
}

void CEntityCamera::ScreenToSpace(const Vec2& screen, Vec3& nearPoint, Vec3& farPoint) const
{
    float width, height;
    GetScreenSize(width, height);
    // An unknown back-buffer size takes the screen centre.
    const float u = width > 0.0f ? 2.0f * screen.x / width - 1.0f : 0.0f;
    const float w = height > 0.0f ? 1.0f - 2.0f * screen.y / height : 0.0f;
    const Matrix44& inverse = m_inverseViewProjection[0][EYE_MONO];
    // Depth 0 is the near plane and 1 the far plane. Both results need the divide by w to become
    // world points.
    const Vec4 n = inverse.Transform(Vec4(u, w, 0.0f, 1.0f));
    const Vec4 f = inverse.Transform(Vec4(u, w, 1.0f, 1.0f));
    nearPoint = n.XYZ() / n.w;
    farPoint = f.XYZ() / f.w;
}

bool CEntityCamera::ProjectPointToScreen(const Vec3& point, Vec3& screen) const
{
    const Vec4 clip = m_viewProjection[0][EYE_MONO].Transform(Vec4(point, 1.0f));
    // w is the distance in front of the camera, so this test also keeps the divide below from
    // meeting zero.
    if (clip.w <= 0.0f)
        return false;
    float width, height;
    GetScreenSize(width, height);
    // y is not flipped here, unlike in ScreenToSpace: to feed the result back there, pass height -
    // y.
    screen = Vec3((clip.x / clip.w + 1.0f) / 2.0f * width, (clip.y / clip.w + 1.0f) / 2.0f * height, clip.z / clip.w);
    return true;
}

float CEntityCamera::GetStereoShift(float depth) const
{
    if (!m_stereoEnabled || depth <= m_near)
        return 0.0f;
    // Depths nearer than the convergence are raised to it and give 0. Separation 0.1, convergence
    // 2 and depth 4 give 0.1 - 0.1 x 2 / 4 = 0.05.
    const float clamped = std::min(std::max(depth, m_stereoConvergence), 100.0f);
    return m_stereoSeparation - m_stereoSeparation * m_stereoConvergence / clamped;
}

void CEntityCamera::UpdateDissolveFactors()
{
    // The angles are given for a 65-degree view and scale with the current one.
    const float degrees = m_fov[0] * kRadiansToDegrees;
    const float angles[DISSOLVE_FACTORS] = {r_dissolve_angle.GetFloat(),       r_dissolve_angle_shadow.GetFloat(),
                                            r_dissolve_angle_light.GetFloat(), r_dissolve_angle_decals.GetFloat(),
                                            0.0001f,                           r_dissolve_angle_mirror.GetFloat()};
    // Each factor is 0.5 / tan(half the scaled angle): 1 degree gives about 57.3 in a 65-degree
    // view and about 28.6 in a 130-degree one. The fixed fifth angle is so small that its factor
    // is about 573,000 at 65 degrees.
    for (int i = 0; i < DISSOLVE_FACTORS; ++i)
        m_dissolve[i] = 0.5f / std::tan(angles[i] * kDegreesToRadians * 0.5f * degrees * (1.0f / 65.0f));
}
