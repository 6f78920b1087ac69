/*
 * Builds a physics system from a kit asset and a mesh, gives its active parts world entities, and
 * looks after those entities until they are destroyed or expire. Each entity is held by a
 * CEntityController record in m_entities, and deleting the record removes the entity.
 * InitializePhysicSystem creates the parts and records; AttachToWorld then puts them into the
 * world, the map object grid and the registry under the owner's id. Most body operations go from
 * an entity to its static mesh and from there to a live rigid body, skipping whatever lacks one.
 */
#include "physics/controller/PhysicsSystemController.h"

#include "console/definitions/RendererVars.h"
#include "core/MessageSink.h"
#include "core/Random.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "physics/controller/SkeletonBinding.h"
#include "platform/physics/RigidBody.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "app/System.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldEntityKinds.h"

namespace
{
// Seconds of game time between two expired-entity checks.
constexpr float kExpiryInterval = 0.5f;
// Pieces heavier than this are never deleted automatically.
constexpr float kAutoDeleteMassLimit = 300.0f;

// The root function of that symbol, started when the scripts have it.
bool BeginRootCall(CScriptCall& call, EScriptSymbol function)
{
    // On false the call has not been started, so callers must not push arguments. TestAutoDelete
    // takes this as no, and ProcessExpiredEntities leaves the notification out.
    if (CScriptSystem::GetCurrent() == nullptr)
        return false;
    const CScriptObject root = CScriptObject::GetRootTable();
    if (!root.Exists(GetScriptSymbol(function)))
        return false;
    CScriptCall::Begin(root, call, GetScriptSymbol(function));
    return true;
}
} // namespace

// ---- CEntityController

CPhysicsSystemController::CEntityController::CEntityController(IWorldStaticMesh& mesh) : m_mesh(mesh)
{
    // The mesh points back at this record from here on, and the destructor clears that pointer.
    m_mesh.SetMapObject(this);
}

CPhysicsSystemController::CEntityController::~CEntityController()
{
    // Cleared first, so nothing that runs while the entity leaves the world can reach the record
    // through the mesh.
    m_mesh.SetMapObject(nullptr);
    CEntity& entity = m_mesh.GetEntity();
    CWorld& world = entity.GetWorld();
    // The world takes only detached entities; a script that forgot to
    // detach its controller must not leave a dangling list entry.
    if (entity.IsAttached())
        entity.DetachFromWorld(world);
    // An entity with id 0 is not handed to the world for removal.
    if (entity.GetId() != 0)
        world.RemoveEntity(entity);
}

Vec3 CPhysicsSystemController::CEntityController::GetPosition() { return m_mesh.GetEntity().GetCenterOfMass(); }

CEntity* CPhysicsSystemController::CEntityController::GetEntity() { return &m_mesh.GetEntity(); }

AABB CPhysicsSystemController::CEntityController::GetBoundingBox() { return m_mesh.GetEntity().GetBoundingBox(); }

// ---- Construction

CPhysicsSystemController::CPhysicsSystemController(CWorld& world, const SPhysicsObjectResources& resources,
                                                   int32_t ownerId)
    : m_world(world), m_kinds(*world.GetServices().entityKinds), m_resources(resources), m_ownerId(ownerId)
{
}

CPhysicsSystemController::~CPhysicsSystemController()
{
    // Scripts detach first; one that did not would leave the registry and
    // the grid pointing at freed records.
    if (m_registered)
        DetachFromWorld();
    // The binding's proxy leaves the world before the parts' entities go.
    m_binding.reset();
    // Deleting a record also removes its entity from the world. The system and the mesh resource
    // are released afterwards, so both still exist while the entities go.
    for (CEntityController* record : m_entities)
        delete record;
    m_entities.Clear();
    m_system.reset();
    if (m_meshRes != nullptr)
        m_meshRes->Release();
}

// ---- Building

