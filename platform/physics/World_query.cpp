// The world's queries and the re-filtering of a body's pairs.
#include "platform/physics/World.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/MeshShapes.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/Shapes.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <limits>

namespace kit
{
namespace
{

// One leaf shape's ray test: keeps its hits (all, or the closest below the
// fraction reached so far) with the triangle of a mesh leaf.
class LeafRay final : public btCollisionWorld::RayResultCallback
{
public:
    // One crossing as the leaf test reports it: the fraction runs from 0 at the ray's start to 1
    // at its end, and the normal is in world space. Part and triangle stay at -1 when Bullet
    // supplies no shape info.
    struct Hit
    {
        float fraction;
        btVector3 normal;
        int32_t part;
        int32_t triangle;
    };
    // The base class holds the cut-off fraction, so starting it at maxFraction keeps Bullet from
    // reporting anything farther. The hit list is kept by reference and must outlive the callback.
    LeafRay(const btTransform& leafTransform, bool closest, float maxFraction, std::vector<Hit>& hits)
        : m_leafTransform(leafTransform), m_closest(closest), m_hits(hits)
    {
        m_closestHitFraction = maxFraction;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // A normal given in the leaf's own space is turned by the leaf's rotation only; its
        // translation has no meaning for a direction.
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal : m_leafTransform.getBasis() * result.m_hitNormalLocal;
        Hit hit{result.m_hitFraction, normal, -1, -1};
        if (result.m_localShapeInfo != nullptr)
        {
            hit.part = result.m_localShapeInfo->m_shapePart;
            hit.triangle = result.m_localShapeInfo->m_triangleIndex;
        }
        if (m_closest)
        {
            // Replacing without comparing is enough here, because the cut-off is lowered with each
            // hit and Bullet reports only what lies below it.
            m_hits.assign(1, hit);
            m_closestHitFraction = result.m_hitFraction;
        }
        else
            m_hits.push_back(hit);
        m_collisionObject = result.m_collisionObject;
        // In closest mode this is the lowered cut-off; when all hits are wanted it is still the
        // starting one, so a mesh goes on reporting triangles behind the first.
        return m_closestHitFraction;
    }

private:
    btTransform m_leafTransform;
    bool m_closest;
    std::vector<Hit>& m_hits;
};

// The broadphase walk of a ray: every body whose box the ray crosses is
// tested through the world's filter (the body's own word, then each list
// child's), leaf by leaf.
class RayTraversal final : public btBroadphaseRayCallback
{
public:
    // Bullet's tree walk reads the inverse direction, the signs and the maximum length from the
    // base class, so they must be filled before Run. The ray itself is kept by reference.
    RayTraversal(const RayInput& ray, const GroupFilter* filter, bool closest, std::vector<RayHit>& hits)
        : m_ray(ray), m_filter(filter), m_closest(closest), m_hits(hits), m_from(ToBt(ray.from)), m_to(ToBt(ray.to))
    {
        m_fromTransform.setIdentity();
        m_fromTransform.setOrigin(m_from);
        m_toTransform.setIdentity();
        m_toTransform.setOrigin(m_to);
        const btVector3 direction = (m_to - m_from).normalized();
        for (int i = 0; i < 3; ++i)
        {
            // An axis the ray does not move along gets a huge inverse instead of a division by
            // zero. A direction of (0, 0, -1) gives inverses (large, large, -1) and signs (0, 0,
            // 1).
            m_rayDirectionInverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0 ? 1 : 0;
        }
        // With a unit direction this is the ray's length: from (0, 0, 0) to (0, 0, -10) it is 10.
        m_lambda_max = direction.dot(m_to - m_from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        // A hit at the very start cannot be beaten, so no further body is worth testing.
        if (m_closest && m_bestFraction == 0.0f)
            return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Phantoms are sorted out before OwnerOf is asked. They are filtered by their collision
        // word alone, while a body is handed to the filter whole.
        if (Phantom* phantom = PhantomOf(object))
        {
            if (m_filter == nullptr || m_filter->IsRayWordEnabled(m_ray, phantom->GetCollisionFilterInfo()))
                TestPhantom(*phantom, *object);
            return true;
        }
        RigidBody* body = OwnerOf(object);
        if (body == nullptr || (m_filter != nullptr && !m_filter->IsRayCollidableEnabled(m_ray, *body)))
            return true;
        TestBody(*body, *object);
        return true;
    }

    void Run(btBroadphaseInterface& broadphase)
    {
        broadphase.rayTest(m_from, m_to, *this);
    }

private:
    void TestBody(RigidBody& body, const btCollisionObject& object)
    {
        const Shape& shape = body.GetShape();
        const ShapeBridge& bridge = shape.GetBridge();
        const btTransform& world = object.getWorldTransform();
        // A lone shape stands at the body's own transform. A compound's leaves need their entry's
        // transform on top of it.
        if (!bridge.IsTopCompound())
        {
            TestLeaf(body, object, *bridge.GetEntries().front().shape, world, bridge.GetEntries().front());
            return;
        }
        const auto* compound = static_cast<const btCompoundShape*>(bridge.GetTop());
        const bool isList = shape.GetType() == SHAPE_LIST;
        auto test = [&](int index) {
            // The compound's child index is translated into an entry index first; the two
            // numberings are not taken to be equal.
            const ShapeBridge::Entry& entry = bridge.GetEntries()[size_t(bridge.EntryOfTopIndex(index))];
            // Only a list has children the filter may refuse one by one. Other compounds were
            // settled by the body's own test in process, and a null filter lets each child
            // through.
            if (isList && m_filter != nullptr &&
                !m_filter->IsRayShapeChildEnabled(m_ray, static_cast<const ListShape&>(shape), uint32_t(entry.child)))
                return;
            // The entry's transform is relative to the body: with an unrotated body at (10, 0, 0)
            // and an entry offset of (0, 2, 0), the leaf is tested at (10, 2, 0).
            TestLeaf(body, object, *entry.shape, world * entry.transform, entry);
        };
        // A compound without a tree, or with an empty one, has its children tested one after
        // another.
        const btDbvt* tree = compound->getDynamicAabbTree();
        if (tree == nullptr || tree->m_root == nullptr)
        {
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(i);
            return;
        }
        // Only the children whose boxes the ray crosses, through the
        // compound's own tree (in its local space).
        struct SChildren : btDbvt::ICollide
        {
            std::vector<int>& found;
            explicit SChildren(std::vector<int>& out) : found(out) {}
            void Process(const btDbvtNode* leaf) override { found.push_back(leaf->dataAsInt); }
        };
        // The indices are gathered first and tested after the walk. The vector is a member so its
        // storage serves the next body too.
        m_children.clear();
        SChildren children(m_children);
        // The tree's boxes are in the compound's space, so both ends of the ray are brought there.
        // The exact leaf tests still use the world-space ray, which keeps their fractions
        // comparable between bodies.
        const btTransform toLocal = world.inverse();
        btDbvt::rayTest(tree->m_root, toLocal * m_from, toLocal * m_to, children);
        for (int index : m_children)
            test(index);
    }

    // The phantom's collision shape is tested as a whole, so its hits carry no child or shape
    // keys.
    void TestPhantom(Phantom& phantom, const btCollisionObject& object)
    {
        m_leafHits.clear();
        const btTransform& transform = object.getWorldTransform();
        // In closest mode the best fraction so far is the cut-off: after a hit at 0.3, this test
        // can only add one nearer than 0.3.
        LeafRay callback(transform, m_closest, m_closest ? m_bestFraction : 1.0f, m_leafHits);
        btCollisionWorld::rayTestSingle(m_fromTransform, m_toTransform, const_cast<btCollisionObject*>(&object),
                                        object.getCollisionShape(), transform, callback);
        for (const LeafRay::Hit& leafHit : m_leafHits)
        {
            RayHit hit;
            hit.phantom = &phantom;
            Keep(hit, leafHit);
        }
    }

    // Fills the hit's point and keeps it (the closest, or every one).
    void Keep(RayHit& hit, const LeafRay::Hit& leafHit)
    {
        hit.fraction = leafHit.fraction;
        // The point is found along the original ray: from (0, 0, 0) to (0, 0, -10) a fraction of
        // 0.25 gives (0, 0, -2.5). Clearing w stops whatever the ray's ends carried there from
        // reaching the caller.
        hit.position = m_ray.from + (m_ray.to - m_ray.from) * leafHit.fraction;
        hit.position.w = 0.0f;
        hit.normal = FromBt(leafHit.normal);
        if (m_closest)
        {
            // No comparison is needed, since the leaf test was started with m_bestFraction as its
            // limit. Lowering it here passes the limit on to the leaves and bodies still to come.
            m_hits.assign(1, hit);
            m_bestFraction = leafHit.fraction;
        }
        else
            m_hits.push_back(hit);
    }

    void TestLeaf(RigidBody& body, const btCollisionObject& object, const btCollisionShape& leaf,
                  const btTransform& transform, const ShapeBridge::Entry& entry)
    {
        m_leafHits.clear();
        LeafRay callback(transform, m_closest, m_closest ? m_bestFraction : 1.0f, m_leafHits);
        btCollisionWorld::rayTestSingle(m_fromTransform, m_toTransform, const_cast<btCollisionObject*>(&object), &leaf,
                                        transform, callback);
        for (const LeafRay::Hit& leafHit : m_leafHits)
        {
            RayHit hit;
            hit.body = &body;
            hit.childKey = entry.child;
            // Keys are written in pairs from the outside in: child and inner index for a compound,
            // then zero and the packed triangle for a mesh. A mesh inside a list fills four slots,
            // a lone mesh the first two.
            uint32_t keys = 0;
            if (entry.child >= 0)
            {
                hit.shapeKeys[keys++] = entry.child;
                hit.shapeKeys[keys++] = entry.inner >= 0 ? entry.inner : 0;
            }
            if (entry.mesh != nullptr && leafHit.part >= 0)
            {
                // The part goes into the top bits and the triangle into the rest. With 8 bits,
                // part 2 and triangle 5 give (2 << 24) | 5 = 33554437; the triangle index must fit
                // the lower 24 bits or it would run into the part.
                const uint32_t bits = entry.mesh->GetSubpartBits();
                hit.shapeKeys[keys++] = 0;
                hit.shapeKeys[keys++] = int32_t((uint32_t(leafHit.part) << (32 - bits)) | uint32_t(leafHit.triangle));
            }
            Keep(hit, leafHit);
        }
    }

    const RayInput& m_ray;
    const GroupFilter* m_filter;
    bool m_closest;
    std::vector<RayHit>& m_hits;
    std::vector<LeafRay::Hit> m_leafHits;
    std::vector<int> m_children;
    btVector3 m_from;
    btVector3 m_to;
    btTransform m_fromTransform;
    btTransform m_toTransform;
    // Starts at the ray's end and is lowered only in closest mode.
    float m_bestFraction = 1.0f;
};

// The deepest point of one body against the others the filter pairs it with.
class DeepestContact final : public btCollisionWorld::ContactResultCallback
{
public:
    DeepestContact(const btCollisionObject& self, const GroupFilter* filter, uint32_t word)
        : m_self(self), m_filter(filter), m_word(word)
    {
    }
    // This replaces Bullet's group and mask test with the kit's filter. The body itself and
    // objects that are not rigid bodies are left out; without a filter, every other owned body
    // counts.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == &m_self || other->getInternalType() != btCollisionObject::CO_RIGID_BODY)
            return false;
        const RigidBody* body = OwnerOf(other);
        return body != nullptr && (m_filter == nullptr || m_filter->IsCollisionEnabled(m_word, body->GetCollisionFilterInfo()));
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Negative distances are penetration, so the smallest is the deepest: 0.01, -0.03 and
        // -0.02 leave -0.03.
        deepest = std::min(deepest, float(point.getDistance()));
        return 0;
    }
    float deepest = std::numeric_limits<float>::infinity();

private:
    const btCollisionObject& m_self;
    const GroupFilter* m_filter;
    uint32_t m_word;
};

// Every pair that involves one proxy, for removal.
class PairsOfProxy final : public btOverlapCallback
{
public:
    PairsOfProxy(btBroadphaseProxy* proxy, btOverlapFilterCallback& filter) : m_proxy(proxy), m_filter(filter) {}
    bool processOverlap(btBroadphasePair& pair) override
    {
        // Returning true makes the pair cache remove the pair. Pairs of other proxies are kept
        // without asking the filter.
        if (pair.m_pProxy0 != m_proxy && pair.m_pProxy1 != m_proxy)
            return false;
        return !m_filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }

private:
    btBroadphaseProxy* m_proxy;
    btOverlapFilterCallback& m_filter;
};

// Only gathers the proxies; callers work through the list once the broadphase walk is over.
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

// The points of one pair test, the body's side turned toward the query.
class PairPoints final : public btCollisionWorld::ContactResultCallback
{
public:
    PairPoints(const btCollisionObject& body, float tolerance, const std::function<void(const CdPoint&)>& add)
        : m_body(body), m_add(add)
    {
        // Bullet takes this as the separation up to which points are still reported, so near
        // misses within the tolerance count as well as touching points.
        m_closestDistanceThreshold = tolerance;
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partA, int indexA,
                             const btCollisionObjectWrapper* b, int partB, int indexB) override
    {
        CdPoint out;
        out.body = OwnerOf(&m_body);
        // Either object may arrive as A or B, so the body's side is found by comparing objects and
        // not by the order of the call.
        const bool bodyIsB = b->getCollisionObject() == &m_body;
        // Bullet's normal points from B toward A. When the body is A it is reversed, so it leads
        // from the body to the query in both cases.
        const btVector3 normal = bodyIsB ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        out.position = FromBt(bodyIsB ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
        out.normal = FromBt(normal);
        // The distance travels in the normal's w, and must be written after the normal, whose
        // assignment replaces the whole vector.
        out.normal.w = point.getDistance();
        out.bodyPart = bodyIsB ? partB : partA;
        out.bodyIndex = bodyIsB ? indexB : indexA;
        m_add(out);
        return 0;
    }

private:
    const btCollisionObject& m_body;
    const std::function<void(const CdPoint&)>& m_add;
};

} // namespace

// Candidates come from the phantom's own overlap list, and the filter used is the caller's, not
// the world's. The callback runs with the world locked.
void World::GetClosestPoints(const Phantom& phantom, const GroupFilter& filter, float tolerance,
                             const std::function<void(const CdPoint&)>& add) const
{
    ScopedLock lock(*this);
    std::vector<RigidBody*> bodies;
    phantom.GetOverlappingBodies(bodies);
    btCollisionObject& ghost = phantom.GetBridge();
    for (RigidBody* body : bodies)
    {
        if (!filter.IsCollisionEnabled(phantom.GetCollisionFilterInfo(), body->GetCollisionFilterInfo()))
            continue;
        btCollisionObject& other = body->GetBridge();
        QueryPairScope scope(&ghost, &other, &filter);
        PairPoints points(other, tolerance, add);
        m_bullet->contactPairTest(&ghost, &other, points);
    }
}

// Returns false and leaves hit untouched when nothing is struck; in closest mode the list holds
// one hit at most.
bool World::CastRay(const RayInput& ray, RayHit& hit) const
{
    ScopedLock lock(*this);
    std::vector<RayHit> hits;
    RayTraversal traversal(ray, m_filter, true, hits);
    traversal.Run(m_bullet->GetBroadphase());
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

// Hits are appended to what the caller's vector already holds, in the order of the broadphase walk
// and not sorted by fraction.
void World::CastRayAll(const RayInput& ray, std::vector<RayHit>& hits) const
{
    ScopedLock lock(*this);
    RayTraversal traversal(ray, m_filter, false, hits);
    traversal.Run(m_bullet->GetBroadphase());
}

void World::GetClosestPointsOfBody(const RigidBody& body, const Transform& at, const GroupFilter* filter,
                                   float tolerance, const std::function<void(const CdPoint&)>& add) const
{
    ScopedLock lock(*this);
    if (filter == nullptr)
        filter = m_filter;
    // The body's collision object stands at the asked place for the query
    // only; its broadphase entry is not touched.
    BodyBridge& self = body.GetBridge();
    // Kept so the body can be put back after the loop. The callback runs while the body still
    // stands at the asked place.
    const btTransform saved = self.getWorldTransform();
    const btTransform place = ToBt(at);
    self.setWorldTransform(place);
    btVector3 low, high;
    // The box is worked out anew for the asked place, because the proxy still has the old one.
    // Growing it by the tolerance finds bodies that are near without overlapping.
    self.getCollisionShape()->getAabb(place, low, high);
    const btVector3 margin(tolerance, tolerance, tolerance);
    ProxiesInBox inBox;
    m_bullet->GetBroadphase().aabbTest(low - margin, high + margin, inBox);
    const bool selfIsList = body.GetShape().GetType() == SHAPE_LIST;
    for (btBroadphaseProxy* proxy : inBox.found)
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const RigidBody* other = OwnerOf(object);
        // The body's own proxy may lie in the searched box, and objects without an owning body
        // have nothing to report.
        if (object == &self || other == nullptr)
            continue;
        // Lists are filtered child by child in the back-end's hooks.
        if (filter != nullptr && !selfIsList && other->GetShape().GetType() != SHAPE_LIST &&
            !filter->IsCollisionEnabled(body.GetCollisionFilterInfo(), other->GetCollisionFilterInfo()))
            continue;
        QueryPairScope scope(&self, object, filter);
        PairPoints points(*object, tolerance, add);
        m_bullet->contactPairTest(&self, object, points);
    }
    self.setWorldTransform(saved);
}

// The result is infinity when nothing the filter allows is in contact, and negative when the body
// penetrates another.
float World::GetDeepestContact(const RigidBody& body) const
{
    ScopedLock lock(*this);
    const btCollisionObject& object = body.GetBridge();
    DeepestContact callback(object, m_filter, body.GetCollisionFilterInfo());
    m_bullet->contactTest(const_cast<btCollisionObject*>(&object), callback);
    return callback.deepest;
}

void World::UpdateCollisionFilterOnBody(RigidBody& body, RefilterMode mode)
{
    ScopedLock lock(*this);
    if (body.GetWorld() != this)
        return;
    BodyBridge& b = body.GetBridge();
    btBroadphaseProxy* proxy = b.getBroadphaseHandle();
    // Without a proxy the body has no pairs to refilter.
    if (proxy == nullptr)
        return;
    btOverlappingPairCache* pairs = m_bullet->getPairCache();
    btOverlapFilterCallback& filter = *pairs->getOverlapFilterCallback();
    // Removal runs in each mode and drops the pairs the filter now refuses. Only a full refilter
    // also looks for pairs that have become allowed.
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
    // A sleeping body would not react to a lost or gained support, so it is woken by force. A
    // fixed body has no motion to resume.
    if (body.GetMotionType() != MOTION_FIXED)
        b.activate(true);
}

} // namespace kit
