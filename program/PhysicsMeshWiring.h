#pragma once
// The physics meshes in the running program: the physics shape manager
// over the program's file system, geometry manager and job workers, and
// the level's references to its areas' physics meshes. When the map
// stand-in loads a level, each area's physics mesh is referenced, so its
// collision trees are built in jobs on the first run and written as
// "<area>.mopp" beside the area mesh, and read from there on later runs;
// the next level or the shutdown gives them back. (The static objects of
// the areas take these references over once they exist.)
//
// Shutdown: the manager's clear step is registered with the resource set
// and gives the references back first; the resource set's Shutdown must
// run (if at all) while this object exists. Main thread.

#include "physics/mesh/PhysicsShapeResManager.h"
#include "program/LevelLoaderStandIn.h"

#include <vector>

class CJobManager;
class CReportWriter;
class CResourceSystem;

class CPhysicsMeshWiring final : public ILevelPhysicsMeshes
{
public:
    // None is owned; all must outlive this object.
    CPhysicsMeshWiring(CResourceSystem& resources, CJobManager& jobs);
    ~CPhysicsMeshWiring() override;
    CPhysicsMeshWiring(const CPhysicsMeshWiring&) = delete;
    CPhysicsMeshWiring& operator=(const CPhysicsMeshWiring&) = delete;

    void ReleaseLevelMeshes() override;
    void ReferenceAreaMeshes(const TDynArray<String>& areas) override;

    CPhysicsShapeResManager& GetManager() { return m_manager; }
    // Report lines: resources, physics meshes, built or read, caches
    // written, and one line per area mesh held.
    void Report(CReportWriter& out) const;

private:
    CPhysicsShapeResManager m_manager;
    std::vector<CPhysicsShapeRes*> m_held;
};
