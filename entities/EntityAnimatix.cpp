// The Animatix panel: play state, matrices, bounds, the tick with its cursor
// and faced test, and the drawing.
#include "entities/EntityAnimatix.h"

#include "app/SystemServices.h"
#include "console/definitions/RendererVars.h"
#include "entities/AnimatixManager.h"
#include "entities/EntityContext.h"
#include "render/draw/LineRender.h"
#include "resources/GeometryRes.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cmath>

namespace
{
// Half extent along one world axis of a box with half size h after rotation by r. Absolute values
// pick the farthest corner: h (1, 2, 0) against column (0.6, 0.8, 0) gives 0.6 + 1.6 = 2.2. Row 3,
// the translation, stays out.
float AbsSum(const Vec3& h, const Matrix44& r, int column)
{
    return std::fabs(h.x) * std::fabs(r.m[0][column]) + std::fabs(h.y) * std::fabs(r.m[1][column]) +
           std::fabs(h.z) * std::fabs(r.m[2][column]);
}
} // namespace

CEntityAnimatix::CEntityAnimatix(CWorld& world, CEntityContext& context)
    : CEntityRenderable(world, TYPE_ANIMATIX), m_context(context)
{
    SetViewDistance(NEVER_CULLED);
}

CEntityAnimatix::~CEntityAnimatix()
{
    ReleaseMesh();
    // RemoveObject also drops the panel's own hold, so the pointer is only cleared afterwards;
    // another release here would be one too many.
    if (m_object != nullptr)
        Manager().RemoveObject(m_object);
    m_object = nullptr;
}

CEntityAnimatix* CEntityAnimatix::Create(CWorld& world, CEntityContext& context, const String& objectName,
                                         const String& meshName, const String& chunkGroupName, bool renderOnMesh,
                                         int32_t renderLayer)
{
    auto* panel = new CEntityAnimatix(world, context);
    panel->SetRenderLayer(uint8_t(renderLayer));
    panel->Setup(objectName, meshName, chunkGroupName, renderOnMesh);
    panel->AttachToWorld(world);
    return panel;
}

IAnimatixManager& CEntityAnimatix::Manager() const { return m_context.GetAnimatixManager(); }

// ---- Play state

int32_t CEntityAnimatix::StartBlended(float blendIn, bool sound)
{
    if (m_object == nullptr)
    {
        m_playId = -1;
        return -1;
    }
    // A fresh play has been told of no cursor yet. Resetting the remembered one makes the next
    // UpdateCursor see a change and send the position even if the cursor never moved.
    if (m_playId == -1)
        m_lastCursor = Vec2(kNoCursor, kNoCursor);
    const Vec2 canvas(m_uvBox.max.x - m_uvBox.min.x, m_uvBox.max.y - m_uvBox.min.y);
    m_playId = Manager().StartObject(m_object, blendIn, canvas, this, sound);
    return m_playId;
}

bool CEntityAnimatix::Stop()
{
    m_playId = -1;
    return m_object != nullptr && Manager().StopObject(m_object, 0.0f);
}

bool CEntityAnimatix::StopBlended(float blendOut)
{
    // The id moves to m_blendOutId, which keeps IsDrawable true while the weight falls; PostTick
    // clears it once the weight reaches 0.
    if (blendOut != 0.0f)
        m_blendOutId = m_playId;
    else
        m_blendOutId = -1;
    m_playId = -1;
    return m_object != nullptr && Manager().StopObject(m_object, blendOut);
}

void CEntityAnimatix::SetScale(float scale)
{
    m_scale = scale;
    // The scale lives outside the node's matrix, so the node would not notice the change by
    // itself.
    if (GetTransformNode() != NO_NODE)
        Transforms().MarkDirty(GetTransformNode());
}

// ---- Matrices and bounds

bool CEntityAnimatix::IsMeshMode() const
{
    return m_renderOnMesh != 0 && m_mesh != nullptr && r_animatix_pp_enable.GetInt() != 0;
}

Matrix44 CEntityAnimatix::WorldMatrix() const
{
    return GetTransformNode() != NO_NODE ? Transforms().GetWorldMatrix(GetTransformNode()) : Matrix44::Identity();
}

Matrix44 CEntityAnimatix::GetMeshRenderMatrix() const
{
    Matrix44 r = WorldMatrix();
    // Row 3 is left alone: the mesh grows about the node's origin and its position stays put.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            r.m[row][column] *= m_scale;
    return r;
}

