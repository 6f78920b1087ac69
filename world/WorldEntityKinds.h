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
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CEntity;
class CGeometryRes;
class CWorld;
class IAgentVoicePlayer;
class IPhysicsBody;
class IWorldSkinnedMesh;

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

    // ---- Skinned meshes

    // A new skinned-mesh entity of the world, unattached (owned by the
    // world like every entity); null when no kind exists.
    virtual IWorldSkinnedMesh* NewSkinnedMesh(CWorld& world) { return nullptr; }
};