bool CPhysicsSystemController::InitializePhysicSystem(const String& assetPath, const String& meshPath,
                                                      const Vec3& position, const Quaternion& rotation,
                                                      int32_t groupHigh, int32_t groupLow, float massScale,
                                                      int32_t qualityType, int32_t renderLayer,
                                                      const String& materialSet, bool /*unread*/,
                                                      bool createEntities)
{
    // A second build would lose the first system and its entities.
    if (m_initialised)
    {
        ReportMessage("Physics system controller %d: InitializePhysicSystem was called already; %s with %s is ignored",
                      m_ownerId, assetPath.GetText(), meshPath.GetText());
        // The result is true on every path of this method, so callers learn of a failure from the
        // message and not from the return value.
        return true;
    }
    // Set before anything can fail, so a failed build also counts as the one build and later calls
    // are ignored.
    m_initialised = true;

    // Held so that entity creation (now and at every break) finds it cached.
    CResourceManager<CGeometryRes>* geometry = m_world.GetServices().geometry;
    m_meshRes = geometry != nullptr ? geometry->Get(CPath(meshPath)) : nullptr;
    m_meshPath = meshPath;
    m_renderLayer = renderLayer;
    m_materialSet = materialSet;

    m_system = std::make_unique<CPhysicsSystem>(this);
    // Init creates the bodies, so the layers are given to the system beforehand.
    m_system->SetCollisionLayers(uint32_t(groupHigh), uint32_t(groupLow));
    TDynArray<uint32_t> listed;
    if (!m_system->Init(m_resources, assetPath, meshPath, Vec3ToHk(position), QuaternionToHk(rotation), listed,
                        massScale, qualityType))
    {
        ReportMessage("Physics system controller %d: no physics system from the kit asset %s and the mesh %s", m_ownerId,
                      assetPath.GetText(), meshPath.GetText());
        return true;
    }
    // Breaks recorded before the build are applied before any entity exists, so entities are made
    // for the parts that remain active after them.
    if (!m_breakHistory.Empty())
        ReplayHistory(listed);
    m_entities.Reserve(listed.Count());
    if (!createEntities)
    {
        // Without entities the listed parts are set to not active, and m_entities stays empty.
        for (uint32_t part : listed)
            m_system->SetPartState(part, PPS_NOT_ACTIVE);
        return true;
    }
    for (uint32_t part : listed)
    {
        CPhysicsObjectDynamic* object = m_system->GetPart(part).object;
        IWorldStaticMesh* mesh =
            object != nullptr ? MakePartEntity(part, m_meshPath, object->GetBodyName(), m_materialSet, kPartCategory)
                              : nullptr;
        // Stored without touching the grid: AttachToWorld adds these records to it.
        // AddEntityController would enter them there already.
        if (mesh != nullptr)
            m_entities.PushBack(new CEntityController(*mesh));
    }
    // Comes after the loop because it finds the meshes to change through the records just made.
    if (!m_breakHistory.Empty())
        RestoreHistoryVisibility(listed);
    return true;
}

// Applies the recorded breaks in order and replaces listed with the parts active at the end. With
// a childCount of 3, a record with slot 2 is replayed and one with slot 3 is skipped; a negative
// slot is passed on to BreakPart.
void CPhysicsSystemController::ReplayHistory(TDynArray<uint32_t>& listed)
{
    TDynArray<uint32_t> destroyed;
    TDynArray<uint32_t> activated;
    const uint32_t partCount = m_system->GetPartCount();
    for (const SBreakRecord& record : m_breakHistory)
    {
        // Save data or a script may name parts the system does not have.
        if (record.part < 0 || uint32_t(record.part) >= partCount ||
            record.slot >= int32_t(m_system->GetPart(uint32_t(record.part)).childCount))
            continue;
        destroyed.Clear();
        activated.Clear();
        // The two lists only satisfy the call. One break may undo what an earlier one activated,
        // so the final set is collected once after the loop.
        m_system->BreakPart(uint32_t(record.part), record.slot, destroyed, activated);
    }
    listed.Clear();
    m_system->CollectActiveParts(listed);
}

