// Breaking through the controller: shots and explosions (Break), breaks
// caused by something else (BreakPassive), and the break history that
// rebuilds a saved object.
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "physics/controller/PhysicsSystemController.h"
#include "world/Entity.h"
#include "world/WorldEntityKinds.h"

#include <algorithm>

namespace
{
// An activated piece closer than this (by the impulse rule) gets no push.
constexpr float kMinImpulseDistance = 0.05f;

// The impulse an explosion gives a piece that flies off: along d, the full
// force near the centre falling off linearly to nothing at the range.
kit::Vector4 ExplosionImpulse(const kit::Vector4& d, float force, float range)
{
    const float distance = d.Length3();
    const float falloff = range > 0.0f ? std::clamp(distance / range, 0.0f, 1.0f) : 1.0f;
    return d * (force * (1.0f - falloff) / distance);
}
} // namespace

// ---- History

uint32_t CPhysicsSystemController::HistoryBreakParentIdx(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_breakHistory.Count() ? uint32_t(m_breakHistory[uint32_t(index)].part) : 0xFFFFFFFFu;
}

int32_t CPhysicsSystemController::HistoryBreakChildIdx(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_breakHistory.Count() ? m_breakHistory[uint32_t(index)].slot : -1;
}

void CPhysicsSystemController::HistoryPush(int32_t part, int32_t slot) { PushHistory(part, slot); }

// ---- Shared steps

void CPhysicsSystemController::ShowChildMeshes(IWorldStaticMesh& mesh, CPhysicsObjectDynamic& body)
{
    const uint32_t children = body.GetChildCount();
    for (uint32_t k = 0; k < children; ++k)
        mesh.SetMeshVisible(true, body.GetChildBodyName(k));
}

void CPhysicsSystemController::RefreshBody(CPhysicsObjectDynamic& body)
{
    // The kit sees the part's reduced shape once the body enters again.
    if (CPhysicsWorld* physics = PhysicsWorld())
    {
        body.RemoveFromWorld(*physics);
        body.AddToWorld(*physics);
    }
}

bool CPhysicsSystemController::BeginBreak(CEntity* entity, SBreakRun& run)
{
    run.mesh = StaticMeshOf(entity);
    CPhysicsObject* object = run.mesh != nullptr ? BodyOf(*run.mesh) : nullptr;
    run.body = object != nullptr ? object->AsDynamic() : nullptr;
    // A static mesh of another system, or without a part body, has nothing
    // this system could break.
    if (run.body == nullptr || m_system == nullptr || run.body->GetSystem() != m_system.get())
        return false;
    run.part = run.body->GetPartIndex();
    const String name = run.body->GetBodyName();
    run.wholeShown = run.mesh->IsMeshVisible(name) && run.body->GetChildCount() > 0;
    if (run.wholeShown)
        run.mesh->SetMeshVisible(false, name);
    return true;
}

void CPhysicsSystemController::BreakSlot(SBreakRun& run, int32_t slot, const PieceHook& beforeAdding,
                                         const PieceHook& afterAdding)
{
    run.destroyedParts.Clear();
    run.activated.Clear();
    run.destroyed = m_system->BreakPart(run.part, slot, run.destroyedParts, run.activated);
    // The children's sub-meshes replace the whole one once: shown again at
    // a later slot they would double the pieces already flying off.
    if (run.wholeShown && !run.destroyed)
    {
        ShowChildMeshes(*run.mesh, *run.body);
        run.wholeShown = false;
    }
    // Pieces take their meshes from the file named like the kit asset.
    const String assetPath = m_system->GetAssetPath();
    for (uint32_t part : run.activated)
    {
        run.flags |= CBreakInfo::NEW_ENTITIES;
        CPhysicsObjectDynamic* piece = m_system->GetPart(part).object;
        IWorldStaticMesh* mesh =
            piece != nullptr ? MakePartEntity(part, assetPath, piece->GetBodyName(), m_materialSet, kPartCategory)
                             : nullptr;
        if (mesh == nullptr)
            continue;
        beforeAdding(*piece, *mesh);
        AddPartEntity(*mesh);
        afterAdding(*piece, *mesh);
        if (!run.destroyed)
            run.mesh->SetMeshVisible(false, piece->GetBodyName());
    }
    if (run.destroyed)
        run.flags |= CBreakInfo::PARENT_DESTROYED;
}

