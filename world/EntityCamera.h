#pragma once
// CEntityCamera: the world's active camera (TYPE_CAMERA). Its transform node
// gives its pose; once a frame UpdateView turns the pose and the
// field-of-view, clip and stereo settings into the matrices the renderer,
// the visibility jobs and the screen conversions read: for two views (0 the
// world, 1 the first-person weapon) and three eyes (0 left, 1 right, 2 mono)
// a projection and a view-projection with their inverses, and
// UpdateMirrorView adds a reflected view for the world's mirror. It also
// carries the sky anchor (an ownerless node that follows the camera's
// position, never its rotation), the skeletons whose attachments it places
// with a field-of-view correction, and a full-screen fade to black.
//
// Projections use the back-buffer size of the renderer service; while that
// size is unknown (0) the camera's own 16:9 aspect stands in.
//
// Threads: the main thread (the "Init" thread while the world is built).
// The visibility jobs read the matrices and dissolve factors between one
// UpdateView and the next.

#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "world/Entity.h"

#include <cstdint>

class IAnimatedSkeleton;
struct SCameraFrameData;

class CEntityCamera : public CEntity
{
public:
    static constexpr int VIEW_COUNT = 2;
    static constexpr int EYE_COUNT = 3;
    static constexpr int EYE_LEFT = 0;
    static constexpr int EYE_RIGHT = 1;
    static constexpr int EYE_MONO = 2;
    static constexpr int FADE_CHANNELS = 4;
    static constexpr int DISSOLVE_FACTORS = 6;
    // The render list of the fade overlay.
    static constexpr uint32_t FADE_RENDER_LIST = 39;

    // Field of view from r_fov and r_weapon_fov, dissolve factors computed;
    // every matrix identity. Not attached: the world attaches it.
    explicit CEntityCamera(CWorld& world);
    ~CEntityCamera() override;

    // ---- Entity operations

