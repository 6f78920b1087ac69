#pragma once
// The program's kit assets (".hkt" files as CHavokRes): the service owns
// the manager, gives loads their system groups from the physics world's
// collision filter (its own counter while there is no world), answers the
// skinned meshes' skeleton question from the asset of a mesh's path, and
// reports what the assets the level's scripts hold ("KitAssets",
// q_LevelAssets.KitAssets) hold. The manager's clear step runs with the
// resource set's shutdown, after the skinned meshes' and before the
// geometry's. Main thread (the
// skeleton question also on the "Init" and loading threads, under the
// manager's lock).

#include "physics/HavokRes.h"
#include "resources/SkeletonAssets.h"

#include <vector>

class CPhysicsService;
class CReportWriter;
class CResourceSet;

class CKitAssetsService final : public IKitSystemGroups, public ISkeletonAssets
{
public:
    // Neither is owned; both must outlive the service (the resource set's
    // shutdown runs, if at all, while the service exists).
    CKitAssetsService(CPhysicsService& physics, CResourceSet& resourceSet);
    ~CKitAssetsService() override;
    CKitAssetsService(const CKitAssetsService&) = delete;
    CKitAssetsService& operator=(const CKitAssetsService&) = delete;

    uint16_t TakeSystemGroup() override;
    bool HasAnimationContainer(const String& meshPath) override;

    CHavokResManager& GetManager() { return m_manager; }
    // Report lines: cached assets, and what the level's assets hold.
    void Report(CReportWriter& out) const;

private:
    CPhysicsService& m_physics;
    uint16_t m_nextGroup = 0;
    CHavokResManager m_manager{this};
};

// The assets of the manager the level's scripts hold under that list of
// q_LevelAssets ("KitAssets", "Animations"), in the list's order; paths the
// manager has not loaded are left out.
std::vector<CHavokRes*> FindLevelAssets(const CHavokResManager& manager, const char* list);
