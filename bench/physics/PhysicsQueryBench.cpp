// The physics queries' goals: closest-hit and all-hits rays over a level of
// physics meshes through the kit layer (which walks list children itself to
// keep their keys) against the back-end's own ray test of the same
// triangles (goal: within 1.5x); closest points of a query phantom against
// 64 owners; building a physics system from a kit asset and its mesh.

#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "physics/CollisionPhantom.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsSystem.h"
#include "physics_mesh/TestMeshFiles.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/Memory.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "resources/ResourceSystem.h"
#include "support/PhysicsScratchAssets.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
// Times kit queries against plain Bullet on equal input. CQueryScene builds one level mesh through
// the game's own classes, then wraps the very same vertex and index buffers in Bullet shapes, so a
// difference in time comes from the layers above the triangles. The four ray benchmarks share that
// scene and each starts Ray at 0, which gives them the same sequence of rays. The closest-point
// benchmark builds a small world of its own, and the system build uses only the scene's resources.
constexpr int kMeshes = 16;
// Corners per side, not cells: 48 corners enclose 47 cells, which is why the tiles are placed 47
// apart and meet edge to edge.
constexpr uint32_t kGridSide = 48;

// A level of 16 bumpy grid meshes (4 x 4 tiles of 47 m) as one static
// object in a kit world, the same triangles in a back-end world of their
// own, and the premade crate's asset and mesh.
class CQueryScene
{
public:
    CQueryScene() : files(std::make_unique<CPhysicsScratchAssets>("corv_query_bench"))
    {
        std::vector<STestMesh> meshes;
        // Four tiles to a row: m = 6 is placed at (2 * 47, 1 * 47) = (94, 47).
        for (int m = 0; m < kMeshes; ++m)
            meshes.push_back({"part" + std::to_string(m),
                              {MakeGridChunk(kGridSide, float(47 * (m % 4)), float(47 * (m / 4)), true)}});
        files->WriteMesh("levels/b/level", meshes);
        STestChunk crateChunk;
        // A single triangle is enough here, since the benchmark that uses the crate measures
        // building a system and casts no rays at it.
        crateChunk.corners = {{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}};
        files->WriteMesh("levels/b/crate", {{"crate", {crateChunk}}});
        files->WriteAsset("levels/b/crate", MakePremadeBodyAsset());
        files->Open();
        // Copied after Open, as the scratch folder's resources are taken as they stand at this
        // point.
        resources = files->resources;

        world = kit::World::Create(kit::WorldDesc());
        filter = new kit::GroupFilter();
        world->SetCollisionFilter(filter);
        object = std::make_unique<CPhysicsObjectStatic>();
        object->Create(resources, String("levels/b/level"), {}, {});
        world->AddBody(*object->GetRigidBody(), kit::DO_NOT_ACTIVATE);
        // Must follow Create, because the Bullet shapes point into the buffers of this object's
        // shape resource.
        BuildBulletScene(*object->GetShapeRes());
    }
    ~CQueryScene()
    {
        // The world refers to the object's body, so the body leaves the world before the object is
        // destroyed.
        world->RemoveBody(*object->GetRigidBody());
        object.reset();
        world->RemoveReference();
        filter->RemoveReference();
        // Bullet owns none of these, so they are deleted by hand, users first: the world, its
        // body, the compound, the mesh shapes in it and at last the arrays the mesh shapes read.
        delete bulletWorld;
        delete bulletBody;
        delete compound;
        for (btCollisionShape* shape : meshShapes)
            delete shape;
        for (btTriangleIndexVertexArray* array : arrays)
            delete array;
        files.reset();
    }

