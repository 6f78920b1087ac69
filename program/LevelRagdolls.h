#pragma once
// The level description's ragdolls ("Ragdolls": { Asset, Positions = [[x,
// y, z], ...], optional Cut = { Bone, After } }) until the level's scripts
// make skinned meshes themselves: each is a skinned mesh of the program's
// stand-in at its position with a ragdoll built from the kit asset (".hkt"
// path without the extension), let go limp so it falls; a Cut splits the
// ragdoll at the bone (leaving a stump) After seconds of physics time. An
// asset without a usable ragdoll is said once through the message sink (by
// the ragdoll's build) and makes no mesh; a cut naming no bone of it (or
// its root) is said and skipped. The next level, or the end, removes them.
//
// Threads: main thread (the map command).

#include "program/LevelLoaderStandIn.h"

#include <functional>
#include <vector>

class CHavokResManager;
class CPhysicsWorld;
class CReportWriter;
class CRagdollMeshStandIn;

class CLevelRagdolls final : public ILevelPhysicsObjects
{
public:
    // Not owned; each must outlive this object. physics: the current
    // physics world (asked at each load; null makes none).
    CLevelRagdolls(CHavokResManager& assets, std::function<CPhysicsWorld*()> physics);
    ~CLevelRagdolls() override;
    CLevelRagdolls(const CLevelRagdolls&) = delete;
    CLevelRagdolls& operator=(const CLevelRagdolls&) = delete;

    void ClearLevelObjects() override;
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& ragdolls) override;

    // "ragdolls N, bodies B, resting R, lowest ragdoll body at z Z" (the
    // bodies of every instance), then "ragdoll instances I, stumps S, cuts
    // K".
    void Report(CReportWriter& out) const;

private:
    struct SRagdoll
    {
        CRagdollMeshStandIn* mesh = nullptr;
        CWorld* world = nullptr;
    };

    CHavokResManager& m_assets;
    std::function<CPhysicsWorld*()> m_physics;
    std::vector<SRagdoll> m_ragdolls;
};