    // Renderable: the world asks it for its render item (SubmitRenderItem).
    bool IsRenderable() override { return true; }
    // The base attach, then the sky anchor node.
    void AttachToWorld(CWorld& world) override;
    // Releases the sky anchor, then the base detach.
    void DetachFromWorld(CWorld& world) override;
    // The per-frame view update: clip values, projections for every view and
    // eye, the sector graph's camera sector, the corrected skeletons'
    // attachments, and the sky anchor under the camera.
    void UpdateView() override;
    void OnTransformChanged() override {}
    void TransformTick(uint32_t changedPosition, uint32_t node) override {}
    // Pass flags bit 0: copies the camera's data into the renderer's frame
    // record; otherwise nothing.
    void SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds) override;

    // With an active mirror in the world, the reflected view of the world's
    // mirror plane; otherwise the mirror matrices keep their values.
    void UpdateMirrorView();
    // Draws the fade overlay (not while a cutscene video shows) and consumes
    // the fade amounts and the clear-surround request; once a frame, after
    // the menus.
    void DrawFade();
    // Called by the visibility scene before its jobs.
    void UpdateDissolveFactors();

    // ---- Field of view (radians)

    // fov and fovUnscaled from r_fov, r_weapon_fov, the multipliers, the
    // animated field of view and the weapon blend.
    void UpdateFov();
    void SetFOVmult(float world, float weapon);
    float GetFOVmult() const { return m_fovMultiplier[0]; }
    void EnableAnimatedFOV(bool animated);
    // A change stores the flag and sets weaponInFront to its negation.
    void SetForceDisableWeaponInFront(bool disable);
    // The player's weapon blend b (at least 0.99 counts as 1): the weapon
    // view moves toward the world view; the weapon stops being drawn in
    // front from 0.9 on (or always, when disabled).
    void BlendWeaponFov(float blend);
    // A cutscene's fade value (fade channel 0 = value x 0.01, 1 above 0.99)
    // and, while the animated field of view is on, its angle in degrees for
    // the world view (r_fov when not positive).
    void ApplyCutscene(float fadeValue, float angleDegrees);
    // r_menu_fov while a menu covers the world or the main menu is up, else
    // the view's fov (or fovUnscaled). Every angle the camera answers is
    // held to 1-179 degrees (65 for one that is not a number), since the
    // variables never clamp.
    float GetFov(int view, bool unscaled) const;

    // ---- Screen and space (pixels of the back buffer)

    // The world points on the near and far planes under a screen point
    // (x from the left, y from the top).
    void ScreenToSpace(const Vec2& screen, Vec3& nearPoint, Vec3& farPoint) const;
    // False (screen untouched) for a point behind or on the camera plane;
    // else the point in pixels (x from the left, y from the bottom) with the
    // normalised depth as z.
    bool ProjectPointToScreen(const Vec3& point, Vec3& screen) const;
    // Horizontal stereo offset at a depth: 0 without stereo or at the near
    // plane; else separation x (1 - convergence / depth), the depth clamped
    // to [convergence, 100].
    float GetStereoShift(float depth) const;

    // ---- Sky and skeletons

    // Parents the entity's node to the sky anchor; flat: the anchor stays at
    // height 0. Nothing for an entity without a node or a camera without an
    // anchor (not attached).
    void ParentSkyboxToCamera(CEntity& entity, bool flat);
    void UnparentSkyboxFromCamera(CEntity& entity);
    // Listed once; removal keeps the order of the rest. Not owned.
    void AddFovCorrectedSkeleton(IAnimatedSkeleton* skeleton);
    void RemoveFovCorrectedSkeleton(IAnimatedSkeleton* skeleton);
    uint32_t GetFovCorrectedSkeletonCount() const { return m_fovSkeletons.Count(); }

    // ---- Fade and monitors

    // Amount 0..1 of fade channel 0..3; other channels are ignored (scripts
    // pass any integer). Consumed by the next DrawFade.
    void SetFade(int32_t channel, float amount);
    float GetFade(int32_t channel) const;
    void RequestClearSurroundMonitors() { m_clearSurroundRequest = true; }

    // ---- Matrices and values

    const Matrix44& GetView() const { return m_view; }
    const Matrix44& GetProjection(int view, int eye) const { return m_projection[view][eye]; }
    const Matrix44& GetViewProjection(int view, int eye) const { return m_viewProjection[view][eye]; }
    const Matrix44& GetInverseProjection(int view, int eye) const { return m_inverseProjection[view][eye]; }
    const Matrix44& GetInverseUnscaledProjection(int view, int eye) const { return m_inverseUnscaledProjection[view][eye]; }
    const Matrix44& GetInverseViewProjection(int view, int eye) const { return m_inverseViewProjection[view][eye]; }
    const Matrix44& GetMirroredView() const { return m_mirroredView; }
    const Matrix44& GetMirroredViewProjection() const { return m_mirroredViewProjection; }
    const Matrix44& GetInverseMirroredView() const { return m_inverseMirroredView; }
    const Matrix44& GetMirrorProjection() const { return m_mirrorProjection; }
    const Matrix44& GetInverseMirroredViewProjection() const { return m_inverseMirroredViewProjection; }
    const Vec3& GetCameraPosition() const { return m_position; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    float GetFovValue(int view) const { return m_fov[view]; }
    float GetFovUnscaled(int view) const { return m_fovUnscaled[view]; }
    float GetFovMultiplier(int view) const { return m_fovMultiplier[view]; }
    float GetFovBlend() const { return m_fovBlend; }
    bool IsAnimatedFov() const { return m_animatedFov; }
    bool IsWeaponInFront() const { return m_weaponInFront; }
    bool IsStereoEnabled() const { return m_stereoEnabled; }
    float GetStereoSeparation() const { return m_stereoSeparation; }
    float GetStereoConvergence() const { return m_stereoConvergence; }
    float GetDissolveFactor(int index) const { return m_dissolve[index]; }
    uint32_t GetSkyAnchor() const { return m_skyAnchor; }
    // The camera's part of the renderer's frame record.
    void FillFrameData(SCameraFrameData& data) const;

private:
    // A menu covers the world or the main menu is up.
    bool IsMenuView() const;
    // Back-buffer height / width (the 16:9 aspect while the size is unknown).
    float GetHeightOverWidth() const;
    // The back buffer's size in pixels (0 while unknown).
    void GetScreenSize(float& width, float& height) const;
    Matrix44 MakeProjection(float angle, float heightOverWidth, int eye) const;
    // Every view's and eye's projections and inverses from m_projectionInputs.
    void UpdateProjections();

    float m_fov[VIEW_COUNT] = {1.0f, 1.0f};
    float m_fovUnscaled[VIEW_COUNT] = {1.0f, 1.0f};
    float m_aspect = 16.0f / 9.0f;
    float m_near = 0.15f;
    float m_far = 2700.0f;
    Matrix44 m_view;
    Vec3 m_position;
    float m_dissolve[DISSOLVE_FACTORS] = {};
    Matrix44 m_inverseProjection[VIEW_COUNT][EYE_COUNT];
    Matrix44 m_inverseUnscaledProjection[VIEW_COUNT][EYE_COUNT];
    Matrix44 m_inverseViewProjection[VIEW_COUNT][EYE_COUNT];
    Matrix44 m_projection[VIEW_COUNT][EYE_COUNT];
    Matrix44 m_viewProjection[VIEW_COUNT][EYE_COUNT];
    // What the projections above were made from, compared bit for bit
    // (floats only: no padding).
    struct SProjectionInputs
    {
        Matrix44 view;
        float heightOverWidth = 0.0f;
        float nearZ = 0.0f;
        float farZ = 0.0f;
        float stereoSeparation = 0.0f;
        float stereoConvergence = 0.0f;
        float angle[VIEW_COUNT] = {};
        float unscaledAngle[VIEW_COUNT] = {};
    };
    SProjectionInputs m_projectionInputs;
    bool m_projectionInputsValid = false;
    Matrix44 m_mirroredView;
    Matrix44 m_mirroredViewProjection;
    Matrix44 m_inverseMirroredView;
    Matrix44 m_mirrorProjection;
    Matrix44 m_inverseMirroredViewProjection;
    float m_fade[FADE_CHANNELS] = {};
    bool m_clearSurroundRequest = false;
    float m_fovMultiplier[VIEW_COUNT] = {1.0f, 1.0f};
    bool m_animatedFov = false;
    bool m_weaponInFront = true;
    bool m_forceDisableWeaponInFront = false;
    bool m_stereoEnabled = false;
    float m_stereoSeparation = 0.0f;
    float m_stereoConvergence = 0.0f;
    float m_fovBlend = 0.0f;
    TDynArray<IAnimatedSkeleton*> m_fovSkeletons;
    uint32_t m_skyAnchor = NO_NODE;
    bool m_skyAnchorFlat = true;
};