// Brings the meshes into the state the replayed breaks imply, in two passes over the history and
// one over the active parts. Parts without an entity are skipped.
void CPhysicsSystemController::RestoreHistoryVisibility(const TDynArray<uint32_t>& listed)
{
    const uint32_t partCount = m_system->GetPartCount();
    auto meshOfPart = [this](uint32_t part) -> IWorldStaticMesh* {
        CEntity* entity = EntityOfPart(part);
        return entity != nullptr ? m_kinds.AsStaticMesh(*entity) : nullptr;
    };
    for (const SBreakRecord& record : m_breakHistory)
    {
        if (record.part < 0 || uint32_t(record.part) >= partCount)
            continue;
        CPhysicsObjectDynamic* object = m_system->GetPart(uint32_t(record.part)).object;
        IWorldStaticMesh* mesh = meshOfPart(uint32_t(record.part));
        if (object == nullptr || mesh == nullptr)
            continue;
        // A part with a record no longer shows as a whole: its own sub-mesh is hidden and those of
        // its children are shown in its place.
        mesh->SetMeshVisible(false, object->GetBodyName());
        ShowChildMeshes(*mesh, *object);
    }
    // Separate from the first pass because that one shows children. If part 0 lost slot 1 and then
    // slot 2, a single loop would show child 1 again while handling the second record.
    for (const SBreakRecord& record : m_breakHistory)
    {
        if (record.part < 0 || uint32_t(record.part) >= partCount || record.slot < 0)
            continue;
        IWorldStaticMesh* mesh = meshOfPart(uint32_t(record.part));
        // The child that broke away has to disappear from its former parent's mesh. A negative
        // slot names no child and was skipped above.
        const int32_t child = m_system->GetChildPartIndex(uint32_t(record.part), record.slot);
        if (mesh == nullptr || child < 0)
            continue;
        if (CPhysicsObjectDynamic* childObject = m_system->GetPart(uint32_t(child)).object)
            mesh->SetMeshVisible(false, childObject->GetBodyName());
    }
    for (uint32_t part : listed)
    {
        CPhysicsObjectDynamic* object = m_system->GetPart(part).object;
        IWorldStaticMesh* mesh = meshOfPart(part);
        // Pieces left over from earlier breaks are judged again, with the script asked, and
        // scheduled without a random delay.
        if (object != nullptr && mesh != nullptr && object->GetRigidBody() != nullptr && TestAutoDelete(*object, true))
            mesh->ScheduleAutoDelete(false);
    }
}

// Creates the entity for a part and links the two both ways: the object's info names the entity as
// owner and the mesh gets the object. The entity is neither attached nor recorded here; that is
// left to the caller. Null when the part has no object or no mesh could be made.
IWorldStaticMesh* CPhysicsSystemController::MakePartEntity(uint32_t part, const String& meshPath,
                                                           const String& subMesh, const String& materialSet,
                                                           uint32_t category)
{
    CPhysicsObjectDynamic* object = m_system->GetPart(part).object;
    // The object is tested first, so no mesh is created for a part that has nothing to link to it.
    IWorldStaticMesh* mesh = object != nullptr ? m_kinds.NewStaticMesh(m_world) : nullptr;
    if (mesh == nullptr)
        return nullptr;
    CEntity& entity = mesh->GetEntity();
    // A mesh that does not load leaves the entity with the default
    // geometry; the piece stays.
    mesh->LoadMesh(meshPath, materialSet, subMesh, true);
    entity.SetRenderLayer(uint32_t(m_renderLayer));
    object->info.owner = &entity;
    object->info.ownerKind = POK_ENTITY;
    object->info.category = category;
    object->info.reportMask = 0;
    object->info.bone = 0;
    // Read after LoadMesh, since the velocity comes from the material of the mesh.
    object->InitSurfaceVelocity(Vec3ToHk(mesh->GetMaterialSurfaceVelocity()));
    entity.SetAgent(m_ownerId);
    object->MarkOwnedByEntity();
    mesh->SetPhysicsObject(object);
    return mesh;
}

// For pieces that appear once the controller is in use: the entity is attached and put in the grid
// at once, where the entities of the build wait for AttachToWorld.
void CPhysicsSystemController::AddPartEntity(IWorldStaticMesh& mesh)
{
    CEntity& entity = mesh.GetEntity();
    entity.AttachToWorld(m_world);
    entity.PostPhysicsTick();
    AddEntityController(mesh);
}

// ---- The world

void CPhysicsSystemController::AttachToWorld()
{
    // The grid may be null, in which case the entities are attached without being listed there.
    CMapObjectGrid* grid = Grid();
    for (CEntityController* record : m_entities)
    {
        CEntity& entity = *record->GetEntity();
        // The test lets entities that are already attached pass, so a second call does not attach
        // them again.
        if (!entity.IsAttached())
            entity.AttachToWorld(m_world);
        // The body is the authority on placement: its transform is copied to the entity, which
        // otherwise would keep the one it was created with.
        if (IPhysicsBody* body = record->GetMesh().GetPhysicsObject())
        {
            Vec3 position;
            Quaternion rotation;
            body->GetWorldTransform(position, rotation);
            entity.SetLocalTransform(position, rotation);
        }
        if (grid != nullptr)
            grid->Add(*record);
    }
    RegisterController();
    // With a random value of 0.5 the first check comes 0.75 seconds from now. The random share
    // spreads the checks of controllers attached at the same moment.
    m_nextExpiryCheck = GameTime() + kExpiryInterval + kExpiryInterval * GetGlobalRandom().RandomFloat();
    if (m_binding != nullptr)
        m_binding->Attach();
}

