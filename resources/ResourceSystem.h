#pragma once

#include "core/CrtRandom.h"
#include "core/String.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

class CFileSystem;
class IRenderServices;

// The resource subsystem's objects: the shader and material caches, the
// texture, shader and material managers and the resource set. Constructing
// one installs it in the resource services (GetResourceServices) with the
// given file system and renderer; destroying it clears the managers and
// empties the record. The program makes one at start-up; tests make their
// own. At most one exists at a time.
class CResourceSystem
{
public:
    static constexpr const char* kCacheFolder = "local\\cache";
    static constexpr const char* kGenericTexture = "generic";
    static constexpr const char* kGenericMaterial = "data/materials/generic";

    CResourceSystem(CFileSystem& fileSystem, IRenderServices& renderer, const String& cacheFolder = kCacheFolder);
    ~CResourceSystem();
    CResourceSystem(const CResourceSystem&) = delete;
    CResourceSystem& operator=(const CResourceSystem&) = delete;

    // Builds the texture file index over "data" (start-up's texture-name
    // index step).
    void BuildTextureIndex();
    // Starts the resource set with the file system's texture index.
    void StartResourceSet();

    CFileSystem& fileSystem;
    CShaderCache shaderCache;
    CMaterialCache materialCache;
    CResourceManager<CTextureRes> textures;
    CShaderResManager shaders;
    CResourceManager<CMaterialRes> materials;
    CResourceSet resourceSet;
    CCrtRandom random;
};

// The installed resource system, or null.
CResourceSystem* GetResourceSystem();
