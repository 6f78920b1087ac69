// The controller's bounds and the scripts' questions about them: which
// corners the eye sees, the nearest border, whether the screen centre
// points at the object, its centre.
#include "app/SystemServices.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "physics/controller/PhysicsSystemController.h"
#include "world/Entity.h"
#include "world/EntityCamera.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <set>

namespace
{
// A margin m >= 0 grows each side by m; a negative one grows each axis by
// -m times half the box's extent on that axis.
AABB WithMargin(const AABB& box, float margin)
{
    Vec3 grow(margin, margin, margin);
    // With m = -0.5 and an extent of 4 on one axis, each side moves out by 4 * 0.25 = 1, so that
    // axis becomes 6 long.
    if (margin < 0.0f)
        grow = (box.max - box.min) * (-margin * 0.5f);
    return AABB(box.min - grow, box.max + grow);
}

AABB Union(const AABB& a, const AABB& b)
{
    AABB out = a;
    // Two opposite corners are enough, since both boxes are aligned to the same axes.
    out.AddPoint(b.min);
    out.AddPoint(b.max);
    return out;
}
} // namespace

const AABB& CPhysicsSystemController::GetBounds()
{
    // The box is cached: until something clears m_boundsValid, later calls return it unchanged
    // even if an entity has moved or been hidden.
    if (!m_boundsValid)
    {
        m_bounds = AABB::Empty();
        for (CEntityController* record : m_entities)
        {
            CEntity& entity = *record->GetEntity();
            // Hidden entities add nothing; if none is shown, the empty box is what gets cached.
            if (m_kinds.IsShown(entity))
                m_bounds = Union(m_bounds, entity.GetBoundingBox());
        }
        m_boundsValid = true;
    }
    return m_bounds;
}

AABB CPhysicsSystemController::GetBoundsOfEntities(const std::vector<String>* bodyNames)
{
    // A null or empty list means the whole object and uses the cache; a list with names is
    // measured afresh on each call.
    if (bodyNames == nullptr || bodyNames->empty())
        return GetBounds();
    const std::set<String> names(bodyNames->begin(), bodyNames->end());
    AABB box = AABB::Empty();
    for (CEntityController* record : m_entities)
    {
        CEntity& entity = *record->GetEntity();
        if (m_kinds.IsShown(entity) && names.count(BodyNameOf(entity)) != 0)
            box = Union(box, entity.GetBoundingBox());
    }
    return box;
}

bool CPhysicsSystemController::IsBoundingBoxCornerVisible(const Vec3& eye, int32_t ignoredId, int32_t corner,
                                                          float margin)
{
    const AABB box = GetBounds();
    CPhysicsWorld* physics = PhysicsWorld();
    // Only an entity of another agent than the ignored one hides the target.
    auto blocked = [&](const Vec3& from, const Vec3& to) {
        CPhysicsContactInfo hit;
        // Without a physics world nothing blocks, so every corner counts as visible.
        if (physics == nullptr || !physics->Trace(Vec3ToHk(from), Vec3ToHk(to), PLM_ALL_LEVEL_GEOMETRY, hit, false) ||
            !hit.hit)
            return false;
        // A hit that has no owner blocks as well.
        return hit.info.owner == nullptr || hit.info.owner->GetAgent() != ignoredId;
    };
    // A negative corner means the centre, 0 to 7 the corner itself, and higher values the same
    // corner pushed out by the margin: 11 & 7 gives corner 3.
    Vec3 target = corner < 0 ? box.GetCenter() : box.GetCorner(corner & 7);
    if (corner > 7)
    {
        const AABB grown = WithMargin(box, margin);
        const Vec3 pushed = grown.GetCorner(corner & 7);
        // The way from the real corner to the pushed one is traced first, so a point pushed
        // through a wall is not reported as visible.
        if (blocked(target, pushed))
            return false;
        target = pushed;
    }
    return !blocked(eye, target);
}

float CPhysicsSystemController::NearestBoundingBoxBorder(const Vec3& eye, float margin)
{
    const AABB box = WithMargin(GetBounds(), margin);
    Vec3 entry;
    float fraction = 0.0f;
    // The segment ends at the box's centre, so the entry point is the border met on the way in
    // from the eye.
    if (!box.IntersectSegment(eye, box.GetCenter(), entry, fraction))
        return -1.0f;
    return (entry - eye).Length();
}

float CPhysicsSystemController::BoundingBoxSelected(const std::vector<String>* bodyNames, float margin)
{
    const AABB box = WithMargin(GetBoundsOfEntities(bodyNames), margin);
    CEntityCamera* camera = m_world.GetCamera();
    IRendererService* renderer = m_world.GetServices().renderer;
    // A missing camera or renderer gives the same -1 as a miss.
    if (camera == nullptr || renderer == nullptr)
        return -1.0f;
    // An output of 1920 by 1080 gives the point (960, 540).
    const Vec2 centre(float(renderer->GetOutputWidth()) * 0.5f, float(renderer->GetOutputHeight()) * 0.5f);
    Vec3 nearPoint;
    Vec3 farPoint;
    camera->ScreenToSpace(centre, nearPoint, farPoint);
    Vec3 entry;
    float fraction = 0.0f;
    // The result is a fraction of the way from the near to the far point, not a distance as in
    // NearestBoundingBoxBorder.
    return box.IntersectSegment(nearPoint, farPoint, entry, fraction) ? fraction : -1.0f;
}

Vec3 CPhysicsSystemController::GetCenterOfBoundingBox(const std::vector<String>* bodyNames)
{
    return GetBoundsOfEntities(bodyNames).GetCenter();
}