// Undoes AttachToWorld with the binding first. The records and their entities are kept, so the
// controller can be attached again.
void CPhysicsSystemController::DetachFromWorld()
{
    if (m_binding != nullptr)
        m_binding->Detach();
    UnregisterController();
    CMapObjectGrid* grid = Grid();
    for (CEntityController* record : m_entities)
    {
        if (grid != nullptr)
            grid->Remove(*record);
        CEntity& entity = *record->GetEntity();
        if (entity.IsAttached())
            entity.DetachFromWorld(m_world);
    }
}

// Enters the controller under m_ownerId. When there is no registry m_registered stays false, so a
// later attach tries again.
void CPhysicsSystemController::RegisterController()
{
    TIdSortedArray<IPhysicsSystemController*>* registry = m_world.GetServices().agents->GetPhysicsSystemControllers();
    // Attaching twice must not list the controller twice.
    if (registry == nullptr || m_registered)
        return;
    registry->Insert(m_ownerId, this);
    m_registered = true;
}

void CPhysicsSystemController::UnregisterController()
{
    TIdSortedArray<IPhysicsSystemController*>* registry = m_world.GetServices().agents->GetPhysicsSystemControllers();
    if (registry == nullptr || !m_registered)
        return;
    // Removal goes by m_ownerId, so the id must still be the one used for the insertion.
    registry->Remove(m_ownerId);
    m_registered = false;
}

void CPhysicsSystemController::SetOwner(int32_t id)
{
    // Remembered because UnregisterController clears the flag. Going from owner 7 to 9 removes
    // entry 7 while m_ownerId is still 7 and then inserts 9; an unregistered controller stays
    // unregistered.
    const bool registered = m_registered;
    UnregisterController();
    m_ownerId = id;
    if (registered)
        RegisterController();
    for (CEntityController* record : m_entities)
        record->GetEntity()->SetAgent(id);
}

CMapObjectGrid* CPhysicsSystemController::Grid() const { return m_world.GetServices().agents->GetMapObjectGrid(); }

// Null when the service is absent or of another class; the tracking methods then return false.
CPhysicsWorld* CPhysicsSystemController::PhysicsWorld() const
{
    return dynamic_cast<CPhysicsWorld*>(m_world.GetServices().physics);
}

float CPhysicsSystemController::GameTime() const { return m_world.GetSystem().GetClock().GetGameTime(); }

// ---- Entities

IWorldStaticMesh* CPhysicsSystemController::StaticMeshOf(CEntity* entity) const
{
    return entity != nullptr ? m_kinds.AsStaticMesh(*entity) : nullptr;
}

// Gives the physics object only while it has a rigid body, so callers need one null test before
// they act on it.
CPhysicsObject* CPhysicsSystemController::BodyOf(IWorldStaticMesh& mesh)
{
    auto* object = dynamic_cast<CPhysicsObject*>(mesh.GetPhysicsObject());
    // A part object whose system went has no body left to act on.
    return object != nullptr && object->GetRigidBody() != nullptr ? object : nullptr;
}