    // The same triangles as the back-end's own trees in one compound.
    void BuildBulletScene(const CPhysicsShapeRes& res)
    {
        compound = new btCompoundShape();
        for (const CPhysicsShapeRes::SChunk& chunk : res.GetChunks())
        {
            auto* array = new btTriangleIndexVertexArray();
            btIndexedMesh mesh;
            mesh.m_numTriangles = int(chunk.triangleCount);
            // Bullet stores these pointers and copies nothing, so the resource's buffers must stay
            // in place as long as rays are cast. indexBase counts single indices.
            mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(res.GetIndices().Data() + chunk.indexBase);
            mesh.m_triangleIndexStride = 3 * sizeof(uint16_t);
            mesh.m_numVertices = int(chunk.vertexCount);
            // vertexBase counts vertices while the buffer holds floats, three to a vertex: a base
            // of 100 starts at float 300. The chunk's indices are then relative to this address.
            mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(res.GetVertices().Data() + chunk.vertexBase * 3);
            mesh.m_vertexStride = 3 * sizeof(float);
            // The indices are 16 bits wide; without the type Bullet would read them as 32-bit
            // integers and join the wrong vertices.
            array->addIndexedMesh(mesh, PHY_SHORT);
            arrays.push_back(array);
            // The second argument asks for Bullet's compressed, quantized tree.
            meshShapes.push_back(new btBvhTriangleMeshShape(array, true));
            compound->addChildShape(btTransform::getIdentity(), meshShapes.back());
        }
        bulletWorld = new btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &configuration);
        // A mass of 0 makes the body static, and without a motion state it stays at the identity
        // transform, so both worlds have the level in the same place.
        bulletBody = new btRigidBody(0.0f, nullptr, compound);
        bulletWorld->addRigidBody(bulletBody);
    }

    std::unique_ptr<CPhysicsScratchAssets> files;
    SPhysicsObjectResources resources;
    kit::World* world = nullptr;
    kit::GroupFilter* filter = nullptr;
    std::unique_ptr<CPhysicsObjectStatic> object;

    // The plain Bullet objects below allocate through the kit's hooks like
    // everything else: installed before they are built, so that what they
    // allocate at construction is freed by the same allocator at exit.
    bool hooks = (kit::EnsureAllocationHooks(), true);
    // Members are built in this order and destroyed in reverse: the dispatcher takes the
    // configuration's address and so comes after it. The destructor's body has already deleted the
    // Bullet world by the time these four go.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld* bulletWorld = nullptr;
    btRigidBody* bulletBody = nullptr;
    btCompoundShape* compound = nullptr;
    std::vector<btCollisionShape*> meshShapes;
    std::vector<btTriangleIndexVertexArray*> arrays;
};

// The scene is built on first use, by whichever benchmark runs first, and every caller asks for it
// ahead of its timing loop. Later benchmarks reuse it, so they must leave it unchanged.
CQueryScene& Scene()
{
    static CQueryScene scene;
    return scene;
}

// Slanted rays across the level, a fixed set.
kit::RayInput Ray(int i)
{
    // i = 5 gives x = 185 % 180 + 2 = 7 and y = 265 % 180 + 2 = 87, so the ray runs from (7, 87,
    // 10) to (13, 83, -5). As 37 and 53 share no factor with 180, the sequence visits 180
    // different rays before it repeats, spread over the tiles and not moving along one row.
    const float x = float((i * 37) % 180) + 2.0f;
    const float y = float((i * 53) % 180) + 2.0f;
    return {{x, y, 10, 0}, {x + 6.0f, y - 4.0f, -5, 0}, ~0u};
}

void KitClosestRays(benchmark::State& state)
{
    CQueryScene& scene = Scene();
    int i = 0;
    kit::RayHit hit;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.world->CastRay(Ray(i++), hit));
}
BENCHMARK(KitClosestRays);

void BulletClosestRays(benchmark::State& state)
{
    CQueryScene& scene = Scene();
    int i = 0;
    for (auto _ : state)
    {
        const kit::RayInput ray = Ray(i++);
        // A new callback for each ray is needed, because it narrows its closest fraction as it
        // finds hits and a reused one would miss farther hits on the next ray.
        btCollisionWorld::ClosestRayResultCallback result(btVector3(ray.from.x, ray.from.y, ray.from.z),
                                                          btVector3(ray.to.x, ray.to.y, ray.to.z));
        scene.bulletWorld->rayTest(result.m_rayFromWorld, result.m_rayToWorld, result);
        benchmark::DoNotOptimize(result.hasHit());
    }
}
BENCHMARK(BulletClosestRays);

void KitAllHitsRays(benchmark::State& state)
{
    CQueryScene& scene = Scene();
    int i = 0;
    std::vector<kit::RayHit> hits;
    for (auto _ : state)
    {
        // clear keeps the vector's capacity, so after the first rays the hits are stored without
        // growing it again.
        hits.clear();
        scene.world->CastRayAll(Ray(i++), hits);
        benchmark::DoNotOptimize(hits.size());
    }
}
BENCHMARK(KitAllHitsRays);

