#pragma once
// Physics meshes and kit assets in a scratch game folder of its own (under
// the temporary folder, named by tag and process), with the resource
// system, physics shape manager and kit asset cache that read them, for
// benchmarks and fuzz targets (the tests have their gtest fixtures). The
// folder goes with the object. Files are written before Open, which starts
// the readers on the folder. Threads: one.

#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "physics/objects/PhysicsObject.h"
#include "physics_mesh/TestMeshFiles.h"
#include "resources/ResourceSystem.h"
#include "support/FakeRenderer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class CPhysicsScratchAssets
{
public:
    explicit CPhysicsScratchAssets(const std::string& tag)
        : root(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
    }
    ~CPhysicsScratchAssets()
    {
        assets.Clear();
        shapes.reset();
        system.reset();
        fileSystem.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    CPhysicsScratchAssets(const CPhysicsScratchAssets&) = delete;
    CPhysicsScratchAssets& operator=(const CPhysicsScratchAssets&) = delete;

    // path: below the folder, without the extension.
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteMesh(const std::string& path, const std::vector<STestMesh>& meshes) const
    {
        const STestMeshFiles files = MakeTestMeshFiles(meshes);
        WriteFile(path + ".metabin", files.metadata);
        WriteFile(path + ".qnm", files.data);
    }
    void WriteAsset(const std::string& path, const SKitAsset& asset) const
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        WriteKitAssetBinary(asset, bytes, reason);
        WriteFile(path + ".hkt", bytes);
    }
    // The readers on the folder; resources then names them (filter: none).
    void Open()
    {
        fileSystem = std::make_unique<CFileSystem>(String(root.string().c_str()));
        system = std::make_unique<CResourceSystem>(*fileSystem, renderer, String("local/cache"));
        shapes = std::make_unique<CPhysicsShapeResManager>(*fileSystem, system->geometries, nullptr);
        resources.shapes = shapes.get();
        resources.assets = &assets;
    }

    const std::filesystem::path root;
    CFakeRenderer renderer;
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CResourceSystem> system;
    std::unique_ptr<CPhysicsShapeResManager> shapes;
    CHavokResManager assets;
    SPhysicsObjectResources resources;
};
