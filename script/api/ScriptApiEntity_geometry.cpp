// The CEntity natives that answer spatial questions: boxes in the world
// and on the screen, picking, segments and polygon counts.
#include <cmath>

#include "app/SystemServices.h"
#include "core/Geometry3D.h"
#include "core/MathConstants.h"
#include "core/Matrix44.h"
#include "core/Vec2.h"
#include "entities/EntityAnimatix.h"
#include "entities/EntityMesh.h"
#include "resources/GeometryBaseRes.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// The line drawer's list of the bounding boxes.
constexpr uint32_t kBoxRenderList = 38;
// The collision filter of the level geometry (scripts' All_LevelGeometry).
constexpr uint32_t kLevelGeometryFilter = 0x44012018u;

// Corner i of the box: bit 0 max x, bit 1 max y, bit 2 max z.
Vec3 Corner(const AABB& box, int i)
{
    return Vec3((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z);
}

CScriptObject BoxTable(const AABB& box)
{
    CScriptObject table = CScriptObject::CreateTable();
    table.SetValue("MinX", box.min.x);
    table.SetValue("MinY", box.min.y);
    table.SetValue("MinZ", box.min.z);
    table.SetValue("MaxX", box.max.x);
    table.SetValue("MaxY", box.max.y);
    table.SetValue("MaxZ", box.max.z);
    return table;
}

// The back buffer's size in pixels (0 without a renderer).
Vec2 ScreenSize(CWorld& world)
{
    IRendererService* renderer = world.GetServices().renderer;
    return renderer ? Vec2(float(renderer->GetRenderWidth()), float(renderer->GetRenderHeight())) : Vec2();
}

// Tests start..end against the box: on a hit the entry point becomes the
// last hit point and the fraction along the segment is answered; -1 else.
float Pick(const Vec3& start, const Vec3& end, const AABB& box, float& fraction)
{
    Vec3 hit;
    if (!box.IntersectSegment(start, end, hit, fraction))
        return -1.0f;
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        state->lastHit = hit;
    return fraction;
}
}

CScriptObject EntityGetBoundingBox(CEntity* entity)
{
    return entity ? BoxTable(entity->GetBoundingBox()) : CScriptObject();
}

Vec3 EntityGetCenterOfBoundingBox(CEntity* entity)
{
    if (!entity)
        return Vec3();
    const AABB box = entity->GetBoundingBox();
    return (box.min + box.max) * 0.5f;
}

CScriptObject EntityGetBoundingBox2D(CEntity* entity)
{
    CEntityCamera* camera = entity ? entity->GetWorld().GetCamera() : nullptr;
    if (!camera)
        return CScriptObject();
    const Vec2 size = ScreenSize(entity->GetWorld());
    Matrix44 viewProjection = camera->GetViewProjection(0, CEntityCamera::EYE_MONO);
    AABB box;
    // A 2D-animation panel's world box is the axis-aligned hull of its
    // tilted canvas; its own box through its render matrix hugs the canvas.
    if (auto* panel = (entity->GetTypeFlags() & TYPE_ANIMATIX) != 0 ? dynamic_cast<CEntityAnimatix*>(entity) : nullptr)
    {
        if (panel->GetTransformNode() != CEntity::NO_NODE)
            entity->GetWorld().GetTransformManager().UpdateIfDirty(panel->GetTransformNode());
        box = panel->GetLocalBounds();
        viewProjection = panel->GetRenderMatrix() * viewProjection;
    }
    else
        box = entity->GetBoundingBox();
    // A box with any corner behind the near limit has no rectangle.
    bool inFront = true;
    for (int corner = 0; corner < 8 && inFront; ++corner)
        inFront = viewProjection.TransformPoint4(Corner(box, corner)).w >= camera->GetNear();
    Vec4 rect;
    CScriptObject table = CScriptObject::CreateTable();
    if (inFront && box.ProjectToScreenRect(viewProjection, camera->GetNear(), Vec2(), rect))
    {
        table.SetValue("MinX", size.x * rect.x);
        table.SetValue("MaxY", size.y * (1.0f - rect.y));
        table.SetValue("MaxX", size.x * rect.z);
        table.SetValue("MinY", size.y * (1.0f - rect.w));
    }
    else
        for (const char* key : {"MinX", "MaxY", "MaxX", "MinY"})
            table.SetValue(key, -1.0f);
    return table;
}

CScriptObject EntityGetChunkBoundingBox(CEntity* entity, const char* chunk)
{
    auto* mesh = entity && (entity->GetTypeFlags() & TYPE_MESH) ? dynamic_cast<CEntityMesh*>(entity) : nullptr;
    return mesh ? BoxTable(mesh->GetChunkBoundingBox(String(chunk ? chunk : ""))) : CScriptObject();
}

void CableSetTemplate(CEntity*, CScriptObject) {}

Vec3 EntityClosestPointOnSegment3D(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz)
{
    return ClosestPointOnSegment(Vec3(px, py, pz), Vec3(ax, ay, az), Vec3(bx, by, bz));
}