void BulletAllHitsRays(benchmark::State& state)
{
    CQueryScene& scene = Scene();
    int i = 0;
    for (auto _ : state)
    {
        const kit::RayInput ray = Ray(i++);
        // The callback holds its hit arrays itself, so their allocation for each ray counts in
        // Bullet's figure, unlike the vector reused in KitAllHitsRays.
        btCollisionWorld::AllHitsRayResultCallback result(btVector3(ray.from.x, ray.from.y, ray.from.z),
                                                          btVector3(ray.to.x, ray.to.y, ray.to.z));
        scene.bulletWorld->rayTest(result.m_rayFromWorld, result.m_rayToWorld, result);
        benchmark::DoNotOptimize(result.m_hitFractions.size());
    }
}
BENCHMARK(BulletAllHitsRays);

// A query sphere over 64 small bodies, each its own owner.
void ShapeQueryAgainst64Owners(benchmark::State& state)
{
    // This benchmark does not go through Scene, so when it is run alone nothing before it has
    // installed the hooks.
    kit::EnsureAllocationHooks();
    kit::World* world = kit::World::Create(kit::WorldDesc());
    kit::SphereShape* ball = kit::SphereShape::Create(0.2f);
    std::vector<kit::RigidBody*> bodies;
    for (int i = 0; i < 64; ++i)
    {
        kit::BodyDesc desc;
        desc.shape = ball;
        desc.motionType = kit::MOTION_FIXED;
        // An 8 by 8 grid, 0.3 apart, reaching from (0, 0) to (2.1, 2.1).
        desc.position = {float(i % 8) * 0.3f, float(i / 8) * 0.3f, 0};
        bodies.push_back(kit::RigidBody::Create(desc));
        world->AddBody(*bodies.back(), kit::DO_NOT_ACTIVATE);
    }
    kit::GroupFilter* filter = new kit::GroupFilter();
    kit::SphereShape* query = kit::SphereShape::Create(2.0f);
    // From (1, 1, 0) the farthest ball centre, at (2.1, 2.1), is about 1.56 away, inside the
    // radius of 2, so all 64 bodies overlap the query and every iteration has the full set to sort
    // by owner.
    kit::Phantom* phantom = kit::Phantom::CreateShape(*query, kit::Transform::FromQuaternion({}, {1, 1, 0}), 0);
    world->AddPhantom(*phantom);
    world->StepDeltaTime(1.0f / 60.0f);
    CPhysicsClosestPerOwnerCdPointCollector collector;
    for (auto _ : state)
    {
        // Without the reset, points kept from the previous query would still be in the collector
        // and the work would differ after the first iteration.
        collector.Reset();
        world->GetClosestPoints(*phantom, *filter, 0.1f, [&collector](const kit::CdPoint& p) { collector.AddPoint(p); });
        benchmark::DoNotOptimize(collector.GetPoints().size());
    }
    // Holds the result of the last iteration, to be compared with the 64 bodies placed: a lower
    // number would mean that the time covers less work than the name says.
    state.counters["owners"] = double(collector.GetPoints().size());
    // The phantom leaves the world before its reference is given up. The world is released ahead
    // of the bodies, whose own references from Create keep them alive until the loop below.
    world->RemovePhantom(*phantom);
    phantom->RemoveReference();
    query->RemoveReference();
    filter->RemoveReference();
    world->RemoveReference();
    for (kit::RigidBody* body : bodies)
        body->RemoveReference();
    ball->RemoveReference();
}
BENCHMARK(ShapeQueryAgainst64Owners);

void BuildSystemFromAsset(benchmark::State& state)
{
    CQueryScene& scene = Scene();
    for (auto _ : state)
    {
        // Declared inside the loop, so every iteration starts from an empty system and its
        // destruction is timed along with Init.
        CPhysicsSystem system;
        TDynArray<uint32_t> active;
        benchmark::DoNotOptimize(system.Init(scene.resources, String("levels/b/crate"), String("levels/b/crate"),
                                             {0, 0, 1}, {}, active, 1.0f, 4));
    }
}
BENCHMARK(BuildSystemFromAsset);
} // namespace
