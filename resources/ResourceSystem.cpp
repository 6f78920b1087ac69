/*
 * Owns the resource managers and caches and publishes them through the shared services record for
 * as long as the object lives. The constructor fills the record and the destructor empties it, so
 * resource code must run between the two. BuildTextureIndex has to run before StartResourceSet,
 * which lists that index to preload textures.
 */
#include "resources/ResourceSystem.h"

#include "filesystem/FileSystem.h"
#include "resources/ResourceServices.h"

namespace
{
CResourceSystem* g_installed = nullptr;

// No mesh entities: updaters find their mesh gone.
class CNoMaterialParamMeshes : public IMaterialParamMeshes
{
public:
    bool MeshExists(uint32_t) override { return false; }
    bool SetMaterialParamAll(uint32_t, uint8_t, const Vec4&, bool) override { return false; }
    bool SetMaterialParamChunk(uint32_t, uint8_t, const Vec4&, int32_t, bool) override { return false; }
};
// Has static lifetime because the updaters keep using it when the constructor is given no meshes.
CNoMaterialParamMeshes g_noMeshes;
} // namespace

CResourceSystem::CResourceSystem(CFileSystem& fileSystem_, IRenderServices& renderer, const String& cacheFolder,
                                 IMaterialParamMeshes* meshes, Clock clock, void* clockContext)
    : fileSystem(fileSystem_), shaderCache(fileSystem_, cacheFolder), materialCache(fileSystem_),
      textures(kGenericTexture), materials(kGenericMaterial),
      materialParamUpdaters(meshes != nullptr ? *meshes : g_noMeshes, clock, clockContext)
{
    // The record points at this object's own members, so the object must stay at one address while
    // installed.
    SResourceServices& services = GetResourceServices();
    services.renderer = &renderer;
    services.fileSystem = &fileSystem;
    services.shaderCache = &shaderCache;
    services.materialCache = &materialCache;
    services.textures = &textures;
    services.shaders = &shaders;
    services.materials = &materials;
    services.random = &random;
    CGeometryBaseRes::SetSkinProfileTable(&skinProfiles);
    g_installed = this;
}

CResourceSystem::~CResourceSystem()
{
    // Meshes first: they hold materials and textures. Then the same order as
    // the resource set's shutdown; harmless when it ran.
    skinnedMeshes.Clear();
    geometries.Clear();
    CGeometryBaseRes::SetSkinProfileTable(nullptr);
    textures.Clear();
    shaders.Clear();
    materials.Clear();
    // Assigning a fresh record nulls the pointers together, before the members they point to are
    // destroyed.
    GetResourceServices() = SResourceServices();
    if (g_installed == this)
        g_installed = nullptr;
}

void CResourceSystem::BuildTextureIndex()
{
    fileSystem.BuildFileIndex(CTextureRes::kTextureFileIndex, CTextureRes::kTextureExtensions, "data");
}

void CResourceSystem::StartResourceSet()
{
    resourceSet.Start();
}

CResourceSystem* GetResourceSystem()
{
    // Null before construction and after the installed system is destroyed.
    return g_installed;
}