Matrix44 CEntityAnimatix::GetPanelRenderMatrix() const
{
    Matrix44 mirror;
    const bool faced = m_faced != 0;
    // Mode 1 mirrors while m_faced is set, mode 2 while it is clear; any other mode never mirrors.
    if ((m_faceCamera == 1 && faced) || (m_faceCamera == 2 && !faced))
    {
        // u -> (min u + max u) - u: the canvas mirrored within its box.
        mirror.m[0][0] = -1.0f;
        // With u from 0.2 to 0.8, u = 0.3 becomes 1.0 - 0.3 = 0.7.
        mirror.m[3][0] = m_uvBox.min.x + m_uvBox.max.x;
    }
    Matrix44 scale;
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = m_scale;
    // Points are row vectors, so the leftmost matrix applies first. The mirror works in u and has
    // to come before m_uvToLocal; the scale comes before the world matrix so that it leaves the
    // node's position alone.
    return MatrixMultiply(MatrixMultiply(MatrixMultiply(mirror, m_uvToLocal), scale), WorldMatrix());
}

Matrix44 CEntityAnimatix::GetRenderMatrix() const
{
    return IsMeshMode() ? GetMeshRenderMatrix() : GetPanelRenderMatrix();
}

// Must choose by the same test as GetRenderMatrix: the mesh bounds are in mesh space, the UV box
// in canvas space, and GetBoundingBox transforms whichever it gets by that matrix.
AABB CEntityAnimatix::GetLocalBounds() const { return IsMeshMode() ? m_meshBounds : m_uvBox; }

AABB CEntityAnimatix::GetBoundingBox()
{
    // Refreshes the node first; the render matrix below reads its world matrix and would otherwise
    // give a box for the old placement.
    if (GetTransformNode() != NO_NODE)
        Transforms().UpdateIfDirty(GetTransformNode());
    const AABB local = GetLocalBounds();
    const Matrix44 r = GetRenderMatrix();
    const Vec3 c = local.GetCenter();
    const Vec3 h = (local.max - local.min) / 2.0f;
    const Vec3 centre = r.TransformPoint(c);
    const Vec3 k(AbsSum(h, r, 0), AbsSum(h, r, 1), AbsSum(h, r, 2));
    return AABB(centre - k, centre + k);
}

// ---- Activity and tick

bool CEntityAnimatix::IsActive() const
{
    return r_vis.GetInt() < 2 || m_alwaysTick != 0 || IsVisibleThisFrame();
}

uint32_t CEntityAnimatix::GetPostTickFlags() { return IsAttached() ? uint32_t(TICK_LATE) : 0u; }

bool CEntityAnimatix::IsDrawable() const
{
    // A play that is blending out counts as well as a running one, so the panel keeps ticking and
    // drawing until it has faded.
    return m_object != nullptr && Manager().IsObjectPrepared(m_object) && (m_playId != -1 || m_blendOutId != -1) &&
           IsActive();
}

void CEntityAnimatix::PostTick()
{
    if (!IsDrawable())
    {
        // The manager hears once that an idle or unseen panel lost its
        // cursor.
        if (m_playId != -1 && HasCursor())
        {
            m_lastCursor = Vec2(kNoCursor, kNoCursor);
            Manager().SetCursor(m_playId, m_lastCursor);
        }
        return;
    }
    // A running play takes precedence: an older blend-out id is looked at only when there is none.
    if (m_playId != -1)
        m_blendFactor = Manager().GetBlendWeight(m_playId);
    else
    {
        m_blendFactor = Manager().GetBlendWeight(m_blendOutId);
        if (!(m_blendFactor > 0.0f))
        {
            m_blendFactor = 0.0f;
            m_blendOutId = -1;
        }
    }
    IRendererService* renderer = GetWorld().GetServices().renderer;
    const float width = renderer != nullptr ? float(renderer->GetRenderWidth()) : 0.0f;
    const float height = renderer != nullptr ? float(renderer->GetRenderHeight()) : 0.0f;
    // The cursor is the middle of the render area, for example (960, 540) at 1920 x 1080, so the
    // player points by looking.
    UpdateCursor(Vec2(width * 0.5f, height * 0.5f));
    UpdateFaced();
}

