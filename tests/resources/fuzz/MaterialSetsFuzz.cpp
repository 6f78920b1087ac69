// Arbitrary bytes as a skinned mesh's material-set list "<path>.matset" on
// the conversion path: the list read, the mesh converted from a small scene
// of two chunks, its description written and read back with the same set
// names, the list read again over the converted mesh, then every chunk's
// material looked up. Each material path the sets make must stay inside the
// mesh's folders (no ".." component), and the chunk materials must be one
// per chunk and set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filesystem/FileSystem.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/SkinnedMeshData.h"
#include "resources/SkinSceneBuilder.h"

namespace
{
// Records the path of every material the mesh asks for.
class CRecordingMaterials final : public CResourceManager<CMaterialRes>
{
public:
    CRecordingMaterials() : CResourceManager<CMaterialRes>(String("data/materials/generic")) {}
    std::vector<CPath> requested;

protected:
    void Created(CMaterialRes& material) override { requested.push_back(material.GetPath()); }
};

void BuildScene(CSkinSceneBuilder& scene)
{
    SSkinSceneMesh& mesh = scene.AddMesh("body");
    const SSkinSceneMaterial& skin = scene.AddMaterial("skin");
    const SSkinSceneMaterial& cloth = scene.AddMaterial("cloth");
    for (const SSkinSceneMaterial* material : {&skin, &cloth})
    {
        CSkinSceneBuilder::SVertex a, b, c;
        b.position[0] = 1;
        c.position[1] = 1;
        SSkinSceneSection& section = scene.AddSection(mesh, {a, b, c});
        section.material = material;
        CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2});
    }
    scene.AddBinding(mesh, 2);
}

bool Confined(const CPath& path)
{
    for (uint32_t i = 0; i < path.GetCount(); ++i)
        if (path[i] == String(".."))
            return false;
    return true;
}

void CheckWhole(const SGeometryDescription& description)
{
    if (description.chunkMaterials.size() != description.chunks.size() * description.SetCount())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    // Named as the mesh asks for it: its path text plus ".matset".
    fileSystem.CreateVirtualFile(String("chars\\hero\\body.matset"), data, uint32_t(size));
    CRecordingMaterials materials;
    SResourceServices& services = GetResourceServices();
    services.fileSystem = &fileSystem;
    services.materials = &materials;
    {
        // "(desc)": materials only, no shaders or textures for them.
        CAnimSkinnedMeshRes mesh(CPath(String("chars/hero/body(desc)")));
        const bool read = mesh.ReadMaterialSets();
        CSkinSceneBuilder scene;
        BuildScene(scene);
        if (mesh.BuildFromScene(&scene))
        {
            CheckWhole(mesh.GetDescription());
            const std::vector<uint8_t> written = mesh.GetData().WriteDescription(mesh.GetDescription());
            CSkinnedMeshData again;
            SGeometryDescription againDescription;
            if (!again.ReadDescription(written.data(), written.size(), false, againDescription) ||
                againDescription.materialSetNames != mesh.GetDescription().materialSetNames)
                __builtin_trap();
        }
        if (read != mesh.ReadMaterialSets())
            __builtin_trap();
        CheckWhole(mesh.GetDescription());
        mesh.LoadChunkMaterials();
        for (const CPath& path : materials.requested)
            if (!Confined(path))
                __builtin_trap();
        TDynArray<CEngineRes*> detached;
        mesh.DetachChunkMaterials(detached);
        ReleaseResourceList(detached);
    }
    services.fileSystem = nullptr;
    services.materials = nullptr;
    return 0;
}
