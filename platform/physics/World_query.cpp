// The world's queries and the re-filtering of a body's pairs.
#include "platform/physics/World.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Shapes.h"

namespace kit
{
namespace
{

// Collects ray hits through the world's filter: the body's own word first,
// then, for a body whose shape is a list, the child's word.
class FilteredRay final : public btCollisionWorld::RayResultCallback
{
public:
    FilteredRay(const RayInput& ray, const GroupFilter* filter, bool closest, std::vector<RayHit>& hits)
        : m_ray(ray), m_filter(filter), m_closest(closest), m_hits(hits)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const RigidBody* body = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return body != nullptr && (m_filter == nullptr || m_filter->IsRayCollidableEnabled(m_ray, *body));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        RigidBody* body = OwnerOf(result.m_collisionObject);
        int32_t child = -1;
        const Shape& shape = body->GetShape();
        if (result.m_localShapeInfo != nullptr)
            child = shape.GetBridge().ChildOfTopIndex(result.m_localShapeInfo->m_triangleIndex);
        if (child >= 0 && shape.GetType() == SHAPE_LIST && m_filter != nullptr &&
            !m_filter->IsRayShapeChildEnabled(m_ray, static_cast<const ListShape&>(shape), uint32_t(child)))
            return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        RayHit hit;
        hit.body = body;
        hit.childKey = child;
        hit.fraction = result.m_hitFraction;
        hit.position = m_ray.from + (m_ray.to - m_ray.from) * result.m_hitFraction;
        hit.position.w = 0.0f;
        hit.normal = FromBt(normal);
        m_collisionObject = result.m_collisionObject;
        if (m_closest)
        {
            m_hits.assign(1, hit);
            m_closestHitFraction = result.m_hitFraction;
        }
        else
            m_hits.push_back(hit);
        return m_closestHitFraction;
    }

private:
    const RayInput& m_ray;
    const GroupFilter* m_filter;
    bool m_closest;
    std::vector<RayHit>& m_hits;
};

// Every pair that involves one proxy, for removal.
class PairsOfProxy final : public btOverlapCallback
{
public:
    PairsOfProxy(btBroadphaseProxy* proxy, btOverlapFilterCallback& filter) : m_proxy(proxy), m_filter(filter) {}
    bool processOverlap(btBroadphasePair& pair) override
    {
        if (pair.m_pProxy0 != m_proxy && pair.m_pProxy1 != m_proxy)
            return false;
        return !m_filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }

private:
    btBroadphaseProxy* m_proxy;
    btOverlapFilterCallback& m_filter;
};

class ProxiesInBox final : public btBroadphaseAabbCallback
{
public:
    bool process(const btBroadphaseProxy* proxy) override
    {
        found.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
    }
    std::vector<btBroadphaseProxy*> found;
};

} // namespace

bool World::CastRay(const RayInput& ray, RayHit& hit) const
{
    ScopedLock lock(*this);
    std::vector<RayHit> hits;
    FilteredRay callback(ray, m_filter, true, hits);
    m_bullet->rayTest(ToBt(ray.from), ToBt(ray.to), callback);
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

void World::CastRayAll(const RayInput& ray, std::vector<RayHit>& hits) const
{
    ScopedLock lock(*this);
    FilteredRay callback(ray, m_filter, false, hits);
    m_bullet->rayTest(ToBt(ray.from), ToBt(ray.to), callback);
}

void World::UpdateCollisionFilterOnBody(RigidBody& body, RefilterMode mode)
{
    ScopedLock lock(*this);
    if (body.GetWorld() != this)
        return;
    BodyBridge& b = body.GetBridge();
    btBroadphaseProxy* proxy = b.getBroadphaseHandle();
    if (proxy == nullptr)
        return;
    btOverlappingPairCache* pairs = m_bullet->getPairCache();
    btOverlapFilterCallback& filter = *pairs->getOverlapFilterCallback();
    PairsOfProxy removal(proxy, filter);
    pairs->processAllOverlappingPairs(&removal, &m_bullet->GetDispatcher());
    if (mode == REFILTER_FULL)
    {
        // Pairs the new word allows among the boxes the body overlaps now;
        // the cache keeps the ones it has and asks the filter for the rest.
        ProxiesInBox inBox;
        m_bullet->GetBroadphase().aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, inBox);
        for (btBroadphaseProxy* other : inBox.found)
            if (other != proxy && pairs->findPair(proxy, other) == nullptr)
                pairs->addOverlappingPair(proxy, other);
    }
    if (body.GetMotionType() != MOTION_FIXED)
        b.activate(true);
}

} // namespace kit