void CEntityAnimatix::UpdateFaced()
{
    if (IsMeshMode())
    {
        // A mesh has no single plane to test; counting it as faced keeps m_alphaNotFaced out of
        // its alpha.
        m_faced = 1;
        return;
    }
    CEntityCamera* camera = GetWorld().GetCamera();
    // Without a camera or node the last answer stands.
    if (camera == nullptr || !camera->IsAttached() || GetTransformNode() == NO_NODE)
        return;
    // The plane in world space through the inverse world matrix (the scale
    // is not applied: it does not move the plane through the origin).
    const Matrix44& q = Transforms().GetInverseWorldMatrix(GetTransformNode());
    // Row i of the inverse dotted with the local plane gives world coefficient i. For plane (0, 0,
    // 1, 0) on an unrotated node at z = 5 they are (0, 0, 1, -5): a camera at z = 3 gives -2, so
    // m_faced is 1; at z = 7 it gives 2, so 0.
    float coefficient[4];
    for (int row = 0; row < 4; ++row)
        coefficient[row] = Dot(Vec4(q.m[row][0], q.m[row][1], q.m[row][2], q.m[row][3]), m_plane);
    const Vec3 c = camera->GetWorldPosition();
    m_faced = coefficient[0] * c.x + coefficient[1] * c.y + coefficient[2] * c.z + coefficient[3] < 0.0f ? 1 : 0;
}

void CEntityAnimatix::UpdateCursor(const Vec2& screenPoint)
{
    Vec2 cursor(kNoCursor, kNoCursor);
    CEntityCamera* camera = GetWorld().GetCamera();
    // A maximum distance of 0 or less turns the cursor off. The scale must not be 0 because the
    // ray points are divided by it below.
    if (m_cursorMaxDistance > 0.0f && camera != nullptr && camera->IsAttached() && GetTransformNode() != NO_NODE &&
        m_scale != 0.0f)
    {
        const Vec3 offset = GetWorldPosition() - camera->GetWorldPosition();
        // Measured from the camera to the panel's position, not to the point hit, so a large panel
        // can lose its cursor while its near edge is close.
        if (offset.LengthSq() <= m_cursorMaxDistance * m_cursorMaxDistance)
        {
            Vec3 nearPoint, farPoint;
            camera->ScreenToSpace(screenPoint, nearPoint, farPoint);
            const Matrix44& inverse = Transforms().GetInverseWorldMatrix(GetTransformNode());
            // The inverse world matrix knows nothing of m_scale, so the division undoes it
            // separately: at scale 2, a point 4 units from the node lands at 2 in the unscaled
            // space.
            const Vec3 localNear = inverse.TransformPoint(nearPoint) / m_scale;
            const Vec3 localFar = inverse.TransformPoint(farPoint) / m_scale;
            Vec3 direction = localFar - localNear;
            const float length = direction.Length();
            direction = length > 1e-7f ? direction / length : Vec3(1.0f, 0.0f, 0.0f);
            TriangleHit hit;
            hit.t = kNoCursor;
            float uv[2];
            if (m_pickSet.Intersect(Ray{localNear, direction}, hit, uv))
                cursor = Vec2(uv[0], uv[1]);
        }
    }
    // Only changes reach the manager. Two misses in a row compare equal, since both hold
    // kNoCursor.
    if (cursor.x != m_lastCursor.x || cursor.y != m_lastCursor.y)
    {
        m_lastCursor = cursor;
        if (m_playId != -1)
            Manager().SetCursor(m_playId, cursor);
    }
}

// ---- Drawing

void CEntityAnimatix::SubmitRenderItem(uint16_t, uint32_t passFlags, const AABB&)
{
    // Needs bit 0 of the pass flags and a visible result; the comparison is negated so that a NaN
    // product is dropped too.
    if ((passFlags & 1) == 0 || !IsDrawable() || !(m_blendFactor * m_alpha > 0.0f))
        return;
    SAnimatixDraw draw;
    draw.worldBox = GetBoundingBox();
    if (r_show_box_animatix.GetInt() != 0)
        if (CLineRender* drawer = m_context.GetLineDrawer())
            drawer->DrawBox3D(kBoxColour, draw.worldBox, kBoxRenderList);
    draw.object = m_object;
    draw.renderList = m_sortGroup;
    draw.hud = m_hud != 0;
    draw.matrix = GetRenderMatrix();
    // Weight 0.5 and alpha 0.8 give 0.4; with m_alphaNotFaced at 0.5 an unfaced panel ends at 0.2.
    draw.alpha = m_blendFactor * m_alpha;
    if (m_faced == 0)
        draw.alpha *= m_alphaNotFaced;
    draw.canvasBox = m_uvBox;
    draw.cullTest = m_cullTest != 0;
    // The mesh goes with the drawing whenever one is held, also when the
    // post-process switch keeps the panel matrix.
    draw.mesh = m_mesh;
    // The record points into the panel's own members, so these pointers hold only while the panel
    // lives and its selection and boxes are unchanged.
    draw.chunkGroups = &m_selected;
    draw.chunkGroupBoxes = m_chunkGroupBoxes.Data();
    draw.chunkGroupBoxCount = m_mesh != nullptr ? m_chunkGroupBoxes.Count() : 0;
    Manager().DrawAnimatix(draw);
}
