#include "resources/ResourceSystem.h"

#include "filesystem/FileSystem.h"
#include "resources/ResourceServices.h"

namespace
{
CResourceSystem* g_installed = nullptr;
} // namespace

CResourceSystem::CResourceSystem(CFileSystem& fileSystem_, IRenderServices& renderer, const String& cacheFolder)
    : fileSystem(fileSystem_), shaderCache(fileSystem_, cacheFolder), materialCache(fileSystem_),
      textures(kGenericTexture), materials(kGenericMaterial)
{
    SResourceServices& services = GetResourceServices();
    services.renderer = &renderer;
    services.fileSystem = &fileSystem;
    services.shaderCache = &shaderCache;
    services.materialCache = &materialCache;
    services.textures = &textures;
    services.shaders = &shaders;
    services.materials = &materials;
    services.random = &random;
    g_installed = this;
}

CResourceSystem::~CResourceSystem()
{
    // Same order as the resource set's shutdown; harmless when it ran.
    textures.Clear();
    shaders.Clear();
    materials.Clear();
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
    return g_installed;
}
