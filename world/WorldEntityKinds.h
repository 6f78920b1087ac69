#pragma once
// The scene-entities subsystem as the world sees it: the static mesh that
// becomes an area's geometry, and the per-frame steps of the kinds the world
// ticks as groups (emitters, dissolving static meshes, flamethrowers). The
// scene-entities subsystem implements both; until it exists the program
// stands in with area meshes that hold their geometry and draw nothing.
//
// Threads: main thread (the loading thread while a level loads and the main
// thread does no world work).

#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CEntity;
class CEntityMapObject;
class CGeometryRes;
class CWorld;
class IAgentVoicePlayer;
class IPhysicsBody;
class IPhysicsSystemController;

// A static-mesh entity, as the area loader drives it. Made by
// IWorldEntityKinds::NewStaticMesh, registered with the world (not attached)
// and owned by it like every entity.
class IWorldStaticMesh
{
public:
    // The flags-word bit that marks area geometry.
    static constexpr uint32_t FLAG_AREA_GEOMETRY = 2;

    virtual ~IWorldStaticMesh() = default;
    virtual CEntity& GetEntity() = 0;
    // Stores the names; active also loads the geometry and binds the named
    // chunks. False when active and the geometry cannot be loaded.
    virtual bool LoadMesh(const String& path, const String& materialSet, const String& subMesh, bool active) = 0;
    // Loads a mesh that was made inactive; false when it was active already
    // or the geometry cannot be loaded.
    virtual bool LoadNow() = 0;
    // Releases the geometry; the names stay for a later LoadNow.
    virtual void UnloadMesh() = 0;
    // Adds or removes the mesh's render items in the visibility scene.
    virtual void AddToScene() = 0;
    virtual void RemoveFromScene() = 0;
    // The loaded geometry; null while unloaded.
    virtual CGeometryRes* GetGeometry() = 0;
    // Takes ownership of the mesh's physics body (null: none).
    virtual void SetPhysicsObject(IPhysicsBody* body) = 0;

    // ---- The pieces of physics systems (what the physics system
    // controllers drive; main thread). The render layer is the entity's own
    // field (CEntity::SetRenderLayer, set before the mesh attaches).

    // The body the mesh holds (SetPhysicsObject); null for none.
    virtual IPhysicsBody* GetPhysicsObject() { return nullptr; }
    // Shows or hides every chunk of the sub-mesh of that name (the empty
    // name or "*": every chunk) and updates what is drawn. A name no chunk
    // has changes nothing.
    virtual void SetMeshVisible(bool visible, const String& name) {}
    // The visibility of the first chunk of that name; false when no chunk
    // has it (or nothing is loaded).
    virtual bool IsMeshVisible(const String& name) { return false; }
    // Starts the automatic deletion: now, a dissolve after 2 + 3 x r seconds
    // (r from the main thread's C runtime sequence, the fade the kind's
    // default); otherwise the mesh becomes a candidate of the world's
    // automatic deletion. A second start while one runs is ignored.
    virtual void ScheduleAutoDelete(bool now) {}
    // The automatic-deletion countdown in seconds: -1 none, > 0 running,
    // exactly 0 ended. When it ends the mesh tells the physics system
    // controller registered under its agent id
    // (IAgentsManager::GetPhysicsSystemControllers, then
    // IPhysicsSystemController::SetEntityExpired), which removes it later.
    virtual float GetAutoDeleteCountdown() { return -1.0f; }
    // Drives the dissolve parameter of the mesh's materials (0 whole .. 1
    // gone) by hand.
    virtual void ManualDissolve(float amount) {}
    // The surface velocity (world units per second) that the material of
    // the mesh's first drawn chunk gives, for a conveyor-like body; zero
    // for none or while nothing is loaded.
    virtual Vec3 GetMaterialSurfaceVelocity() { return Vec3(0.0f, 0.0f, 0.0f); }
    // The map object that stands for the mesh in the map-object grid (a
    // controller's entity record), kept as a back pointer: not owned; the
    // object sets it at construction and clears it at destruction.
    virtual void SetMapObject(CEntityMapObject* object) {}
    virtual CEntityMapObject* GetMapObject() { return nullptr; }
};

