// Arbitrary bytes read as a binary script value (the format save games keep
// the scripts' tables in) and handed, whatever came out, to a fresh
// skinned mesh's ragdoll state reader (the table a save keeps of a ragdoll
// and its split-off parts), then a few frames of the world. Whatever the
// input: no fault, and a table the reader refuses leaves the mesh whole
// (no part split off, still the ragdoll's first part).

#include "entities/RagdollServices.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "filesystem/FileSystem.h"
#include "physics/PhysicsFixture.h"
#include "physics/asset/KitAssetFile.h"
#include "resources/ResourceServices.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kAsset = "data/characters/dummy";

class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

// One world with a floor for the whole run (the harness has no teardown).
struct SFuzzRagdolls
{
    SFuzzRagdolls()
        : files(String(std::filesystem::temp_directory_path().string().c_str())), scripts(&files)
    {
        SetMessageSink(&sink);
        scripts.Start();
        GetResourceServices().fileSystem = &files;
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!WriteKitAssetBinary(MakeRagdollAsset(), bytes, reason))
            std::abort();
        files.CreateVirtualFile(CPath(kAsset).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
        physics = std::make_unique<SPhysicsFixture>();
        physics->Floor();
        physics->animation.createSkeleton = [this](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            return std::make_unique<CAnimAnimatedSkeleton>(manager, path);
        };
        services = std::make_unique<CRagdollServices>(manager, physics->Physics());
        context.SetSkinnedMeshServices(services.get());
    }
    CWorld& World() { return *physics->world; }
    // Frames for the mesh and the parts it split off that are still in the
    // world (a detached one is not ticked).
    void Frames(CEntitySkinnedMesh& mesh, int count)
    {
        std::vector<CEntitySkinnedMesh*> meshes{&mesh};
        for (const auto& part : mesh.GetDisjoinedParts())
            if (part.entity != nullptr && part.entity->IsAttached())
                meshes.push_back(part.entity);
        TickRagdollFrames(*physics, meshes, count);
    }

    CSilentSink sink;
    CFileSystem files;
    CScriptSystem scripts;
    CHavokResManager manager;
    std::unique_ptr<SPhysicsFixture> physics;
    std::unique_ptr<CRagdollServices> services;
    CEntityContext context;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzRagdolls* fuzz = new SFuzzRagdolls();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!ReadScriptValueFromMemory(vm, data, size))
        return 0;
    CScriptObject table;
    table.AttachToStackObject(-1);
    sq_poptop(vm);

    CWorld& world = fuzz->World();
    CEntitySkinnedMesh* mesh = CEntitySkinnedMesh::CreateMesh(world, fuzz->context, String(kAsset), String(""),
                                                              String(kAsset), String(""));
    if (mesh == nullptr)
        std::abort();
    mesh->SetLocalPosition(Vec3(0, 0, 1));
    mesh->EnableRagdoll();
    if (!mesh->UnserializeRagdollState(table) && (!mesh->GetDisjoinedParts().empty() || mesh->GetPartIndex() != 0))
        std::abort();
    fuzz->Frames(*mesh, 3);
    mesh->DetachFromWorld(world);
    world.RemoveEntity(*mesh);
    world.DeletePendingObjects();
    return 0;
}
