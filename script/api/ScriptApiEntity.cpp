// The CEntity natives that create, remove, find and move entities.
#include "entities/EntityStaticMesh.h"
#include "physics/PhysicsConversions.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsSystem.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiEntityTypeFlags.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiStaticMeshFlags.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "world/EntityCamera.h"
#include "world/EntityRenderable.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace ScriptApiNatives
{
namespace
{
// The mesh a mesh path left empty loads.
constexpr const char* kEmptyMeshPath = "data/items/editor/empty_mesh";

CEntityStaticMesh* AsStaticMesh(CEntity* entity)
{
    return HasTypeFlags(entity, kStaticMeshFlags) ? dynamic_cast<CEntityStaticMesh*>(entity) : nullptr;
}

// Any static mesh kind, through the world's face of it.
IWorldStaticMesh* AsWorldStaticMesh(CEntity* entity)
{
    return HasTypeFlags(entity, kStaticMeshFlags) ? dynamic_cast<IWorldStaticMesh*>(entity) : nullptr;
}

// Renderables know whether they are shown; other entities count as shown.
bool IsShown(CEntity& entity)
{
    const auto* renderable = entity.IsRenderable() ? dynamic_cast<CEntityRenderable*>(&entity) : nullptr;
    return !renderable || renderable->IsShown();
}

bool HasNode(const CEntity* entity) { return entity && entity->GetTransformNode() != CEntity::NO_NODE; }

// Takes the static physics object as the mesh's body, its owner the entity,
// its collisions reported like a system part's, its surface moving as the
// mesh's material says.
void GiveBody(IWorldStaticMesh& mesh, std::unique_ptr<CPhysicsObjectStatic> object)
{
    object->info.owner = &mesh.GetEntity();
    object->info.ownerKind = POK_ENTITY;
    object->info.category = PRC_SYSTEM_PART;
    object->InitSurfaceVelocity(Vec3ToHk(mesh.GetMaterialSurfaceVelocity()));
    // release() ends the unique_ptr's ownership, so the body survives this function and its
    // lifetime rests with the mesh from here on.
    mesh.SetPhysicsObject(object.release());
}

// A static mesh loaded at once, not attached yet; null without one.
IWorldStaticMesh* NewMesh(CWorld& world, const char* path, int32_t renderLayer, const char* materialSet)
{
    IWorldStaticMesh* mesh = world.GetServices().entityKinds->NewStaticMesh(world);
    if (!mesh)
        return nullptr;
    // The path has to be non-null here, so both callers put a fallback in place of null first. A
    // null material set is turned into an empty name on this line.
    mesh->LoadMesh(String(path), String(materialSet ? materialSet : ""), String(), true);
    // Set while the entity is still detached, so that AttachToWorld finds the final layer. Moving
    // between layer 2 and the lower layers afterwards takes the detach and attach done in
    // EntitySetAlwaysVisible.
    mesh->GetEntity().SetRenderLayer(uint32_t(renderLayer));
    return mesh;
}

// Closes both mesh creators: attachments are read first and the entity enters the world last, with
// its mesh, layer and body in place. A null script object, or an entity that isn't a
// CEntityStaticMesh, skips just the attachments.
CEntity* Finish(CWorld& world, IWorldStaticMesh& mesh, const CScriptObject& attachments)
{
    CEntity& entity = mesh.GetEntity();
    if (!attachments.IsNull())
        if (CEntityStaticMesh* staticMesh = dynamic_cast<CEntityStaticMesh*>(&entity))
            staticMesh->ReadStaticAttachments(attachments);
    entity.AttachToWorld(world);
    return &entity;
}
}

CEntity* FindEntityWithFlags(int32_t id, uint32_t flags)
{
    CWorld* world = CurrentWorld();
    CEntity* entity = world ? world->GetEntity(id) : nullptr;
    return HasTypeFlags(entity, flags) ? entity : nullptr;
}

CEntity* EntityCreateMesh(const char* meshPath, bool withPhysics, int32_t renderLayer, const char* materialSet,
                          CScriptObject attachments)
{
    CWorld* world = CurrentWorld();
    // A null pointer and an empty string both end up as the empty mesh. The physics below loads
    // from this same path, so the body matches the mesh that was asked for in the end, not the raw
    // argument.
    const char* path = meshPath && *meshPath ? meshPath : kEmptyMeshPath;
    IWorldStaticMesh* mesh = world ? NewMesh(*world, path, renderLayer, materialSet) : nullptr;
    if (!mesh)
        return nullptr;
    if (withPhysics)
    {
        // If Create fails, the unique_ptr destroys the object at the end of this block and the
        // entity is still returned, just without a body.
        auto object = std::make_unique<CPhysicsObjectStatic>();
        if (object->Create(CScriptApiState::GetCurrent()->GetPhysicsResources(), String(path), kit::Vector4(),
                           kit::Quaternion()))
            GiveBody(*mesh, std::move(object));
    }
    return Finish(*world, *mesh, attachments);
}

// Takes the body from a path of its own instead of the mesh path. A null mesh path becomes an
// empty string, without the empty mesh fallback of EntityCreateMesh.
CEntity* EntityCreateMeshWithHKX(const char* meshPath, const char* physicsPath, int32_t renderLayer,
                                 const char* materialSet, CScriptObject attachments)
{
    CWorld* world = CurrentWorld();
    IWorldStaticMesh* mesh = world ? NewMesh(*world, meshPath ? meshPath : "", renderLayer, materialSet) : nullptr;
    if (!mesh)
        return nullptr;
    auto object = std::make_unique<CPhysicsObjectStaticPremade>();
    if (object->Create(CScriptApiState::GetCurrent()->GetPhysicsResources(), String(physicsPath ? physicsPath : ""),
                       kit::Vector4(), kit::Quaternion()))
        GiveBody(*mesh, std::move(object));
    return Finish(*world, *mesh, attachments);
}

// Shows just the sub-meshes named like the bodies of a physics system. It makes a mesh without a
// body, then builds the system to read the names. If the system can't be initialised, the mesh
// keeps the visibility it was created with.
CEntity* EntityCreateEditorMesh(const char* meshPath, const char* physicsSystemPath, bool, int32_t renderLayer,
                                const char* materialSet, CScriptObject attachments)
{
    CEntity* entity = EntityCreateMesh(meshPath, false, renderLayer, materialSet, attachments);
    IWorldStaticMesh* mesh = AsWorldStaticMesh(entity);
    if (mesh == nullptr)
        return entity;
    // A system of the lowest quality, never placed in the physics world:
    // only its parts' body names are wanted.
    constexpr int32_t kEditorQuality = 2;
    CPhysicsSystem system;
    TDynArray<uint32_t> parts;
    if (system.Init(CScriptApiState::GetCurrent()->GetPhysicsResources(), String(physicsSystemPath ? physicsSystemPath : ""),
                    String(meshPath ? meshPath : ""), kit::Vector4(), kit::Quaternion(), parts, 1.0f, kEditorQuality))
    {
        // Everything is hidden before the named parts are shown; the other way round, the "*" call
        // would hide them again. With bodies named door and frame, those two are switched back on
        // and the rest stays hidden.
        mesh->SetMeshVisible(false, String("*"));
        for (uint32_t part : parts)
            if (const CPhysicsObjectDynamic* object = system.GetPart(part).object)
                mesh->SetMeshVisible(true, object->GetBodyName());
    }
    return entity;
}

void EntityCreateStaticAttachments(CEntity* entity, CScriptObject attachments)
{
    if (CEntityStaticMesh* mesh = AsStaticMesh(entity))
    {
        mesh->ReadStaticAttachments(attachments);
        mesh->CreateAttachmentNodes();
    }
}

// Builds on the static mesh kind without loading a mesh, so the entity gets a body alone. That
// kind is what lets EntityUpdateBlocker reach the body again through AsWorldStaticMesh.
CEntity* EntityCreateBlocker(float sizeX, float sizeY, float sizeZ, int32_t layerMask, int32_t agentId)
{
    CWorld* world = CurrentWorld();
    IWorldStaticMesh* mesh = world ? world->GetServices().entityKinds->NewStaticMesh(*world) : nullptr;
    if (!mesh)
        return nullptr;
    auto object = std::make_unique<CPhysicsObjectStatic>();
    // The mask is reinterpreted as unsigned, so a script's -1 arrives as 0xFFFFFFFF, with all 32
    // bits set.
    object->CreateBlocker(kit::Vector4(sizeX, sizeY, sizeZ), kit::Vector4(), kit::Quaternion(), uint32_t(layerMask),
                          CScriptApiState::GetCurrent()->GetPhysicsResources().filter);
    GiveBody(*mesh, std::move(object));
    CEntity& entity = mesh->GetEntity();
    entity.AttachToWorld(*world);
    entity.SetAgent(agentId);
    return &entity;
}

void EntityUpdateBlocker(CEntity* entity, float sizeX, float sizeY, float sizeZ)
{
    IWorldStaticMesh* mesh = AsWorldStaticMesh(entity);
    // A missing mesh, a mesh without a body and a body that isn't a CPhysicsObjectStatic end up as
    // null here, so the resize is skipped silently.
    if (auto* object = mesh ? dynamic_cast<CPhysicsObjectStatic*>(mesh->GetPhysicsObject()) : nullptr)
        object->UpdateBlocker(kit::Vector4(sizeX, sizeY, sizeZ));
}

CEntity* EntityCreateDummy()
{
    CWorld* world = CurrentWorld();
    if (!world)
        return nullptr;
    CEntity* entity = CEntity::NewDummy(*world);
    entity->AttachToWorld(*world);
    return entity;
}

void EntityDelete(CEntity* entity)
{
    if (!entity)
        return;
    CWorld& world = entity->GetWorld();
    if (entity->IsAttached())
    {
        // The parent link is cut while the entity is still in the world, then it is detached, and
        // removal comes last, after which this function no longer touches the entity. An entity
        // that isn't attached goes straight to removal.
        entity->SetParent(nullptr);
        entity->DetachFromWorld(world);
    }
    world.RemoveEntity(*entity);
}

void EntityDeleteById(int32_t id) { EntityDelete(FindEntityWithFlags(id, 0)); }

CEntity* EntityGetCamera()
{
    CWorld* world = CurrentWorld();
    return world ? world->GetCamera() : nullptr;
}

uint32_t EntityGetParentEntityId(CEntity* entity)
{
    const CEntity* parent = HasNode(entity) ? entity->GetParentEntity() : nullptr;
    return parent ? parent->GetId() : 0;
}

// Changes the local transform, so for an entity with a parent the values are relative to that
// parent. The orientation is passed w first: identity is 1, 0, 0, 0.
void EntitySetPositionAndOrientation(int32_t id, float x, float y, float z, float qw, float qx, float qy, float qz)
{
    CEntity* entity = FindEntityWithFlags(id, 0);
    if (HasNode(entity))
        entity->SetLocalTransform(Vec3(x, y, z), Quaternion(qw, qx, qy, qz));
}

// A null parent is allowed and unparents the entity, as EntityDelete does.
void EntitySetParent(CEntity* entity, CEntity* parent)
{
    if (entity)
        entity->SetParent(parent);
}

uint32_t EntitySetParentAttachment(CEntity* entity, CEntity* parent, const char* attachment)
{
    if (!entity || !parent)
        return CEntity::NO_NODE;
    return entity->SetParentAttachment(*parent, String(attachment ? attachment : ""));
}

uint32_t EntitySetParentAttachmentForBone(CEntity* entity, CEntity* parent, int32_t bone)
{
    return entity && parent ? entity->SetParentAttachmentForBone(*parent, uint32_t(bone)) : CEntity::NO_NODE;
}

uint32_t EntityGetAttachmentTransformId(CEntity* entity, const char* attachment)
{
    return entity ? entity->GetUpdatedAttachmentNode(String(attachment ? attachment : "")) : CEntity::NO_NODE;
}

Vec3 EntityGetCenterOfMass(CEntity* entity) { return HasNode(entity) ? entity->GetCenterOfMass() : Vec3(); }
Vec3 EntityGetLocalCenterOfMass(CEntity* entity) { return entity ? entity->GetLocalCenterOfMass() : Vec3(); }

void EntityUpdateTransformation(CEntity* entity)
{
    if (HasNode(entity))
        entity->GetWorld().GetTransformManager().UpdateIfDirty(entity->GetTransformNode());
}

void EntityForceUpdateWithAllDescendants(CEntity* entity)
{
    if (HasNode(entity))
        entity->GetWorld().GetTransformManager().ForceUpdateWithDescendants(entity->GetTransformNode());
}

void EntityParentSkyboxToCamera(CEntity* entity, bool flat)
{
    CEntityCamera* camera = entity ? entity->GetWorld().GetCamera() : nullptr;
    if (camera)
        camera->ParentSkyboxToCamera(*entity, flat);
}

void EntityUnparentSkyboxFromCamera(CEntity* entity)
{
    CEntityCamera* camera = entity ? entity->GetWorld().GetCamera() : nullptr;
    if (camera)
        camera->UnparentSkyboxFromCamera(*entity);
}

// Moves the entity to another render layer in one of three ways: re-attaching, hiding and showing,
// or just setting the number. The choice depends on whether layer 2 is entered or left, and on the
// entity being attached or shown.
void EntitySetAlwaysVisible(CEntity* entity, int32_t renderLayer)
{
    if (!entity)
        return;
    const uint32_t from = entity->GetRenderLayer();
    const uint32_t to = uint32_t(renderLayer);
    // True just for moves between layer 2 and layers 0 or 1: 1 to 2 and 2 to 0 count, 2 to 3 and 2
    // to 2 don't. A negative layer wraps to a huge unsigned number and so doesn't count as
    // crossing.
    const bool crossesLayer2 = (to == 2 && from <= 1) || (from == 2 && to <= 1);
    CWorld& world = entity->GetWorld();
    if (crossesLayer2 && entity->IsAttached())
    {
        // The render-layer-2 list is the world's: leave and enter it again.
        entity->DetachFromWorld(world);
        // Set between the two calls so that the world drops the entity under its old layer and
        // takes it in under the new one.
        entity->SetRenderLayer(to);
        entity->AttachToWorld(world);
    }
    else if (crossesLayer2)
        entity->SetRenderLayer(to);
    else if (IsShown(*entity))
    {
        // The entity is hidden under the old layer and shown again under the new one. Hidden
        // entities take the branch below instead, because this one would leave them visible.
        entity->SetVisible(false);
        entity->SetRenderLayer(to);
        entity->SetVisible(true);
    }
    else
        entity->SetRenderLayer(to);
}

bool EntitySetVisibilityEvents(CEntity* entity, bool on)
{
    return entity && entity->GetWorld().GetVisibilityScene().SetVisibilityEvents(*entity, on);
}

void EntitySetScale(CEntity* entity, float s) { EntitySetScaleXYZ(entity, s, s, s); }

void EntitySetScaleXYZ(CEntity* entity, float x, float y, float z)
{
    if (CEntityStaticMesh* mesh = AsStaticMesh(entity))
        mesh->SetScale(Vec3(x, y, z));
}

void EntitySetMeshVisible(CEntity* entity, const char* subMesh, bool visible)
{
    if (IWorldStaticMesh* mesh = AsWorldStaticMesh(entity))
        mesh->SetMeshVisible(visible, String(subMesh ? subMesh : ""));
}

// ---- Attachments

namespace
{
// The attachment's node, brought up to date; NO_NODE (after printing the
// call stack) when the entity has none of that name.
uint32_t AttachmentNode(CEntity* entity, const char* name)
{
    // An entity without a transform node is treated like a missing attachment, call stack
    // included. A result other than NO_NODE therefore proves the entity non-null, which lets the
    // natives below dereference it unchecked.
    const uint32_t node = HasNode(entity) ? entity->GetUpdatedAttachmentNode(String(name ? name : "")) : CEntity::NO_NODE;
    if (node == CEntity::NO_NODE)
        PrintScriptCallStack();
    return node;
}
}

// Falls back in steps: the attachment's position, then the entity's own, then a default Vec3 when
// there isn't even a transform node.
Vec3 EntityGetAttachmentGlobalPosition(CEntity* entity, const char* name)
{
    const uint32_t node = AttachmentNode(entity, name);
    if (node != CEntity::NO_NODE)
        return entity->GetWorld().GetTransformManager().GetWorldMatrix(node).GetTranslation();
    return HasNode(entity) ? entity->GetWorldPosition() : Vec3();
}

Quaternion EntityGetAttachmentGlobalOrientation(CEntity* entity, const char* name)
{
    const uint32_t node = AttachmentNode(entity, name);
    if (node != CEntity::NO_NODE)
        return entity->GetWorld().GetTransformManager().GetWorldOrientation(node);
    return HasNode(entity) ? entity->GetWorldOrientation() : Quaternion::Identity();
}

// Unlike the global version, this one doesn't fall back to the entity's own position; a missing
// attachment gives a default Vec3.
Vec3 EntityGetAttachmentLocalPosition(CEntity* entity, const char* name)
{
    const uint32_t node = AttachmentNode(entity, name);
    return node != CEntity::NO_NODE ? entity->GetWorld().GetTransformManager().GetLocalPosition(node) : Vec3();
}

Quaternion EntityGetAttachmentLocalOrientation(CEntity* entity, const char* name)
{
    const uint32_t node = AttachmentNode(entity, name);
    return node != CEntity::NO_NODE ? entity->GetWorld().GetTransformManager().GetLocalRotation(node)
                                    : Quaternion::Identity();
}
}
