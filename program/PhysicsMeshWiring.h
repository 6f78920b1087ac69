#pragma once
// The physics meshes in the running program: the physics shape manager
// over the program's file system, geometry manager and job workers, and
// the level's references to its areas' physics meshes. As the world loads
// an area (the physics world's area-body hook, before the area's body is
// built), its physics mesh is referenced, so its collision trees are built
// in jobs on the first run and written as "<area>.mopp" beside the area
// mesh, and read from there on later runs; when the level's areas are
// unloaded (the physics world's hook) or at shutdown they are given back.
//
// Shutdown: the manager's clear step is registered with the resource set
// and gives the references back first; the resource set's Shutdown must
// run (if at all) while this object exists. Main thread.

#include "physics/mesh/PhysicsShapeResManager.h"
#include "core/String.h"

#include <vector>

class CJobManager;
class CReportWriter;
class CResourceSystem;

class CPhysicsMeshWiring final
{
public:
    // None is owned; all must outlive this object.
    CPhysicsMeshWiring(CResourceSystem& resources, CJobManager& jobs);
    ~CPhysicsMeshWiring();
    CPhysicsMeshWiring(const CPhysicsMeshWiring&) = delete;
    CPhysicsMeshWiring& operator=(const CPhysicsMeshWiring&) = delete;

    // Gives back the references of the areas loaded so far.
    void ReleaseLevelMeshes();
    // Takes a reference to the area mesh's physics mesh (built or read from
    // its cache now), once per path until the areas are unloaded; an area
    // without a mesh file is left out.
    void ReferenceAreaMesh(const String& area);

    CPhysicsShapeResManager& GetManager() { return m_manager; }
    // Report lines: resources, physics meshes, built or read, caches
    // written, and one line per area mesh held.
    void Report(CReportWriter& out) const;

private:
    CPhysicsShapeResManager m_manager;
    std::vector<CPhysicsShapeRes*> m_held;
    // The areas referenced (also those without a physics mesh).
    std::vector<String> m_areas;
};