void CPhysicsSystemController::BreakEverySlot(SBreakRun& run, const PieceHook& beforeAdding,
                                              const PieceHook& afterAdding)
{
    const uint32_t children = run.body->GetChildCount();
    for (uint32_t slot = 0; slot < children; ++slot)
    {
        BreakSlot(run, int32_t(slot), beforeAdding, afterAdding);
        if (!run.destroyedParts.Empty() || !run.activated.Empty() || run.destroyed)
            PushHistory(int32_t(run.part), int32_t(slot));
        if (run.destroyed || !run.destroyedParts.Empty())
            break;
    }
}

void CPhysicsSystemController::FinishBreak(SBreakRun& run, CBreakInfo& info, uint32_t countBefore)
{
    for (uint32_t part : run.destroyedParts)
        if (CEntity* entity = EntityOfPart(part))
        {
            RemovePieceEntity(*entity);
            ++run.removed;
        }
    // The new entities were appended after the old ones and moved down by
    // as many as were removed.
    info.flags = run.flags;
    info.newEntitiesIndex = int32_t(countBefore - run.removed);
}

// ---- The two breaks

CPhysicsSystemController::CBreakInfo CPhysicsSystemController::Break(const CForceInfo& force, bool askScript,
                                                                     bool randomDelay)
{
    CBreakInfo info;
    if (force.m_hitEntity == nullptr)
        return info;
    const uint32_t count = m_entities.Count();
    info.newEntitiesIndex = int32_t(count);
    SBreakRun run;
    if (!BeginBreak(force.m_hitEntity, run))
        return info;
    run.flags = CBreakInfo::SUCCESS;
    const kit::Vector4 hit = Vec3ToHk(force.m_hitPosition);
    const kit::Vector4 push = Vec3ToHk(force.m_force);
    const PieceHook autoDelete = [&](CPhysicsObjectDynamic& piece, IWorldStaticMesh& mesh) {
        if (TestAutoDelete(piece, askScript))
            mesh.ScheduleAutoDelete(randomDelay);
    };

    if (force.m_type == int64_t(EForceType::EXPLOSION))
    {
        const kit::Vector4 centre = Vec3ToHk(force.m_hitEntity->GetCenterOfMass());
        const float strength = push.Length3();
        BreakEverySlot(
            run,
            [&](CPhysicsObjectDynamic& piece, IWorldStaticMesh&) {
                kit::Vector4 localCentre;
                piece.GetLocalCenterOfMass(localCentre);
                const kit::Vector4 d = centre - hit - localCentre;
                if (d.Length3() > kMinImpulseDistance)
                    piece.ApplyPointImpulse(hit, ExplosionImpulse(d, strength, force.m_range));
            },
            autoDelete);
        FinishBreak(run, info, count);
        if (!run.destroyed)
        {
            RefreshBody(*run.body);
            run.body->ApplyPointImpulse(hit, push);
        }
        return info;
    }

    const int32_t slot = m_system->ChildSlotFromShapeKey(run.part, force.m_hitShapeKey);
    BreakSlot(
        run, slot, [&](CPhysicsObjectDynamic& piece, IWorldStaticMesh&) { piece.ApplyPointImpulse(hit, push); },
        autoDelete);
    if (run.destroyedParts.Empty() && !run.destroyed)
    {
        if ((run.flags & CBreakInfo::NEW_ENTITIES) != 0)
            RefreshBody(*run.body);
        run.body->ApplyPointImpulse(hit, push);
    }
    FinishBreak(run, info, count);
    if (info.ChangedSomething())
        PushHistory(int32_t(run.part), slot);
    return info;
}

CPhysicsSystemController::CBreakInfo CPhysicsSystemController::BreakPassive(CEntity* entity)
{
    CBreakInfo info;
    if (StaticMeshOf(entity) == nullptr)
        return info;
    const uint32_t count = m_entities.Count();
    info.newEntitiesIndex = int32_t(count);
    SBreakRun run;
    if (!BeginBreak(entity, run))
        return info;
    // Never the success bit; no impulses; the pieces of a pinned object
    // stay pinned.
    const bool pinned = run.body->IsPinned();
    BreakEverySlot(
        run, [](CPhysicsObjectDynamic&, IWorldStaticMesh&) {},
        [pinned](CPhysicsObjectDynamic& piece, IWorldStaticMesh&) { piece.SetKeyframed(pinned); });
    FinishBreak(run, info, count);
    if (!run.destroyed)
        RefreshBody(*run.body);
    return info;
}