float EntityBoundingBoxSelected(CEntity* entity, float margin)
{
    CEntityCamera* camera = entity ? entity->GetWorld().GetCamera() : nullptr;
    if (!camera)
        return -1.0f;
    const Vec2 size = ScreenSize(entity->GetWorld());
    Vec3 nearPoint, farPoint;
    camera->ScreenToSpace(Vec2(size.x * 0.5f, size.y * 0.5f), nearPoint, farPoint);
    float fraction = 0.0f;
    return Pick(nearPoint, farPoint, GrowBox(entity->GetBoundingBox(), margin), fraction);
}

float EntityNearestBoundingBoxBorder(float x, float y, float z, CEntity* entity, float margin)
{
    if (!entity)
        return -1.0f;
    const AABB box = entity->GetBoundingBox();
    const Vec3 from(x, y, z);
    const Vec3 centre = (box.min + box.max) * 0.5f;
    float fraction = 0.0f;
    if (Pick(from, centre, GrowBox(box, margin), fraction) < 0.0f)
        return -1.0f;
    return (centre - from).Length() * fraction;
}

Vec3 EntityGetPositionFromScreen(float x, float y)
{
    CWorld* world = CScriptApiState::GetCurrent() ? CScriptApiState::GetCurrent()->GetWorld() : nullptr;
    CEntityCamera* camera = world ? world->GetCamera() : nullptr;
    const Vec2 size = world ? ScreenSize(*world) : Vec2();
    Matrix44 inverse;
    if (!camera || size.x <= 0.0f || size.y <= 0.0f ||
        !MatrixInverse(camera->GetProjection(0, CEntityCamera::EYE_MONO), inverse))
        return Vec3(1.0f, 0.0f, 0.0f);
    const Vec4 view = inverse.Transform(Vec4(2.0f * x / size.x - 1.0f, 1.0f - 2.0f * y / size.y, 0.0f, 1.0f));
    Vec3 direction = view.w != 0.0f ? view.XYZ() / view.w : Vec3();
    if (direction.Normalise() <= kGeomEpsilon)
        return Vec3(1.0f, 0.0f, 0.0f);
    // View space to the camera's axes: x right, y forward, z up.
    return Vec3(direction.x, -direction.z, direction.y);
}

Vec3 EntityScreenToSpace(float x, float y, float distance)
{
    CWorld* world = CScriptApiState::GetCurrent() ? CScriptApiState::GetCurrent()->GetWorld() : nullptr;
    CEntityCamera* camera = world ? world->GetCamera() : nullptr;
    if (!camera)
        return Vec3();
    // Here y counts from the bottom edge; the camera counts from the top.
    Vec3 nearPoint, farPoint;
    camera->ScreenToSpace(Vec2(x, ScreenSize(*world).y - y), nearPoint, farPoint);
    Vec3 direction = farPoint - nearPoint;
    if (direction.Normalise() <= kGeomEpsilon)
        direction = Vec3(1.0f, 0.0f, 0.0f);
    return nearPoint + direction * distance;
}

void EntityDrawBoundingBox(CEntity* entity, int32_t colour)
{
    IWorldDrawing* drawing = entity ? entity->GetWorld().GetServices().drawing : nullptr;
    if (!drawing)
        return;
    const AABB box = entity->GetBoundingBox();
    // The twelve edges: each corner to the corners one bit away.
    for (int corner = 0; corner < 8; ++corner)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((corner & bit) == 0)
                drawing->DrawLine3D(uint32_t(colour), Corner(box, corner), Corner(box, corner | bit), kBoxRenderList);
}

bool EntityIsBoundingBoxCornerVisible(float x, float y, float z, CEntity* entity, int32_t agentId, int32_t corner,
                                      float margin)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!entity || !state)
        return false;
    IScriptRays& rays = state->GetRays();
    // A hit counts as seen through only on a body of the agent itself.
    const auto clear = [&](const Vec3& from, const Vec3& to) {
        CEntity* hit = nullptr;
        return !rays.Trace(from, to, kLevelGeometryFilter, hit) || (hit && hit->GetAgent() == agentId);
    };
    const AABB box = entity->GetBoundingBox();
    Vec3 target = corner < 0 ? (box.min + box.max) * 0.5f : Corner(box, corner & 7);
    if (corner > 7)
    {
        const Vec3 pushed = Corner(GrowBox(box, margin), corner & 7);
        if (!clear(target, pushed))
            return false;
        target = pushed;
    }
    return clear(Vec3(x, y, z), target);
}

Vec3 EntityLastHit()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? state->lastHit : Vec3();
}

int32_t EntityGetPolyCount(int32_t id)
{
    auto* mesh = dynamic_cast<CEntityMesh*>(FindEntityWithFlags(id, TYPE_MESH));
    if (!mesh)
        return 0;
    IVisibilityScene& scene = mesh->GetWorld().GetVisibilityScene();
    int32_t polygons = 0;
    // The part count is read again after every part.
    for (uint32_t i = 0; i < mesh->GetRenderItemCount(); ++i)
    {
        const uint16_t handle = mesh->GetRenderItemSceneHandle(i);
        if (handle != 0xFFFF && !scene.WasVisible(handle))
            continue;
        CGeometryBaseRes* geometry = mesh->GetGeometry();
        const uint32_t chunk = mesh->GetRenderItem(i);
        if (geometry && chunk < geometry->GetDescription().chunks.size())
            polygons += int32_t(geometry->GetDescription().chunks[chunk].triangleCount);
    }
    return polygons;
}

int32_t EntityGetPolyCountShadows(int32_t) { return 0; }
}