// The name is empty when the entity is no static mesh, has no live body or its object is not
// dynamic.
String CPhysicsSystemController::BodyNameOf(CEntity& entity) const
{
    IWorldStaticMesh* mesh = m_kinds.AsStaticMesh(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    CPhysicsObjectDynamic* dynamic = object != nullptr ? object->AsDynamic() : nullptr;
    return dynamic != nullptr ? dynamic->GetBodyName() : String();
}

// Calls each for the records that have a live body, in m_entities order. The callback must not add
// or remove records, as the array is being walked.
template <typename TEach>
void CPhysicsSystemController::ForEachStaticMeshBody(TEach each) const
{
    for (CEntityController* record : m_entities)
        if (CPhysicsObject* object = BodyOf(record->GetMesh()))
            each(*record, *object);
}

CEntity* CPhysicsSystemController::GetEntityAt(int32_t index) const
{
    // The sign is tested before the cast, as -1 would turn into a large unsigned index.
    return index >= 0 && uint32_t(index) < m_entities.Count() ? m_entities[uint32_t(index)]->GetEntity() : nullptr;
}

// Only a controller with a skeleton binding has a root entity: the binding's proxy.
CEntity* CPhysicsSystemController::GetRootEntity() const
{
    return m_binding != nullptr ? m_binding->GetProxy() : nullptr;
}

// Returns the first match in m_entities order. The index holds only until a record is removed.
int32_t CPhysicsSystemController::GetEntityIndexByName(const String& bodyName) const
{
    for (uint32_t i = 0; i < m_entities.Count(); ++i)
        if (BodyNameOf(*m_entities[i]->GetEntity()) == bodyName)
            return int32_t(i);
    return -1;
}

uint32_t CPhysicsSystemController::GetEntityWorldIndexByName(const String& name)
{
    const int32_t index = GetEntityIndexByName(name);
    // 0 stands for not found, whereas the index lookup uses -1.
    return index >= 0 ? m_entities[uint32_t(index)]->GetEntity()->GetId() : 0;
}

String CPhysicsSystemController::GetEntityNameByIndex(int32_t index) const
{
    CEntity* entity = GetEntityAt(index);
    return entity != nullptr ? BodyNameOf(*entity) : String();
}

String CPhysicsSystemController::GetEntityNameById(int32_t worldIndex) const
{
    // Compared in 64 bits so that a negative argument matches no id: -1 is not taken for
    // 4294967295.
    for (CEntityController* record : m_entities)
        if (int64_t(record->GetEntity()->GetId()) == int64_t(worldIndex))
            return BodyNameOf(*record->GetEntity());
    return String();
}

// Records do not store a part index, so the part's object is compared with the one each mesh
// holds. Null before the build, for a part number out of range, and for a part without an entity.
CEntity* CPhysicsSystemController::EntityOfPart(uint32_t part) const
{
    CPhysicsObjectDynamic* object = m_system != nullptr && part < m_system->GetPartCount()
                                        ? m_system->GetPart(part).object
                                        : nullptr;
    if (object == nullptr)
        return nullptr;
    for (CEntityController* record : m_entities)
        if (record->GetMesh().GetPhysicsObject() == object)
            return record->GetEntity();
    return nullptr;
}

int32_t CPhysicsSystemController::FindEntityController(const CEntity& entity) const
{
    for (uint32_t i = 0; i < m_entities.Count(); ++i)
        if (m_entities[i]->GetEntity() == &entity)
            return int32_t(i);
    return -1;
}

// The index must be valid. The grid and the array let go of the record before it is deleted, and
// the deletion removes the entity from the world, so references to the entity end here.
void CPhysicsSystemController::DeleteEntityController(uint32_t index)
{
    CEntityController* record = m_entities[index];
    if (CMapObjectGrid* grid = Grid())
        grid->Remove(*record);
    m_entities.RemoveAt(index);
    delete record;
}

void CPhysicsSystemController::AddEntityController(IWorldStaticMesh& mesh)
{
    auto* record = new CEntityController(mesh);
    if (CMapObjectGrid* grid = Grid())
        grid->Add(*record);
    m_entities.PushBack(record);
}

// An entity this controller has no record of is left alone.
void CPhysicsSystemController::RemoveEntityController(CEntity& entity)
{
    const int32_t index = FindEntityController(entity);
    if (index >= 0)
        DeleteEntityController(uint32_t(index));
}

// Has to be called while the entity still exists, as its id is the argument of the event.
void CPhysicsSystemController::SendSubentityDestroyed(CEntity& entity) const
{
    CScriptCall call;
    BeginAgentEventById(call, uint32_t(m_ownerId), SUBENTITY_BEING_DESTROYED).PushUInt(entity.GetId());
}

// The order matters: the owner hears of the piece first, then it leaves the world, and deleting
// the record removes it. The caller must not use entity afterwards.
void CPhysicsSystemController::RemovePieceEntity(CEntity& entity)
{
    SendSubentityDestroyed(entity);
    if (entity.IsAttached())
        entity.DetachFromWorld(m_world);
    RemoveEntityController(entity);
}

// ---- Bodies

bool CPhysicsSystemController::Pin(bool pinned)
{
    // The flag is kept apart from the bodies, so it changes even when no body qualifies, and the
    // former value is returned.
    const bool previous = m_pinned;
    m_pinned = pinned;
    ForEachStaticMeshBody([&](CEntityController& record, CPhysicsObject& object) {
        CPhysicsObjectDynamic* dynamic = object.AsDynamic();
        // Only whole bodies: one that lost pieces shows its children instead.
        if (dynamic != nullptr && record.GetMesh().IsMeshVisible(dynamic->GetBodyName()))
            object.SetKeyframed(pinned);
    });
    return previous;
}

void CPhysicsSystemController::PinEntity(bool pinned, CEntity* entity)
{
    // Acts on one body whatever its visibility, and leaves m_pinned as it is. A null entity has no
    // effect.
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    if (CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr)
        object->SetKeyframed(pinned);
}

void CPhysicsSystemController::ApplyForce(const CForceInfo& force)
{
    // A null hit entity yields no object and returns below, so m_hitEntity can be used afterwards.
    IWorldStaticMesh* mesh = StaticMeshOf(force.m_hitEntity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    if (object == nullptr)
        return;
    // An explosion pushes at the centre of mass and so moves the body without spinning it; other
    // forces act where they hit and can turn it.
    const Vec3 at = force.m_type == int64_t(EForceType::EXPLOSION) ? force.m_hitEntity->GetCenterOfMass()
                                                                    : force.m_hitPosition;
    object->ApplyPointImpulse(Vec3ToHk(at), Vec3ToHk(force.m_force));
}

void CPhysicsSystemController::SetVelocity(const Vec3& velocity)
{
    // Every live body gets the same velocity, so the pieces move on together.
    ForEachStaticMeshBody([&](CEntityController&, CPhysicsObject& object) { object.SetLinearVelocity(Vec3ToHk(velocity)); });
}

void CPhysicsSystemController::SetAngularVelocity(const Vec3& velocity)
{
    ForEachStaticMeshBody(
        [&](CEntityController&, CPhysicsObject& object) { object.SetAngularVelocityKit(Vec3ToHk(velocity)); });
}

Vec3 CPhysicsSystemController::GetVelocity() const
{
    // While the binding animates the result is zero, whatever the bodies report.
    if (m_binding != nullptr && m_binding->GetState() == CSkeletonBinding::STATE_ANIMATING)
        return Vec3(0.0f, 0.0f, 0.0f);
    // The first live body speaks for the whole system; the order is that of m_entities.
    for (CEntityController* record : m_entities)
        if (CPhysicsObject* object = BodyOf(record->GetMesh()))
            return HkToVec3(object->GetVelocity());
    return Vec3(0.0f, 0.0f, 0.0f);
}

Vec3 CPhysicsSystemController::GetAngularVelocity() const
{
    for (CEntityController* record : m_entities)
        if (CPhysicsObject* object = BodyOf(record->GetMesh()))
            return HkToVec3(object->GetAngularVelocity());
    return Vec3(0.0f, 0.0f, 0.0f);
}

void CPhysicsSystemController::SetMaxVelocity(float limit)
{
    ForEachStaticMeshBody([&](CEntityController&, CPhysicsObject& object) { object.SetMaxVelocity(limit); });
}

// SetMaxVelocity writes to all live bodies and this reads the first, so the two can differ when a
// body's limit was changed by itself. 0 means there is no live body.
float CPhysicsSystemController::GetMaxVelocity() const
{
    for (CEntityController* record : m_entities)
        if (CPhysicsObject* object = BodyOf(record->GetMesh()))
            return object->GetMaxVelocity();
    return 0.0f;
}

void CPhysicsSystemController::SetFriction(float friction)
{
    ForEachStaticMeshBody([&](CEntityController&, CPhysicsObject& object) { object.SetFriction(friction); });
}

void CPhysicsSystemController::SetAngularDamping(float damping)
{
    ForEachStaticMeshBody([&](CEntityController&, CPhysicsObject& object) { object.SetAngularDampingKit(damping); });
}

bool CPhysicsSystemController::HasSurfaceVelocity(CEntity* entity) const
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    return object != nullptr && object->HasSurfaceVelocity();
}

Vec3 CPhysicsSystemController::GetSurfaceVelocity(CEntity* entity) const
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    return object != nullptr && object->HasSurfaceVelocity() ? HkToVec3(object->GetSurfaceVelocity())
                                                             : Vec3(0.0f, 0.0f, 0.0f);
}

