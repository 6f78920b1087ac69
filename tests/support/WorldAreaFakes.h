#pragma once
// Doubles for the area and map-state tests: a static mesh whose geometry is
// a real CGeometryRes from a geometry manager (so reference counts are the
// resources' own), and CAreaFiles, a resource system over a fresh temporary
// folder where a test writes area meshes of boxes.

#include "filesystem/FileSystem.h"
#include "resources/GeometryRes.h"
#include "resources/RenderServices.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSystem.h"
#include "support/WorldFakes.h"
#include "tools/levelgen/BoxMesh.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Logs "mesh NAME.Load", "Unload", "AddToScene", "RemoveFromScene" with the
// mesh path as NAME. Loading takes one reference on the path's geometry and
// fails (keeping none) when its metadata does not load.
class CTestStaticMesh : public CTestEntity, public IWorldStaticMesh
{
public:
    explicit CTestStaticMesh(CWorld& world) : CTestEntity(world, TYPE_MESH | TYPE_STATICMESH, true) {}
    ~CTestStaticMesh() override { UnloadMesh(); }

    String path;
    bool active = false;
    int sceneAdds = 0;
    int sceneRemoves = 0;
    std::unique_ptr<IPhysicsBody> body;

    CEntity& GetEntity() override { return *this; }
    bool LoadMesh(const String& meshPath, const String&, const String&, bool load) override
    {
        path = meshPath;
        active = load;
        return !load || Load();
    }
    bool LoadNow() override { return GetGeometry() == nullptr && Load(); }
    void UnloadMesh() override
    {
        if (m_geometry != nullptr)
            m_geometry->Release();
        m_geometry = nullptr;
    }
    void AddToScene() override { ++sceneAdds; }
    void RemoveFromScene() override { ++sceneRemoves; }
    CGeometryRes* GetGeometry() override { return m_geometry; }
    void SetPhysicsObject(IPhysicsBody* physics) override { CEntityRenderable::SetPhysicsObject(physics); }

private:
    bool Load()
    {
        CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
        m_geometry = manager != nullptr ? manager->Get(CPath(path)) : nullptr;
        if (m_geometry != nullptr && !m_geometry->IsMetadataLoaded())
            UnloadMesh();
        return m_geometry != nullptr;
    }

    CGeometryRes* m_geometry = nullptr;
};

// A resource system over a fresh temporary folder with a geometry manager.
class CAreaFiles
{
public:
    CAreaFiles()
        : m_folder(std::filesystem::temp_directory_path() / ("corv_areas_" + std::to_string(std::random_device()()))),
          m_files((std::filesystem::create_directories(m_folder), String(m_folder.string().c_str()))),
          m_resources(m_files, m_renderer)
    {
    }
    ~CAreaFiles()
    {
        geometry.Clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Writes PATH.metabin and PATH.qnm of a one-box mesh; damaged: a
    // metadata file cut short, which the reader refuses.
    void WriteArea(const std::string& path, bool damaged = false)
    {
        SBoxMeshFiles files = BuildBoxMesh("area", "area", {AABB(Vec3(0, 0, 0), Vec3(1, 1, 1))});
        if (damaged)
            files.metadata.resize(files.metadata.size() / 2);
        Write(path + ".metabin", files.metadata);
        Write(path + ".qnm", files.data);
    }
    void WriteText(const std::string& path, const std::string& text)
    {
        Write(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    CFileSystem& Files() { return m_files; }

    CResourceManager<CGeometryRes> geometry;

private:
    void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path file = m_folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path m_folder;
    CFileSystem m_files;
    CNullRenderServices m_renderer;
    CResourceSystem m_resources;
};
