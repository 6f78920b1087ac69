#pragma once

#include "core/CrtRandom.h"
#include "core/String.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialParamUpdater.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderRes.h"
#include "resources/SkinTranslucencyProfiles.h"
#include "resources/TextureRes.h"

class CFileSystem;
class IRenderServices;

// The resource subsystem's objects: the shader and material caches, the
// texture, shader, material, mesh and skinned-mesh managers, the skin
// translucency profiles, the material-parameter updaters and the resource
// set. Constructing one installs it in the resource services
// (GetResourceServices) and its profile table in the meshes' materials;
// destroying it clears the managers and empties the record. The program
// makes one at start-up; tests make their own. At most one exists at a time.
class CResourceSystem
{
public:
    // The material-parameter updaters' clock: the application's total real
    // time in seconds (context: whatever the clock needs).
    using Clock = float (*)(void* context);

    static constexpr const char* kCacheFolder = "local\\cache";
    static constexpr const char* kGenericTexture = "generic";
    static constexpr const char* kGenericMaterial = "data/materials/generic";

    // meshes: the entities the material-parameter updaters drive (null: none
    // exist, every updater is dropped at its first step); clock: their time
    // (null: always 0). Neither is owned.
    CResourceSystem(CFileSystem& fileSystem, IRenderServices& renderer, const String& cacheFolder = kCacheFolder,
                    IMaterialParamMeshes* meshes = nullptr, Clock clock = nullptr, void* clockContext = nullptr);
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
    CResourceManager<CGeometryRes> geometries;
    CResourceManager<CAnimSkinnedMeshRes> skinnedMeshes;
    CSkinTranslucencyProfiles skinProfiles;
    CMaterialParamUpdaters materialParamUpdaters;
    CResourceSet resourceSet;
    CCrtRandom random;
};

// The installed resource system, or null.
CResourceSystem* GetResourceSystem();
