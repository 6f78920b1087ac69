#pragma once
// The level's ragdolls after each physics step: the level script
// gameplay/levels/LevelRagdolls.nut makes a skinned mesh with its ragdoll
// enabled per position of the description's "Ragdolls" ({ Asset, Positions,
// optional Cut = { Bone, After } }), lists their ids and the Cut in
// q_LevelRagdolls and removes the meshes with the level. What the scripts
// cannot do is done here, reading that record: a Cut splits each ragdoll
// at the bone (leaving a stump) After seconds of physics time, a wound
// decal spawned at the top of the bone's body just before (no native gives
// a ragdoll bone's body); the cut piece a part entity of its own that shows
// nothing (as a new part does until its script shows chunks). A Limb =
// { Asset, Bone, Chain = [start, end], After } of the record comes back in
// place of what the cut took, After seconds of physics time in: a skinned
// mesh of the limb asset (its root bone named for Bone, its chunks hidden)
// laid over the ragdoll's body of Bone, its ragdoll enabled, chained from start to end,
// and merged onto the ragdoll at Bone (its bodies joining the ragdoll's
// collision system); its id goes into the record's LimbIds, so the
// script removes it with the level. A cut naming no bone of the mesh (or
// its root) is said and skipped, as is a limb that makes no ragdoll or
// that the merge refuses; an id naming no skinned mesh with a ragdoll is
// skipped. A new level's record (its Load count changed) starts over. At
// the program's end the ragdolls still standing let go of their physics
// before the kit stops (a limb before the ragdoll it hangs on).
//
// Meshes are looked up by id at each use: one the scripts removed is
// passed over. Threads: main thread (the post-physics work, the report,
// the shutdown), with the script host current.

#include "core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class CEntityContext;
class CEntitySkinnedMesh;
class CPhysicsWorld;
class CReportWriter;
class CWorld;

class CLevelRagdolls final
{
public:
    // Not owned; each must outlive this object. context: the entity context
    // the meshes are made in (for the skinned meshes' counters). world and
    // physics: the current world and physics world (null: nothing cut).
    CLevelRagdolls(CEntityContext& context, std::function<CWorld*()> world, std::function<CPhysicsWorld*()> physics);
    CLevelRagdolls(const CLevelRagdolls&) = delete;
    CLevelRagdolls& operator=(const CLevelRagdolls&) = delete;

    // Counts the physics time each step took and makes the cuts that are
    // due (after the physics step, as the level's script's own work runs).
    void PostPhysicsUpdate();
    // The program ends: the ragdolls still standing leave the physics world
    // and drop their ragdolls (which hold kit assets) now, their meshes
    // removed. Before the physics kit stops.
    void RemoveAtShutdown();

    // "ragdolls N, bodies B, resting R, lowest ragdoll body at z Z" (the
    // bodies of every instance), "ragdoll instances I, stumps S, cuts K",
    // "ragdoll decals spawned W" (the wound decals the cuts made), then
    // "ragdoll skinned meshes M, parts P, chunks shown C, skinning updates
    // U, uploads L, draw records R, merged D" (the uploads and records of
    // every skinned mesh of the context).
    void Report(CReportWriter& out);
    // The level's line: "ragdoll: limb split S, merged M, chains C" (the
    // cuts made, the limbs hanging merged on their ragdolls now, the
    // chains of the ragdolls and their limbs).
    void ReportLevel(CReportWriter& out);

private:
    struct SRagdoll
    {
        uint32_t mesh = 0;
        int32_t cutBone = -1;
        float cutAfter = 0.0f;
        float physicsTime = 0.0f;
        uint32_t cuts = 0;
        uint32_t decals = 0;
        // The limb to merge, due at limbAfter (empty asset: none), and the
        // mesh it made (0: none yet).
        String limbAsset;
        String limbBone;
        String chainStart;
        String chainEnd;
        float limbAfter = 0.0f;
        uint32_t limb = 0;
    };

    // Takes the scripts' record again when a new level made it.
    void Follow(CWorld& world);
    CEntitySkinnedMesh* Find(CWorld& world, const SRagdoll& ragdoll) const;
    CEntitySkinnedMesh* FindLimb(CWorld& world, const SRagdoll& ragdoll) const;
    // Makes the ragdoll's limb and merges it on (said when it fails).
    void MergeLimb(CWorld& world, CEntitySkinnedMesh& mesh, SRagdoll& ragdoll);

    CEntityContext& m_context;
    std::function<CWorld*()> m_world;
    std::function<CPhysicsWorld*()> m_physics;
    std::vector<SRagdoll> m_ragdolls;
    // The record's Load count the list follows (-1: none yet).
    int64_t m_load = -1;
    CWorld* m_followedIn = nullptr;
};
