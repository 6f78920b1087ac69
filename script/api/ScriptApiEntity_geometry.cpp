// The CEntity natives that answer spatial questions: boxes in the world
// and on the screen, picking, segments and polygon counts.
#include <cmath>

#include "app/SystemServices.h"
#include "core/Geometry3D.h"
#include "core/Vec2.h"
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
    Vec4 rect;
    CScriptObject table = CScriptObject::CreateTable();
    if (entity->GetBoundingBox().ProjectToScreenRect(camera->GetViewProjection(0, CEntityCamera::EYE_MONO), camera->GetNear(),
                                                     Vec2(), rect))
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
