// The physics mesh resource: its resource protocol, the build on the first
// reference, the name index, the physics types and the list shape.
#include "physics/mesh/PhysicsShapeRes.h"

#include "filesystem/FileSystem.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "platform/physics/MeshShapes.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialRes.h"

#include <algorithm>
#include <array>

namespace
{
// Physics types -1 to 6 and the layer bit each puts a list child on.
constexpr std::array<uint32_t, 8> kPhysicsTypeLayerBits = {
    0x8u,        // -1: EPL_LevelStatic
    0x1000000u,  // 0: EPL_LevelStaticNoCollision
    0x8u,        // 1: EPL_LevelStatic
    0x200000u,   // 2: EPL_LevelBlockerPlayer
    0x400000u,   // 3: EPL_LevelBlockerCharacter
    0x100000u,   // 4: EPL_LevelBlockerPlayerAndCharacter
    0x1000000u,  // 5: EPL_LevelStaticNoCollision
    0x20000000u, // 6: layer 29, "block rain"
};
static_assert(kPhysicsTypeLayerBits.size() == 8, "one layer bit for each physics type from -1 to 6");

// Identifies the state of the mesh file by size and write time, for matching a cache against its
// source. A file that can't be opened yields the default stamp rather than an error.
CPhysicsShapeRes::SSourceStamp StampOf(CFileSystem& files, const String& meshFile)
{
    CPhysicsShapeRes::SSourceStamp stamp;
    FileReaderPtr reader = files.OpenRead(meshFile, false);
    if (reader->IsOpen() && reader->GetFile() != nullptr)
    {
        stamp.size = reader->GetFile()->GetSize();
        stamp.writeTime = reader->GetFile()->GetWriteTime();
    }
    return stamp;
}
} // namespace

CPhysicsShapeRes::CPhysicsShapeRes(const CPath& path) : CEngineRes(path) {}

CPhysicsShapeRes::~CPhysicsShapeRes() { FreeAll(); }

// Only checks that the source file exists; no mesh data is read until the first reference triggers
// Build.
bool CPhysicsShapeRes::Load()
{
    CPhysicsShapeResManager* manager = CPhysicsShapeResManager::GetCurrent();
    return manager != nullptr && manager->GetFileSystem().FileExists(GetPathText() + ".qnm");
}

// The step from 0 to 1 references builds the data, and Release frees it again at 0, so a resource
// can go through several builds in its life. The scope object is made before the count changes and
// spans the build as well.
uint32_t CPhysicsShapeRes::AddRef(bool restoreDependencies)
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::AddRef(restoreDependencies);
    if (count == 1)
    {
        Build();
        m_built = true;
    }
    return count;
}

uint32_t CPhysicsShapeRes::Release()
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::Release();
    if (count == 0)
        FreeAll();
    return count;
}

// Estimates from element counts: 300 vertex floats and 600 indices give 1200 + 1200 bytes, plus
// the chunk and mesh records. The MOPP shapes themselves are not included.
void CPhysicsShapeRes::GetInfo(SResourceInfo& info)
{
    FillBaseInfo(info);
    info.memoryEstimate = m_vertices.Count() * 4 + m_indices.Count() * 2 + m_chunks.Count() * sizeof(SChunk) +
                          m_meshes.Count() * sizeof(SMesh);
    // Resident: nothing of it lives on the GPU or streams.
    info.hasGpuObject = false;
}

void CPhysicsShapeRes::FreeAll()
{
    // Each mesh holds one reference to its shape. It has to be dropped before m_meshes is
    // replaced, as the pointers are lost with the array.
    for (SMesh& mesh : m_meshes)
        if (mesh.moppShape != nullptr)
            mesh.moppShape->RemoveReference();
    // Storage goes too: a released resource keeps only its object.
    m_meshes = TArray<SMesh>();
    m_chunks = TArray<SChunk>();
    m_vertices = TArray<float>();
    m_indices = TArray<uint16_t>();
    m_meshBits.Clear();
    m_nameIndex.clear();
    m_built = false;
    m_fromCache = false;
}

void CPhysicsShapeRes::Build()
{
    CPhysicsShapeResManager* manager = CPhysicsShapeResManager::GetCurrent();
    if (manager == nullptr)
        return;
    CFileSystem& files = manager->GetFileSystem();
    const String pathText = GetPathText();
    const String cacheFile = pathText + ".mopp";
    // The same stamp serves the cache read and the write. Taking it before the geometry is loaded
    // means that a mesh file changed during the build is not recorded under its newer stamp.
    const SSourceStamp stamp = StampOf(files, pathText + ".qnm");
    m_fromCache = ReadMoppCache(cacheFile, stamp);
    if (m_fromCache)
        ++manager->GetCounts().fromCache;
    else
    {
        if (CGeometryRes* geometry = manager->GetGeometries().Get(CPath(pathText + "(CPU)")))
        {
            CreateBuffersMeshesAndChunks(*geometry, manager->GetJobs());
            geometry->Release();
        }
        ++manager->GetCounts().fromGeometry;
        // A failed write only costs the next run a rebuild: the name index
        // and the types below are built whatever it gave.
        if (WriteMoppCache(cacheFile, m_cacheWord, stamp))
            ++manager->GetCounts().cacheWritten;
        else
            ++manager->GetCounts().cacheWriteFailed;
    }
    // Needs the finished m_meshes, whether they came from the cache or the geometry.
    BuildNameIndex();

    // The types come from the plain mesh when someone holds it, else from
    // its description alone.
    CResourceManager<CGeometryRes>& geometries = manager->GetGeometries();
    // Both branches end with one reference held: Find gives none, so it is added by hand, while
    // Get brings its own. The single Release below settles either case.
    CGeometryRes* geometry = geometries.Find(GetPath());
    if (geometry != nullptr && geometry->GetRefCount() > 0)
        geometry->AddRef(true);
    else
        geometry = geometries.Get(CPath(pathText + "(DESC)"));
    if (geometry != nullptr)
    {
        ApplyPhysicsTypes(*geometry);
        geometry->Release();
    }
}

