/*
 * Holds one reference to the physics mesh of each area the level has loaded, and gives them all
 * back together. ReferenceAreaMesh fills the two lists, and ReleaseLevelMeshes empties them from
 * the clear step, the destructor or a direct call.
 */
#include "program/PhysicsMeshWiring.h"

#include "program/ProgramReport.h"
#include "resources/ResourceSystem.h"

#include <string>

CPhysicsMeshWiring::CPhysicsMeshWiring(CResourceSystem& resources, CJobManager& jobs)
    : m_manager(resources.fileSystem, resources.geometries, &jobs)
{
    resources.resourceSet.AddManagerClearStep(CResourceSet::EClearStep::PhysicsShape, [this] {
        ReleaseLevelMeshes();
        m_manager.Clear();
    });
}

CPhysicsMeshWiring::~CPhysicsMeshWiring() { ReleaseLevelMeshes(); }

void CPhysicsMeshWiring::ReleaseLevelMeshes()
{
    for (CPhysicsShapeRes* mesh : m_held)
        mesh->Release();
    // Emptying both lists makes a second call harmless, as when the destructor follows the clear
    // step, and lets the same paths be referenced again.
    m_held.clear();
    m_areas.clear();
}

void CPhysicsMeshWiring::ReferenceAreaMesh(const String& area)
{
    for (const String& held : m_areas)
        if (held == area)
            return;
    // The path is recorded before the lookup, so an area that yields no mesh isn't looked up
    // again.
    m_areas.push_back(area);
    if (CPhysicsShapeRes* mesh = m_manager.Get(area))
        m_held.push_back(mesh);
}

void CPhysicsMeshWiring::Report(CReportWriter& out) const
{
    const CPhysicsShapeResManager::SCounts& counts = m_manager.GetCounts();
    out.Line("physics mesh resources %u: built %u, read from the cache %u, caches written %u, not written %u",
             m_manager.GetResourceCount(), counts.fromGeometry.load(),
             counts.fromCache.load(), counts.cacheWritten.load(), counts.cacheWriteFailed.load());
    for (const CPhysicsShapeRes* mesh : m_held)
    {
        std::string types;
        // Types 1 and 3 come out as "1 3".
        for (uint32_t m = 0; m < mesh->GetMeshCount(); ++m)
            types += (m == 0 ? "" : " ") + std::to_string(mesh->GetMesh(m).physicsType);
        out.Line("%s: %u physics meshes (types %s), %s", mesh->GetPathText().GetText(), mesh->GetMeshCount(),
                 types.c_str(), mesh->CameFromCache() ? "from the cache" : "built");
    }
}
