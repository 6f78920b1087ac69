/*
 * Derives the six camera sets from one frame's camera block, and skips the work when nothing it
 * depends on has changed. BuildCameraSets() fills every set through FillView() for the matrices of
 * each view and FillCamera() for the shared pair; the decal sets go through FillBiased(), which
 * recomputes their products. CCameraSetMemo::Build() wraps this with a copy of the last inputs.
 */
#include "render/frame/FrameView.h"

#include <cstring>

namespace
{
void FillView(SCameraSet& set, uint32_t view, const Matrix44& viewProjection, const Matrix44& projection)
{
    set.m[SCameraSet::VIEW_PROJECTION + view] = viewProjection;
    set.m[SCameraSet::PROJECTION + view] = projection;
    MatrixInverse(projection, set.m[SCameraSet::INVERSE_PROJECTION + view]);
    MatrixInverse(viewProjection, set.m[SCameraSet::INVERSE_VIEW_PROJECTION + view]);
}

void FillCamera(SCameraSet& set, const Matrix44& camera)
{
    set.m[SCameraSet::CAMERA] = camera;
    MatrixInverse(camera, set.m[SCameraSet::CAMERA_WORLD]);
}

// The projections of source with bias added to their depth term, and the
// view-projections recomputed from them and the camera matrix.
void FillBiased(SCameraSet& set, const Matrix44 (&projections)[3], const Matrix44& camera, float bias)
{
    for (uint32_t view = 0; view < 3; ++view)
    {
        Matrix44 projection = projections[view];
        // Changes the local copy only. Vectors are rows here, so clip-space z gains bias times the
        // view-space z.
        projection.m[2][2] += bias;
        // The block's own view-projection lacks the bias, so the product is made anew: camera
        // matrix first, then projection.
        FillView(set, view, MatrixMultiply(camera, projection), projection);
    }
    FillCamera(set, camera);
}
} // namespace

void BuildCameraSets(const SRenderCameraBlock& camera, uint32_t outputWidth, uint32_t outputHeight,
                     float decalBias, float weaponDecalBias, SCameraSet sets[kCameraSetCount])
{
    for (uint32_t view = 0; view < 3; ++view)
    {
        FillView(sets[CAMERA_MAIN], view, camera.viewProjection[0][view], camera.projection[0][view]);
        FillView(sets[CAMERA_WEAPON], view, camera.viewProjection[1][view], camera.projection[1][view]);
    }
    FillCamera(sets[CAMERA_MAIN], camera.camera);
    FillCamera(sets[CAMERA_WEAPON], camera.camera);
    FillBiased(sets[CAMERA_MAIN_DECAL], camera.projection[0], camera.camera, decalBias);
    FillBiased(sets[CAMERA_WEAPON_DECAL], camera.projection[1], camera.camera, weaponDecalBias);

    // x' = 2x / W - 1, y' = 2y / H - 1, z' = 0.5 - 0.5z.
    const float w = outputWidth != 0 ? float(outputWidth) : 1.0f;
    // A zero size counts as 1, which keeps the divisions below finite.
    const float h = outputHeight != 0 ? float(outputHeight) : 1.0f;
    // The offsets sit in the fourth row, as vectors are rows. For a width of 1920, x = 960 gives 0
    // and x = 1920 gives 1; z = 0 gives 0.5 and z = 1 gives 0.
    const Matrix44 screen(2.0f / w, 0.0f, 0.0f, 0.0f,
                          0.0f, 2.0f / h, 0.0f, 0.0f,
                          0.0f, 0.0f, -0.5f, 0.0f,
                          -1.0f, -1.0f, 0.5f, 1.0f);
    for (uint32_t view = 0; view < 3; ++view)
    {
        // The whole mapping sits in the view-projection, so its inverse leads from clip space
        // straight back to pixels.
        FillView(sets[CAMERA_SCREEN], view, screen, Matrix44::Identity());
        FillView(sets[CAMERA_MIRROR], view, camera.mirrorViewProjection, camera.mirrorProjection);
    }
    FillCamera(sets[CAMERA_SCREEN], camera.camera);
    FillCamera(sets[CAMERA_MIRROR], camera.mirrorCamera);
}

// The memo does not remember which array it filled: pass the same sets each time, or call Forget()
// first. On false, sets is left untouched.
bool CCameraSetMemo::Build(const SRenderCameraBlock& camera, uint32_t outputWidth, uint32_t outputHeight,
                           float decalBias, float weaponDecalBias, SCameraSet sets[kCameraSetCount])
{
    // Bit for bit: a value that compares unequal to itself (NaN) still
    // matches its own bits, and -0 does not match 0.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // m_valid comes first, since the stored inputs mean nothing before the first build. The lambda
    // takes references, so sizeof covers a whole matrix array and not just a pointer.
    if (m_valid && same(camera.projection, m_camera.projection) &&
        same(camera.viewProjection, m_camera.viewProjection) && same(camera.camera, m_camera.camera) &&
        same(camera.mirrorCamera, m_camera.mirrorCamera) && same(camera.mirrorProjection, m_camera.mirrorProjection) &&
        same(camera.mirrorViewProjection, m_camera.mirrorViewProjection) && outputWidth == m_outputWidth &&
        outputHeight == m_outputHeight && same(decalBias, m_decalBias) && same(weaponDecalBias, m_weaponDecalBias))
        return false;
    BuildCameraSets(camera, outputWidth, outputHeight, decalBias, weaponDecalBias, sets);
    m_camera = camera;
    m_outputWidth = outputWidth;
    m_outputHeight = outputHeight;
    m_decalBias = decalBias;
    m_weaponDecalBias = weaponDecalBias;
    m_valid = true;
    return true;
}