// The result is true whether or not a body was found.
bool CPhysicsSystemController::SetGravity(CEntity* entity, float factor)
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    if (CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr)
        object->GetRigidBody()->SetGravityFactor(factor);
    return true;
}

bool CPhysicsSystemController::SetPhysProperties(CEntity* entity, float mass, float linearDamping,
                                                 float angularDamping, float friction, float restitution)
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    if (object == nullptr)
        return true;
    // A negative value leaves its property as it is, and 0 is applied. A mass of -1 with a
    // friction of 0.4 changes only the friction.
    if (mass >= 0.0f)
        object->SetMass(mass);
    if (linearDamping >= 0.0f)
        object->SetLinearDamping(linearDamping);
    if (angularDamping >= 0.0f)
        object->SetAngularDampingKit(angularDamping);
    if (friction >= 0.0f)
        object->SetFriction(friction);
    if (restitution >= 0.0f)
        object->SetRestitution(restitution);
    return true;
}

// ---- Collision groups and tracking

SCollisionGroups CPhysicsSystemController::Serialize() const
{
    SCollisionGroups groups;
    // Before the build the groups keep their default values.
    if (m_system == nullptr)
        return groups;
    uint32_t high = 0;
    uint32_t low = 0;
    m_system->GetCollisionLayers(high, low);
    groups.high = int32_t(high);
    groups.low = int32_t(low);
    return groups;
}

