/*
 * Turns a script table naming one asset, one mesh and a list of positions into loose physics
 * crates. For each position it builds a physics system, hands the object of that system's first
 * active part to a new static mesh entity, and attaches the entity to the world. The crate list
 * keeps system, entity and world together, so clearing can take each entity out of the world it
 * was made in. Making starts by clearing, so the crates of two calls never mix.
 */
#include "program/LevelCrates.h"

#include "core/MessageSink.h"
#include "physics/objects/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace
{
// The crates' collidable quality: moving (continuous against tunnelling).
constexpr int32_t kCrateQuality = 4;
} // namespace

CLevelCrates::CLevelCrates(std::function<SPhysicsObjectResources()> resources) : m_resources(std::move(resources)) {}

CLevelCrates::~CLevelCrates() { ClearLevelObjects(); }

// Entities and worlds are reached through stored pointers, so the world must still exist when this
// runs, also from the destructor.
void CLevelCrates::ClearLevelObjects()
{
    for (SCrate& crate : m_crates)
        if (crate.entity != nullptr && crate.entity->GetId() != 0)
        {
            // Detaching takes the part out of the physics world; the world
            // deletes the entity (and its object) at the frame's end.
            if (crate.entity->IsAttached())
                crate.entity->DetachFromWorld(*crate.world);
            crate.world->RemoveEntity(*crate.entity);
        }
    // Frees the physics systems, after the loop has detached the entities that use their objects.
    m_crates.clear();
}

uint32_t CLevelCrates::MakeLevelObjects(CWorld& world, const CScriptObject& crates)
{
    ClearLevelObjects();
    if (!crates.IsTable())
        return 0;
    const char* asset = crates.GetString("Asset");
    const char* mesh = crates.GetString("Mesh");
    const CScriptObject positions = crates.GetValue("Positions");
    IWorldEntityKinds* kinds = world.GetServices().entityKinds;
    if (asset == nullptr || mesh == nullptr || !positions.IsArray() || kinds == nullptr)
    {
        ReportMessage("Level crates: they need Asset, Mesh and Positions");
        return 0;
    }
    const SPhysicsObjectResources resources = m_resources();
    for (int64_t i = 0; i < positions.GetSize(); ++i)
    {
        const CScriptObject p = positions.GetValue(CScriptKey(i));
        if (!p.IsArray() || p.GetSize() != 3)
        {
            ReportMessage("Level crate %lld: its position needs three numbers", static_cast<long long>(i));
            // A bad entry costs only its own crate, so the count returned can be lower than the
            // number of positions.
            continue;
        }
        const kit::Vector4 position(p.GetFloat(CScriptKey(int64_t(0))), p.GetFloat(CScriptKey(int64_t(1))),
                                    p.GetFloat(CScriptKey(int64_t(2))));
        auto system = std::make_unique<CPhysicsSystem>(this);
        TDynArray<uint32_t> active;
        if (!system->Init(resources, String(asset), String(mesh), position, kit::Quaternion(), active, 1.0f,
                          kCrateQuality) ||
            active.Empty())
        {
            ReportMessage("Level crate %lld: %s with %s builds no physics system", static_cast<long long>(i), asset,
                          mesh);
            continue;
        }
        // Without an entity the loop ends: the system just built is freed on return, and the
        // crates already made stay and are counted.
        IWorldStaticMesh* entityMesh = kinds->NewStaticMesh(world);
        if (entityMesh == nullptr)
            return uint32_t(m_crates.size());
        CEntity& entity = entityMesh->GetEntity();
        if (!entityMesh->LoadMesh(String(mesh), String("*"), String(), true))
            ReportMessage("Level crate %lld: its mesh %s does not load", static_cast<long long>(i), mesh);
        CPhysicsObjectDynamic* object = system->GetPart(active[0]).object;
        // The owner fields are filled before the entity takes the object and joins the world,
        // since attaching is what adds the object to physics.
        object->info.owner = &entity;
        object->info.ownerKind = POK_ENTITY;
        object->info.category = PRC_SYSTEM_PART;
        object->MarkOwnedByEntity();
        entityMesh->SetPhysicsObject(object);
        entity.AttachToWorld(world);
        m_crates.push_back({std::move(system), &entity, &world});
    }
    return uint32_t(m_crates.size());
}
