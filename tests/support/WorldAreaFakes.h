#pragma once
// Doubles for the area and map-state tests: the area mesh stand-in, whose
// geometry is a real CGeometryRes from a geometry manager (so reference
// counts are the resources' own), and CAreaFiles, a resource system over a
// fresh temporary folder where a test writes area meshes of boxes.

#include "filesystem/FileSystem.h"
#include "resources/GeometryRes.h"
#include "resources/RenderServices.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSystem.h"
#include "support/WorldFakes.h"
#include "world/AreaMeshStandIn.h"
#include "tools/levelgen/BoxMesh.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// The program's area mesh, counting its scene additions and removals.
class CTestStaticMesh : public CAreaMeshStandIn
{
public:
    using CAreaMeshStandIn::CAreaMeshStandIn;
    int sceneAdds = 0;
    int sceneRemoves = 0;
    void AddToScene() override { ++sceneAdds; }
    void RemoveFromScene() override { ++sceneRemoves; }
};

// A resource system over a fresh temporary folder; its geometry manager
// serves the world.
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
    CResourceManager<CGeometryRes>& Geometry() { return m_resources.geometries; }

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
