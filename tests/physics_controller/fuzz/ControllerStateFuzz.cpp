// Arbitrary bytes read as what scripts and save games hand a physics system
// controller: a break history pushed before the build, a saved animation
// state ("Mapping" and "Pinned", of any length and any values), collision
// groups, and whether a save game is being loaded. The controller then
// builds the breakable box, takes a skeleton, restores the state, breaks,
// pins and steps. Whatever the input, each must end without a fault.
//
// Input: u8 history pairs, then that many (i32 part, i32 slot); u8 mapping
// count, then that many i32 bones; u8 pinned count, then that many bytes;
// u8 flags (bit 0: the table has collision groups, bit 1: a save is being
// loaded), then i32 high and i32 low. Missing bytes read as 0.

#include "core/MessageSink.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsFixture.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "resources/GeometryRes.h"
#include "support/PhysicsScratchAssets.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

// The breakable box's asset and mesh in a scratch folder, and a world of
// the tests' doubles with its physics world; one for the whole run.
struct SFuzzScene
{
    SFuzzScene() : files("corv_controller_fuzz")
    {
        SetMessageSink(&sink);
        std::vector<STestMesh> meshes;
        for (const SBreakableBoxPart& part : BreakableBoxParts())
            meshes.push_back({part.name, {MakePlateChunk(part.centre[0], part.centre[1], part.centre[2], part.half[0])},
                              part.childCount});
        files.WriteMesh("f/box", meshes);
        files.WriteAsset("f/box", MakeBreakableBoxAsset());
        files.Open();
        physics = std::make_unique<SPhysicsFixture>();
        physics->kinds.makeMesh = [](CWorld& world) { return new CAreaMeshStandIn(world); };
        physics->animation.bones = {"root", "lid", "side"};
        physics->animation.pose = {{Vec3(0, 0, 1), Quaternion()}, {Vec3(0, 0, 2), Quaternion()},
                                   {Vec3(1, 0, 1), Quaternion()}};
        resources = files.resources;
        resources.filter = physics->Physics().GetFilter();
        // Held for the whole run, as a level holds what it uses: each input
        // would otherwise read and build the asset, the shapes and the mesh
        // again, most of its cost.
        heldAsset = resources.assets->Get(CPath(String("f/box")));
        heldShapes = resources.shapes->Get(String("f/box"));
        if (CResourceManager<CGeometryRes>* geometry = physics->world->GetServices().geometry)
            heldMesh = geometry->Get(CPath(String("f/box")));
    }
    ~SFuzzScene()
    {
        for (CEngineRes* held : {static_cast<CEngineRes*>(heldAsset), static_cast<CEngineRes*>(heldShapes),
                                 static_cast<CEngineRes*>(heldMesh)})
            if (held != nullptr)
                held->Release();
        physics.reset();
        SetMessageSink(nullptr);
    }

    CSilentSink sink;
    CPhysicsScratchAssets files;
    std::unique_ptr<SPhysicsFixture> physics;
    SPhysicsObjectResources resources;
    CHavokRes* heldAsset = nullptr;
    CPhysicsShapeRes* heldShapes = nullptr;
    CGeometryRes* heldMesh = nullptr;
};

class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    int32_t Word()
    {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= uint32_t(Byte()) << (8 * b);
        return int32_t(value);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzScene scene;
    CReader input(data, size);
    CWorld& world = *scene.physics->world;
    {
        CPhysicsSystemController controller(world, scene.resources, 5);
        for (uint8_t pairs = input.Byte(); pairs > 0; --pairs)
        {
            const int32_t part = input.Word();
            controller.HistoryPush(part, input.Word());
        }
        SAnimationState state;
        for (uint8_t count = input.Byte(); count > 0; --count)
            state.mapping.push_back(input.Word());
        for (uint8_t count = input.Byte(); count > 0; --count)
            state.pinned.push_back(input.Byte() != 0);
        const uint8_t flags = input.Byte();
        SCollisionGroups groups;
        groups.high = input.Word();
        groups.low = input.Word();

        controller.InitializePhysicSystem(String("f/box"), String("f/box"), Vec3(), Quaternion(), 16, 32, 1.0f, 2, 0,
                                          String(), false, true);
        controller.AttachToWorld();
        controller.CreateSkeleton(CScriptObject(), String("rig"), Vec3(), Quaternion(), true, (flags & 4) != 0);
        scene.physics->saves.loading = (flags & 2) != 0;
        controller.DeserializeAnimationState(state);
        controller.Deserialize((flags & 1) != 0 ? std::optional<SCollisionGroups>(groups) : std::nullopt);
        controller.EnableAnimation(true);
        scene.physics->Physics().AccumulateTime(1.0f / 60.0f);
        scene.physics->Physics().Step();
        controller.StepSkeletonBinding();
        CForceInfo explosion;
        explosion.m_type = int32_t(EForceType::EXPLOSION);
        explosion.m_force = Vec3(0, 0, 10);
        explosion.m_range = 3.0f;
        explosion.m_hitEntity = controller.GetEntityAt(0);
        if (explosion.m_hitEntity != nullptr)
            explosion.m_hitPosition = explosion.m_hitEntity->GetCenterOfMass();
        controller.Break(explosion, false, false);
        controller.Pin(true);
        controller.ProcessExpiredEntities();
        controller.SerializeAnimationState();
        controller.DetachFromWorld();
    }
    scene.physics->Physics().FlushDeferred();
    world.DeletePendingObjects();
    // A frame's tick trims the auto-delete candidates to their limit; the
    // ids of the broken parts of every earlier input would otherwise pile up
    // in them and make each later break search a longer list.
    world.AutoDeleteTick();
    return 0;
}