// Keeps the entries sorted by name for the binary search in FindMesh. upper_bound puts an equal
// name after those already there, so duplicates stay in mesh order: the names b, a, b give (a,1),
// (b,0), (b,2), and a search for b finds mesh 0.
void CPhysicsShapeRes::BuildNameIndex()
{
    m_nameIndex.clear();
    m_nameIndex.reserve(m_meshes.Count());
    for (uint32_t i = 0; i < m_meshes.Count(); ++i)
    {
        SNameEntry entry{m_meshes[i].name, i};
        auto at = std::upper_bound(m_nameIndex.begin(), m_nameIndex.end(), entry,
                                   [](const SNameEntry& a, const SNameEntry& b) { return a.name < b.name; });
        m_nameIndex.insert(at, entry);
    }
}

int32_t CPhysicsShapeRes::FindMesh(const String& name) const
{
    auto at = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), name,
                               [](const SNameEntry& a, const String& b) { return a.name < b; });
    return at != m_nameIndex.end() && at->name == name ? int32_t(at->mesh) : -1;
}

// m_meshBits marks which geometry meshes have a physics mesh, and m_meshes holds just those,
// packed in the same order. With bits 1, 0, 1, geometry mesh 2 belongs to m_meshes[1], so next
// moves on only at a set bit. A mesh without a material gets type 0, which maps to the layer
// without collision.
void CPhysicsShapeRes::ApplyPhysicsTypes(const CGeometryRes& geometry)
{
    const std::vector<SGeometryMesh>& meshes = geometry.GetMeshes();
    const SGeometryDescription& description = geometry.GetDescription();
    uint32_t next = 0;
    for (uint32_t j = 0; j < meshes.size() && j < m_meshBits.GetBitCount() && next < m_meshes.Count(); ++j)
    {
        if (!m_meshBits.Test(j))
            continue;
        SMesh& mesh = m_meshes[next++];
        const uint32_t chunk = meshes[j].firstChunk;
        // Set 0's material of the mesh's first chunk.
        const CMaterialRes* material =
            chunk < description.chunkMaterials.size() ? description.chunkMaterials[chunk].material : nullptr;
        mesh.physicsType = material != nullptr ? material->GetPhysicsType() : 0;
    }
}

// The table starts at type -1, hence the shift by one: type 2 reads entry 3, 0x200000, which is
// layer 21. A type out of range, such as 9, is treated as -1 and lands on layer 3.
uint32_t CPhysicsShapeRes::LayerOfPhysicsType(int32_t type)
{
    if (type < -1 || type > 6)
        type = -1;
    return LowestSetBitIndex(kPhysicsTypeLayerBits[size_t(type + 1)]);
}

kit::Shape* CPhysicsShapeRes::CreateListShape(uint32_t layerMask, CPhysicsCollisionFilter* filter) const
{
    if (m_meshes.Empty())
        return nullptr;
    std::vector<kit::ListShape::Child> children;
    children.reserve(m_meshes.Count());
    for (const SMesh& mesh : m_meshes)
    {
        // A nonzero mask overrides the physics types for all children, and only its lowest bit
        // counts: 0x18 puts them on layer 3.
        const uint32_t layer = layerMask != 0 ? LowestSetBitIndex(layerMask) : LayerOfPhysicsType(mesh.physicsType);
        // Each child takes a system group of its own from the filter; without a filter they all
        // share group 0.
        const uint32_t group = filter != nullptr ? filter->TakeSystemGroup() : 0;
        children.push_back({mesh.moppShape, SetFilterSystemGroup(SetFilterLayer(0, layer), group)});
    }
    // The back-end keeps its own tree over a list's children, so the list
    // is the shape handed out.
    return kit::ListShape::Create(children.data(), uint32_t(children.size()));
}

// ---- The manager

namespace
{
// The manager constructed last, through which resources reach the file system and geometries. Null
// when that manager is gone, in which case Load fails and Build leaves the resource empty.
CPhysicsShapeResManager* g_currentManager = nullptr;
}

CPhysicsShapeResManager::CPhysicsShapeResManager(CFileSystem& fileSystem, CResourceManager<CGeometryRes>& geometries,
                                                 CJobManager* jobs)
    : m_fileSystem(fileSystem), m_geometries(geometries), m_jobs(jobs)
{
    g_currentManager = this;
}

CPhysicsShapeResManager::~CPhysicsShapeResManager()
{
    // The shapes are cleared while the manager can still be found. The pointer is reset only if it
    // names this manager, so destroying an older one doesn't unset a newer one.
    m_shapes.Clear();
    if (g_currentManager == this)
        g_currentManager = nullptr;
}

CPhysicsShapeResManager* CPhysicsShapeResManager::GetCurrent() { return g_currentManager; }