void CPhysicsSystemController::Deserialize(const std::optional<SCollisionGroups>& groups)
{
    // Without saved groups the system keeps the layers it was built with.
    if (groups.has_value())
        UpdateCollisionGroup(groups->high, groups->low);
}

void CPhysicsSystemController::UpdateCollisionGroup(int32_t high, int32_t low)
{
    if (m_system == nullptr)
        return;
    m_system->UpdateCollisionLayers(uint32_t(high), uint32_t(low));
    m_system->SetCollisionLayers(uint32_t(high), uint32_t(low));
}

bool CPhysicsSystemController::TrackRotation(CEntity* entity, float minDistance, float minAngularSpeed,
                                             const String& axis)
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    CPhysicsWorld* physics = PhysicsWorld();
    if (object == nullptr || physics == nullptr || m_system == nullptr)
        return false;
    // Only the first letter counts, and only in lower case: "yaw" gives 2, while "Y" and an empty
    // text give 0.
    const char first = axis.GetText()[0];
    const uint8_t code = first == 'x' ? 1 : first == 'y' ? 2 : first == 'z' ? 3 : 0;
    // Mode 1: roll reports.
    return m_system->TrackEntityContacts(*physics, *object, minDistance, minAngularSpeed, 1, code);
}

bool CPhysicsSystemController::TrackConstraints(const String& bodyName, float minInterval, float threshold,
                                                int32_t compareDirections, int32_t agentId,
                                                int32_t useAngularVelocity)
{
    // An unknown name gives index -1, which GetEntityAt turns into null.
    CEntity* entity = GetEntityAt(GetEntityIndexByName(bodyName));
    CPhysicsWorld* physics = PhysicsWorld();
    if (entity == nullptr || physics == nullptr || m_system == nullptr)
        return false;
    // The entity is reassigned to agentId before tracking starts and keeps that agent afterwards;
    // the other entities stay with the owner.
    entity->SetAgent(agentId);
    return m_system->TrackEntityConstraints(*physics, *entity, minInterval, threshold, compareDirections != 0,
                                            useAngularVelocity != 0);
}

void CPhysicsSystemController::GetSystemInfo(std::vector<std::pair<String, SPhysicsPartInfo>>& out) const
{
    if (m_system != nullptr)
        m_system->GetSystemInfo(out, m_binding != nullptr);
}

// ---- Automatic deletion

void CPhysicsSystemController::ScheduleForDeletion(bool randomDelay)
{
    // Applies to all entities without the tests for mass and constraints that TestAutoDelete
    // makes.
    for (CEntityController* record : m_entities)
        record->GetMesh().ScheduleAutoDelete(randomDelay);
}

bool CPhysicsSystemController::IsEntityDeletionDelayed(CEntity* entity) const
{
    IWorldStaticMesh* mesh = StaticMeshOf(entity);
    // A countdown of 0, already expired but not yet removed, also counts as delayed; a negative
    // one means none is running.
    return mesh != nullptr && mesh->GetAutoDeleteCountdown() >= 0.0f;
}

void CPhysicsSystemController::DissolveSubMeshes()
{
    for (CEntityController* record : m_entities)
    {
        CEntity& entity = *record->GetEntity();
        // Taken off automatic deletion first, so that a running countdown does not end the entity
        // during its dissolve.
        m_world.RemoveFromAutoDelete(entity);
        entity.StartDissolving(0.01f, 0.9f * r_dissolve_time.GetFloat());
    }
}

void CPhysicsSystemController::ManualDissolve(float amount)
{
    for (CEntityController* record : m_entities)
        record->GetMesh().ManualDissolve(amount);
}

void CPhysicsSystemController::DestroySubMesh(CEntity* entity)
{
    // Entities of other controllers are refused here, since the steps below would otherwise detach
    // them as well.
    if (entity == nullptr || FindEntityController(*entity) < 0)
        return;
    SendSubentityDestroyed(*entity);
    IWorldAgent* agent = m_world.GetAgent(m_ownerId);
    // The agent lets go before the entity is removed, or it would be left controlling an entity
    // that no longer exists.
    if (agent != nullptr && agent->GetControlledEntity() == entity)
        agent->ControlEntity(nullptr);
    if (entity->IsAttached())
        entity->DetachFromWorld(m_world);
    RemoveEntityController(*entity);
}

