// The physics world's ray and penetration queries.
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsWorld.h"

#include "physics/Phantom.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/Phantom.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <vector>

namespace
{
// The layer mask travels in the ray's filterInfo, which here is a set of layer bits and not a
// filter word like the one a body carries.
kit::RayInput MakeRay(const kit::Vector4& from, const kit::Vector4& to, uint32_t mask)
{
    kit::RayInput ray;
    ray.from = from;
    ray.to = to;
    ray.filterInfo = mask;
    return ray;
}

// Writes the geometric part of a hit. Info, material names and mesh part are DescribeHit's share,
// and a hit without a body leaves those as the caller passed them.
void FillHitPoint(const kit::Vector4& from, const kit::Vector4& to, const kit::RayHit& hit, CPhysicsContactInfo& out)
{
    out.hitFraction = hit.fraction;
    // The fraction runs from the start to the end of the ray: from x = 0 to x = 10, a fraction of
    // 0.25 puts the hit at x = 2.5.
    out.hitPosition = from + (to - from) * hit.fraction;
    out.hitNormal = hit.normal;
    out.hitBody = hit.body;
    out.hit = true;
}

// A body whose record is not an entity info but stands for an entity (a
// character's capsule): the record names that entity as an entity body, so
// the hit's entity, agent id and agent are the creature's; it has no bone,
// no mesh part and no material. A record that names no entity leaves the
// description as it was.
void DescribeStandInHit(const CPhysicsUserData* data, CPhysicsContactInfo& out)
{
    CEntity* entity = data != nullptr ? data->GetHitEntity() : nullptr;
    if (entity == nullptr)
        return;
    // A fresh info first, so no field of an earlier hit in the same out survives beside the new
    // owner.
    out.info = CPhysicsEntityInfo();
    out.info.owner = entity;
    out.info.ownerKind = POK_ENTITY;
    out.materialName = String();
    out.diffuseName = String();
    out.ClearMeshPart();
}

// The body, owner and mesh part of a hit, and its material on request.
void DescribeHit(const kit::RayHit& hit, bool wantMaterial, CPhysicsContactInfo& out)
{
    if (hit.body == nullptr)
        return;
    const CPhysicsEntityInfo* info = GetEntityInfo(hit.body->GetUserData());
    if (info == nullptr)
    {
        // The user data may still be null here; DescribeStandInHit checks that before it asks for
        // an entity.
        DescribeStandInHit(static_cast<const CPhysicsUserData*>(hit.body->GetUserData()), out);
        return;
    }
    out.info = *info;
    // The description is a copy of the body's info, without the link to its contact subscription.
    out.info.contactSubscription = nullptr;
    if (info->ownerKind == POK_RAGDOLL_BONE)
    {
        out.materialName = String();
        out.diffuseName = String();
        out.ClearMeshPart();
        return;
    }
    if (info->ownerKind != POK_ENTITY)
        return;
    CEntity* owner = info->owner;
    // Also the null check for owner: the code below the mesh part test dereferences it and is
    // reached only when enabled is true.
    const bool enabled = owner != nullptr && (owner->GetFlags() & CEntity::FLAG_ENABLED) != 0;
    // The mesh part is decoded into a copy that replaces out only on success, so a failed decode
    // leaves nothing half written there.
    CPhysicsContactInfo part = out;
    if (!wantMaterial || !enabled ||
        !DecodeMeshPart(hit.body->GetShape(), hit.shapeKeys, kit::RayHit::MaxShapeKeys, part))
    {
        out.ClearMeshPart();
        return;
    }
    out = part;
    String material;
    String diffuse;
    bool allowsDecals = false;
    IWorldEntityKinds* kinds = owner->GetWorld().GetServices().entityKinds;
    // Reads out.geometryChunk, so the decoded part must already have been taken over into out.
    if (kinds == nullptr || !kinds->GetChunkMaterial(*owner, out.geometryChunk, material, diffuse, allowsDecals))
    {
        // A failed look-up may have filled one of the strings, so both are emptied before they are
        // handed on.
        material = String();
        diffuse = String();
    }
    out.materialName = material;
    out.diffuseName = diffuse;
}
} // namespace

bool CPhysicsWorld::Trace(const kit::Vector4& from, const kit::Vector4& to, uint32_t layerMask,
                          CPhysicsContactInfo& out, bool wantMaterial) const
{
    // With the world down, out stays untouched, out.hit included, so callers should go by the
    // return value.
    if (!IsUp())
        return false;
    kit::RayHit hit;
    if (!m_kitWorld->CastRay(MakeRay(from, to, layerMask), hit))
    {
        out.hit = false;
        return false;
    }
    FillHitPoint(from, to, hit, out);
    DescribeHit(hit, wantMaterial, out);
    return true;
}

uint32_t CPhysicsWorld::TraceMulti(const kit::Vector4& from, const kit::Vector4& to, uint32_t layerMask,
                                   std::vector<CPhysicsContactInfo>& out, bool wantMaterial) const
{
    std::vector<kit::RayHit> hits;
    if (IsUp())
        m_kitWorld->CastRayAll(MakeRay(from, to, layerMask), hits);
    // With the world down, hits is empty, so out is emptied too and the result is 0.
    out.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        FillHitPoint(from, to, hits[i], out[i]);
        DescribeHit(hits[i], wantMaterial, out[i]);
    }
    return uint32_t(hits.size());
}

bool CPhysicsWorld::TraceWater(const kit::Vector4& from, const kit::Vector4& to, CPhysicsContactInfo& out) const
{
    if (!IsUp())
        return false;
    // Every hit, so a trigger or a body in front does not hide the water.
    std::vector<kit::RayHit> hits;
    m_kitWorld->CastRayAll(MakeRay(from, to, LayerBit(g_PhantomLayer)), hits);
    const kit::RayHit* closest = nullptr;
    const IPhantom* water = nullptr;
    for (const kit::RayHit& hit : hits)
    {
        // The whole word is compared, not just its layer, so a phantom with further bits set is
        // passed over. Of equal fractions the first wins: with hits at 0.6, 0.3 and 0.3 the second
        // replaces the first and the third is skipped.
        if (hit.phantom == nullptr || hit.phantom->GetCollisionFilterInfo() != g_PhantomLayer ||
            (closest != nullptr && hit.fraction >= closest->fraction))
            continue;
        // The cast is unchecked: a phantom with exactly this word must carry an IPhantom or null
        // as its user data.
        const auto* owner = static_cast<const IPhantom*>(hit.phantom->GetUserData());
        if (owner != nullptr && owner->GetPhantomKind() == PHANTOM_KIND_WATER)
        {
            // Points into hits, which must not change before FillHitPoint has read the entry.
            closest = &hit;
            water = owner;
        }
    }
    if (closest == nullptr)
        return false;
    FillHitPoint(from, to, *closest, out);
    out.childIndex = int32_t(water->GetOwnerId());
    return true;
}

bool CPhysicsWorld::IsPenetrating(const kit::RigidBody& body, float depth) const
{
    // A body still waiting in the pending array is not in the kit world yet and answers false.
    if (!IsUp() || body.GetWorld() != m_kitWorld)
        return false;
    // Overlap counts as negative distance. For a depth of 0.05, a deepest contact of -0.08 answers
    // true, while -0.03 or exactly -0.05 answers false.
    return m_kitWorld->GetDeepestContact(body) < -depth;
}
