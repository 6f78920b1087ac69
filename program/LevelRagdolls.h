#pragma once
// The level's ragdolls once its script made them: the level script
// gameplay/levels/LevelRagdolls.nut makes a skinned mesh with its ragdoll
// enabled per position of the description's "Ragdolls" ({ Asset, Positions,
// optional Cut = { Bone, After } }) and lists their ids in
// q_LevelRagdolls.Ids. This tracker takes those meshes from the world: a
// Cut splits each ragdoll at the bone (leaving a stump) After seconds of
// physics time, a wound decal spawned at the bone just before; the cut
// piece a part entity of its own that shows nothing (as a new part does
// until its script shows chunks). A cut naming no bone of the mesh (or its
// root) is said and skipped; an id naming no skinned mesh with a ragdoll is
// skipped. The next level, or the end, removes them, their ragdolls at
// once.
//
// Threads: main thread (the map command, the post-physics work, the
// report).

#include "program/LevelLoaderStandIn.h"

#include <functional>
#include <vector>

class CEntityContext;
class CEntitySkinnedMesh;
class CPhysicsWorld;
class CReportWriter;

class CLevelRagdolls final : public ILevelPhysicsObjects
{
public:
    // Not owned; each must outlive this object. context: the entity context
    // the meshes are made in (for the skinned meshes' counters). physics:
    // the current physics world (asked for the step's time; null: nothing
    // cut).
    CLevelRagdolls(CEntityContext& context, std::function<CPhysicsWorld*()> physics);
    ~CLevelRagdolls() override;
    CLevelRagdolls(const CLevelRagdolls&) = delete;
    CLevelRagdolls& operator=(const CLevelRagdolls&) = delete;

    void ClearLevelObjects() override;
    // Takes the meshes the level script listed (run it first); ragdolls:
    // the description's "Ragdolls" (for its Cut). Answers how many.
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& ragdolls) override;
    // Counts the physics time each step took and makes the cuts that are
    // due (after the physics step, as the level's script will).
    void PostPhysicsUpdate();

    // "ragdolls N, bodies B, resting R, lowest ragdoll body at z Z" (the
    // bodies of every instance), "ragdoll instances I, stumps S, cuts K",
    // "ragdoll decals spawned W" (the wound decals the cuts made), then "ragdoll skinned meshes M, parts P, chunks shown C, skinning
    // updates U, uploads L, draw records R, merged D" (the uploads and
    // records of every skinned mesh of the context).
    void Report(CReportWriter& out) const;

private:
    struct SRagdoll
    {
        CEntitySkinnedMesh* mesh = nullptr;
        CWorld* world = nullptr;
        int32_t cutBone = -1;
        float cutAfter = 0.0f;
        float physicsTime = 0.0f;
        uint32_t cuts = 0;
        uint32_t decals = 0;
    };

    CEntityContext& m_context;
    std::function<CPhysicsWorld*()> m_physics;
    std::vector<SRagdoll> m_ragdolls;
};