class IWorldEntityKinds
{
public:
    virtual ~IWorldEntityKinds() = default;
    // A new static mesh of the world, unattached; null when no kind exists.
    virtual IWorldStaticMesh* NewStaticMesh(CWorld& world) { return nullptr; }

    // ---- Per tick

    // The particle emitters' queued agent events (code 21).
    virtual void DeliverEmitterEvents() {}
    // Empties the emitters' agent-hit queue, which their post-tick jobs fill.
    virtual void ClearEmitterAgentHits() {}
    // The agent ids the emitters queued (read after the post-tick jobs).
    virtual void GetEmitterAgentHits(TDynArray<uint32_t>& agentIds) {}
    // The static meshes' dissolve step and this frame's three maxima.
    virtual void StepStaticMeshDissolve(float delta) {}
    virtual void GetDissolveMaxima(float maxima[3])
    {
        maxima[0] = maxima[1] = maxima[2] = 0.0f;
    }
    virtual void UpdateFlamethrowers() {}

    // ---- Queries

    // The voice player of a proxy entity (created on first use); null for
    // any other entity.
    virtual IAgentVoicePlayer* GetProxyVoicePlayer(CEntity& entity) { return nullptr; }
    // Sends a skinned mesh's bone data to the render side again.
    virtual void ResendBones(CEntity& skinnedMesh) {}

    // ---- The mesh a world decal lies on (EntityDecal.h). Read-only; the
    // shown and visible queries also from a decal's post-tick job.

    // Appends, in the entity's local space and three per triangle, the
    // corners of the triangles of geometry chunk `chunk` that overlap the
    // box centred on `centre` with the unit axes and full sizes given;
    // false when the entity has no such geometry.
    virtual bool CollectDecalTriangles(CEntity& entity, int32_t chunk, const Vec3& centre, const Vec3 axes[3],
                                       const Vec3& sizes, TDynArray<Vec3>& positions)
    {
        return false;
    }
    // The body name of the entity's physics object when that is a dynamic
    // object of a physics system; empty otherwise.
    virtual String GetDynamicBodyName(CEntity& entity) { return String(); }
    // The material the entity draws geometry chunk `chunk` with, in its
    // current material set: its "Material" and "Diffuse" parameters (empty
    // when absent) and whether decals may lie on it. False when the entity
    // has no geometry or no such chunk.
    virtual bool GetChunkMaterial(CEntity& entity, int32_t chunk, String& material, String& diffuse,
                                  bool& allowsDecals)
    {
        return false;
    }
    // The index of the entity's geometry mesh of that name; -1 for none.
    virtual int32_t FindMeshByName(CEntity& entity, const String& name) { return -1; }
    virtual bool IsMeshIndexVisible(CEntity& entity, int32_t mesh) { return true; }
    // Whether the entity is shown (its kind has not hidden it).
    virtual bool IsShown(CEntity& entity) { return true; }

    // ---- Physics system controllers (main thread)

    // The static-mesh face of an entity whose type flags hold both TYPE_MESH
    // and TYPE_STATICMESH; null for any other entity.
    virtual IWorldStaticMesh* AsStaticMesh(CEntity& entity) { return nullptr; }
    // A new proxy entity (TYPE_PROXY; draws nothing) of the world pointing
    // back at the controller that made it (not owned; the controller
    // outlives it); registered, not attached, owned by the world like every
    // entity. Null when no kind exists.
    virtual CEntity* NewProxy(CWorld& world, IPhysicsSystemController* controller) { return nullptr; }
    // The controller a proxy points at; null for any other entity.
    virtual IPhysicsSystemController* GetProxyController(CEntity& proxy) { return nullptr; }
    // A skinned mesh's attachments: the name of the attachment at index;
    // empty for an index out of range or an entity that is no skinned mesh.
    virtual String GetAttachmentName(CEntity& skinnedMesh, int32_t index) { return String(); }
    // Finds the skinned mesh's attachment of that name, gives the world
    // position and rotation of its transform node (brought up to date) and
    // detaches it from the mesh; false (outputs untouched) when the mesh has
    // no such attachment or is no skinned mesh.
    virtual bool DetachAttachment(CEntity& skinnedMesh, const String& name, Vec3& position, Quaternion& rotation)
    {
        return false;
    }
};