// Turns an attachment of a skinned mesh into a piece of its own: the attachment is detached, the
// part of the same name is placed where it was, and a new entity takes the part over. Null when a
// step fails.
CEntity* CPhysicsSystemController::CreatePhysicMeshFromAttachment(CEntity* skinnedMesh, int32_t attachmentIndex,
                                                                  bool randomDelay)
{
    if (skinnedMesh == nullptr || m_system == nullptr)
        return nullptr;
    const String name = m_kinds.GetAttachmentName(*skinnedMesh, attachmentIndex);
    Vec3 position;
    Quaternion rotation;
    if (name.IsEmpty() || !m_kinds.DetachAttachment(*skinnedMesh, name, position, rotation))
        return nullptr;
    const uint32_t part = m_system->PlaceRootByName(name, Vec3ToHk(position), QuaternionToHk(rotation));
    // Part 0 is also the answer for "no part of that name".
    CPhysicsObjectDynamic* object = part < m_system->GetPartCount() ? m_system->GetPart(part).object : nullptr;
    // Besides the name, the part must not be in the physics world yet or waiting to enter it, so a
    // part in use does not get a second entity.
    if (object == nullptr || object->GetBodyName() != name || object->IsInWorldOrPending())
        return nullptr;
    // The material set is empty here, where parts of the build get m_materialSet, and the category
    // is that of attachments.
    IWorldStaticMesh* mesh = MakePartEntity(part, m_meshPath, name, String(), kAttachmentCategory);
    if (mesh == nullptr)
        return nullptr;
    CEntity& entity = mesh->GetEntity();
    entity.AttachToWorld(m_world);
    entity.SetAgent(m_ownerId);
    entity.PostPhysicsTick();
    AddEntityController(*mesh);
    // The script is not asked: mass and constraints alone decide.
    if (TestAutoDelete(*object, false))
        mesh->ScheduleAutoDelete(randomDelay);
    return &entity;
}

bool CPhysicsSystemController::TestAutoDelete(CPhysicsObject& object, bool askScript) const
{
    const float mass = object.GetObjectMass();
    // A mass of exactly 300 still qualifies; 300.5 does not, and neither does 0.
    if (mass > kAutoDeleteMassLimit || mass <= 0.0f)
        return false;
    CPhysicsObjectDynamic* dynamic = object.AsDynamic();
    // A part that still has constraints is kept. The part index is checked first because it is
    // used to look the part up.
    if (dynamic != nullptr && m_system != nullptr && dynamic->GetPartIndex() < m_system->GetPartCount() &&
        m_system->GetPart(dynamic->GetPartIndex()).constraintCount > 0)
        return false;
    if (!askScript)
        return true;
    CScriptCall call;
    // Without a script function to ask, the piece is kept.
    if (!BeginRootCall(call, EScriptSymbol::TestAutodelete))
        return false;
    const String name = dynamic != nullptr ? dynamic->GetBodyName() : String();
    call.PushInt(m_ownerId).PushString(name.GetText());
    CScriptObject result;
    return call.GetResult(result) && result.ToBool();
}

void CPhysicsSystemController::ProcessExpiredEntities()
{
    // Runs on every call, before the early returns, so the bounds are marked stale even when no
    // check is due.
    m_boundsValid = false;
    const float now = GameTime();
    if (now < m_nextExpiryCheck)
        return;
    // Counted from now and not from the missed time, so a long frame is followed by one check and
    // not by several.
    m_nextExpiryCheck = now + kExpiryInterval;
    if (!m_entityExpired)
        return;
    // Cleared before the loop, so an expiry signalled while entities are being removed is kept for
    // the next check.
    m_entityExpired = false;
    for (uint32_t i = 0; i < m_entities.Count();)
    {
        IWorldStaticMesh& mesh = m_entities[i]->GetMesh();
        // Exactly 0 means expired. Positive countdowns are still running and negative ones were
        // not started.
        if (mesh.GetAutoDeleteCountdown() != 0.0f)
        {
            ++i;
            continue;
        }
        CEntity& entity = mesh.GetEntity();
        SendSubentityDestroyed(entity);
        if (entity.IsAttached())
            entity.DetachFromWorld(m_world);
        // i is not advanced, because another record takes this place: with three records and the
        // one at 1 deleted, the next pass looks at 1 again.
        DeleteEntityController(i);
    }
    // Reached only after a check that had an expiry to handle, so an empty controller does not
    // call the script every half second.
    if (m_entities.Empty())
    {
        CScriptCall call;
        if (BeginRootCall(call, EScriptSymbol::CEntitySkinnedMesh_StartDissolve))
            call.PushInt(m_ownerId).PushInt(0);
    }
}
