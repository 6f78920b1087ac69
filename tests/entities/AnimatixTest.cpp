// The Animatix panel: its canvas layout from the "(cpu)" mesh, the render
// matrices and bounds, the cursor, the faced test, the play state with the
// manager, render-on-mesh and the drawing it submits.
#include "EntityRig.h"
#include "LightRig.h"

#include "console/definitions/RendererVars.h"
#include "core/HalfFloat.h"
#include "core/MathConstants.h"
#include "entities/EntityAnimatix.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"
#include "support/RecordingAnimatixManager.h"
#include "support/WorldAreaFakes.h"
#include "tools/levelgen/BoxMesh.h"
#include "world/EntityCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A corner: position and the texture coordinate as the panel sees it (u,
// v with v already flipped: the file holds 1 - v, at the vertex's byte 24).
struct SCorner
{
    Vec3 position;
    Vec2 uv;
};
struct SGroup
{
    std::string name;
    // Chunks of triangles (three corners each).
    std::vector<std::vector<SCorner>> chunks;
};

std::string MeshFile(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes NAME.metabin and NAME.qnm of the groups; each group's box is the
// box of its corners.
void WriteMesh(CAreaFiles& files, const std::string& name, const std::vector<SGroup>& groups)
{
    CGeometryMetadataFile::SContents contents;
    SGeometryDescription& d = contents.description;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    for (const SGroup& group : groups)
    {
        SGeometryMesh record;
        record.name = String(group.name.c_str());
        record.firstChunk = uint32_t(d.chunks.size());
        record.chunkCount = uint32_t(group.chunks.size());
        for (const std::vector<SCorner>& corners : group.chunks)
        {
            SGeometryChunk chunk;
            chunk.name = String("chunk");
            chunk.baseVertex = d.vertexCount;
            chunk.startIndex = uint32_t(indices.size());
            chunk.triangleCount = uint32_t(corners.size() / 3);
            chunk.maxIndex = corners.empty() ? 0 : uint32_t(corners.size() - 1);
            for (size_t i = 0; i < corners.size(); ++i)
            {
                uint8_t vertex[CGeometryCpuData::kVertexStride] = {};
                const float xyz[3] = {corners[i].position.x, corners[i].position.y, corners[i].position.z};
                std::memcpy(vertex, xyz, sizeof(xyz));
                const uint32_t word =
                    uint32_t(FloatToHalf(corners[i].uv.x)) | uint32_t(FloatToHalf(1.0f - corners[i].uv.y)) << 16;
                std::memcpy(vertex + 24, &word, sizeof(word));
                vertices.insert(vertices.end(), vertex, vertex + sizeof(vertex));
                indices.push_back(uint16_t(i));
                record.bounds.AddPoint(corners[i].position);
            }
            d.vertexCount += uint32_t(corners.size());
            chunk.bounds = record.bounds;
            d.chunks.push_back(chunk);
            d.chunkMaterials.push_back(SChunkMaterial());
        }
        contents.meshes.push_back(record);
    }
    d.indexCount = uint32_t(indices.size());
    files.WriteText(name + ".metabin", MeshFile(CGeometryMetadataFile::Write(contents)));
    files.WriteText(name + ".qnm", MeshFile(CGeometryCpuData::Write(0, 0, vertices.data(), vertices.size(),
                                                                    indices.data(), indices.size() * 2)));
}

// A unit square of the y = 0 plane from x0 to x0 + 1 (z from 0 to 1), as two
// triangles facing -y, with u = x / 2 and v = 1 - z.
std::vector<SCorner> Half(float x0)
{
    auto corner = [](float x, float z) { return SCorner{Vec3(x, 0.0f, z), Vec2(x / 2.0f, 1.0f - z)}; };
    const float x1 = x0 + 1.0f;
    return {corner(x0, 0), corner(x1, 0), corner(x1, 1), corner(x0, 0), corner(x1, 1), corner(x0, 1)};
}

// The 2 x 1 screen: groups "left" and "right".
std::vector<SGroup> Screen() { return {{"left", {Half(0.0f)}}, {"right", {Half(1.0f)}}}; }

class AnimatixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SWorldServices services = fixture.Services();
        services.geometry = &files.Geometry();
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CRecordingScene>();
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        world->CreateCamera();
        context.SetAnimatixManager(&manager);
        manager.files = {"screen"};
        WriteMesh(files, "panels/screen", Screen());
    }
    void TearDown() override { world.reset(); }

    CEntityAnimatix* Panel(const char* object = "screen", const char* mesh = "panels/screen", const char* group = "",
                           bool onMesh = false, int32_t layer = 0)
    {
        return CEntityAnimatix::Create(*world, context, String(object), String(mesh), String(group), onMesh, layer);
    }
    // The camera at position looking along +y (towards the panel's front).
    void Camera(const Vec3& position, bool fromBehind = false)
    {
        CEntityCamera* camera = world->GetCamera();
        camera->SetLocalTransform(position, Quaternion::FromAxisAngle(Vec3(1, 0, 0), fromBehind ? kPi / 2 : -kPi / 2));
        world->GetTransformManager().UpdateIfDirty(camera->GetTransformNode());
        camera->UpdateView();
    }

    CWorldFixture fixture;
    CAreaFiles files;
    CRecordingScene* scene = nullptr;
    CRecordingAnimatixManager manager;
    CEntityContext context;
    std::unique_ptr<CWorld> world;
};

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(AnimatixTest, CanvasLayoutFromTheMeshTextureCoordinates)
{
    CEntityAnimatix* panel = Panel();
    EXPECT_EQ(panel->GetTypeFlags(), uint32_t(TYPE_ANIMATIX));
    EXPECT_EQ(panel->GetViewDistance(), -2.0f);
    EXPECT_TRUE(panel->IsAttached());
    EXPECT_EQ(panel->GetUvBox(), AABB(Vec3(0, 0, 0), Vec3(1, 1, 0)));
    EXPECT_EQ(panel->GetPickSet().GetTriangleCount(), 4);

    // Every corner's (u, v) maps back onto its position.
    for (const SGroup& group : Screen())
        for (const SCorner& corner : group.chunks[0])
            ExpectNear(panel->GetUvToLocal().TransformPoint(Vec3(corner.uv.x, corner.uv.y, 0.0f)), corner.position);
    // The depth axis is the unit vector opposite to the plane normal.
    const Vec4 plane = panel->GetPanelPlane();
    ExpectNear(panel->GetUvToLocal().GetRow(2), Vec3(-plane.x, -plane.y, -plane.z));
    EXPECT_NEAR(std::fabs(plane.y), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.w, 0.0f, 1e-6f);

    // The outline is the hull of the texture points; the object got it.
    ASSERT_EQ(panel->GetUvOutline().Count(), 4u);
    EXPECT_EQ(manager.calls.front(), "Create screen 4");
    ASSERT_EQ(manager.lastOutline.size(), 4u);
    for (const Vec2& point : manager.lastOutline)
        EXPECT_TRUE((point.x == 0.0f || point.x == 1.0f) && (point.y == 0.0f || point.y == 1.0f));

    // One UV box per chunk group, in group order.
    ASSERT_EQ(panel->GetChunkGroupBoxes().Count(), 2u);
    EXPECT_EQ(panel->GetChunkGroupBoxes()[0], AABB(Vec3(0, 0, 0), Vec3(0.5f, 1, 0)));
    EXPECT_EQ(panel->GetChunkGroupBoxes()[1], AABB(Vec3(0.5f, 0, 0), Vec3(1, 1, 0)));

    // A panel's box is flat along its depth axis.
    const AABB box = panel->GetBoundingBox();
    ExpectNear(box.min, Vec3(0, 0, 0));
    ExpectNear(box.max, Vec3(2, 0, 1));
}

TEST_F(AnimatixTest, MeshesWithoutAUsableLayoutGiveTheUnitSquare)
{
    // Collinear texture points: the plane and the box are set, the matrix
    // cannot be solved.
    std::vector<SCorner> line;
    for (int i = 0; i < 3; ++i)
        line.push_back({Vec3(float(i), 0.0f, float(i * i)), Vec2(0.25f * float(i), 0.5f)});
    WriteMesh(files, "panels/line", {{"g", {line}}});
    // A degenerate mesh: a group without triangles.
    WriteMesh(files, "panels/empty", {{"g", {{}}}});

    struct SCase
    {
        const char* mesh;
        AABB uvBox;
    };
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 0));
    const SCase cases[] = {
        {"", unit},
        {"panels/missing", unit},
        {"panels/empty", unit},
        {"panels/line", AABB(Vec3(0, 0.5f, 0), Vec3(0.5f, 0.5f, 0))},
    };
    for (const SCase& c : cases)
    {
        CEntityAnimatix* panel = Panel("screen", c.mesh);
        SCOPED_TRACE(c.mesh);
        EXPECT_EQ(panel->GetUvToLocal(), Matrix44::Identity());
        ASSERT_EQ(panel->GetUvOutline().Count(), 4u);
        EXPECT_EQ(panel->GetUvOutline()[2].x, 1.0f);
        EXPECT_EQ(panel->GetUvOutline()[2].y, 1.0f);
        EXPECT_EQ(panel->GetUvBox(), c.uvBox);
        if (std::string(c.mesh) != "panels/line")
        {
            // The identity's plane, which agrees with the unit square.
            EXPECT_EQ(panel->GetPanelPlane().z, -1.0f);
            EXPECT_EQ(panel->GetPanelPlane().w, 0.0f);
        }
        const AABB box = panel->GetBoundingBox();
        EXPECT_EQ(box.min.z, box.max.z) << "flat";
        EXPECT_LE(box.min.x, box.max.x);
    }
}

TEST_F(AnimatixTest, RenderMatricesPerFaceCameraMode)
{
    CEntityAnimatix* panel = Panel();
    panel->SetLocalPosition(Vec3(10, 0, 0));
    panel->SetScale(2.0f);
    world->GetTransformManager().UpdateIfDirty(panel->GetTransformNode());
    panel->Start();

    struct SCase
    {
        int32_t mode;
        bool fromBehind;
        bool mirrored;
    };
    const SCase cases[] = {
        {0, false, false}, {0, true, false}, {1, false, true}, {1, true, false},
        {2, false, false}, {2, true, true},  {3, false, false}, {3, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.fromBehind ? " behind" : " in front"));
        Camera(Vec3(11, c.fromBehind ? 5.0f : -5.0f, 1), c.fromBehind);
        panel->SetFaceCamera(c.mode);
        panel->PostTick();
        EXPECT_EQ(panel->IsFaced(), !c.fromBehind);
        // Canvas point (0.25, 0.5) lands at local (0.5, 0, 0.5), scaled and
        // moved; mirrored it is u = 0.75 (local x 1.5).
        const Vec3 p = panel->GetRenderMatrix().TransformPoint(Vec3(0.25f, 0.5f, 0.0f));
        ExpectNear(p, Vec3(10.0f + 2.0f * (c.mirrored ? 1.5f : 0.5f), 0.0f, 1.0f));
    }

    // The mesh matrix: the world matrix with its basis scaled.
    const Matrix44 mesh = panel->GetMeshRenderMatrix();
    ExpectNear(mesh.TransformPoint(Vec3(1, 1, 1)), Vec3(12, 2, 2));
}

TEST_F(AnimatixTest, CursorFromTheViewportCentreRay)
{
    CEntityAnimatix* panel = Panel();
    const int32_t play = panel->Start();
    ASSERT_EQ(play, 1);
    manager.calls.clear();

    // Within reach: the hit's texture coordinate, told once.
    Camera(Vec3(0.5f, -1.0f, 0.25f));
    panel->PostTick();
    panel->PostTick();
    ASSERT_EQ(manager.cursors.size(), 1u);
    EXPECT_NEAR(manager.cursors[0].x, 0.25f, 1e-3f);
    EXPECT_NEAR(manager.cursors[0].y, 0.75f, 1e-3f);
    EXPECT_TRUE(panel->HasCursor());

    // 2.5 units away with the default reach of 2: "none", told once.
    Camera(Vec3(0.5f, -2.5f, 0.25f));
    panel->PostTick();
    panel->PostTick();
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"Cursor 1 0.25 0.75", "Cursor 1 none"}));

    // A longer reach finds it again; a reach of 0 never computes it.
    panel->SetCursorMaxDistance(3.0f);
    panel->PostTick();
    EXPECT_TRUE(panel->HasCursor());
    panel->SetCursorMaxDistance(0.0f);
    panel->PostTick();
    EXPECT_FALSE(panel->HasCursor());

    // Seen from behind, the ray meets the triangles' backs: no cursor.
    panel->SetCursorMaxDistance(3.0f);
    Camera(Vec3(0.5f, 1.0f, 0.25f), true);
    panel->PostTick();
    EXPECT_FALSE(panel->HasCursor());

    // An unseen panel drops its cursor once.
    Camera(Vec3(0.5f, -1.0f, 0.25f));
    panel->PostTick();
    ASSERT_TRUE(panel->HasCursor());
    scene->hidden.insert(uint16_t(panel->GetSceneHandle()));
    manager.calls.clear();
    panel->PostTick();
    panel->PostTick();
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"Cursor 1 none"}));
    EXPECT_FALSE(panel->IsActive());
    panel->SetAlwaysTick(true);
    EXPECT_TRUE(panel->IsActive());
}

TEST_F(AnimatixTest, PlayStateFollowsTheManager)
{
    CEntityAnimatix* panel = Panel();
    // Start: a new play with the canvas size of the UV box.
    EXPECT_EQ(panel->Start(), 1);
    EXPECT_EQ(panel->StartBlended(0.5f, true), 1) << "a running play keeps its id";
    EXPECT_EQ(manager.calls[1], "Start 0 1 1");
    EXPECT_EQ(manager.owners[0], panel);

    // A blended stop keeps the id for the blend-out; the weight follows.
    EXPECT_TRUE(panel->StopBlended(2.0f));
    EXPECT_EQ(panel->GetPlayId(), -1);
    EXPECT_EQ(panel->GetBlendOutId(), 1);
    manager.weights[1] = 0.4f;
    panel->PostTick();
    EXPECT_FLOAT_EQ(panel->GetBlendFactor(), 0.4f);
    EXPECT_EQ(panel->GetBlendOutId(), 1);
    manager.weights[1] = 0.0f;
    panel->PostTick();
    EXPECT_EQ(panel->GetBlendFactor(), 0.0f);
    EXPECT_EQ(panel->GetBlendOutId(), -1) << "idle again";

    // A negative time stops the play at once: the next tick reads 0.
    EXPECT_EQ(panel->Start(), 2);
    EXPECT_TRUE(panel->StopBlended(-1.0f));
    EXPECT_EQ(panel->GetBlendOutId(), 2);
    panel->PostTick();
    EXPECT_EQ(panel->GetBlendOutId(), -1);

    // Stop and StopBlended(0) go straight to idle.
    EXPECT_EQ(panel->Start(), 3);
    EXPECT_TRUE(panel->StopBlended(0.0f));
    EXPECT_EQ(panel->GetBlendOutId(), -1);
    EXPECT_EQ(panel->GetPlayId(), -1);
    EXPECT_EQ(panel->Start(), 4);
    EXPECT_TRUE(panel->Stop());
    EXPECT_EQ(panel->GetPlayId(), -1);

    // Without an object nothing plays.
    CEntityAnimatix* unreadable = Panel("nofile");
    EXPECT_EQ(unreadable->GetObject(), nullptr);
    EXPECT_EQ(unreadable->Start(), -1);
    EXPECT_FALSE(unreadable->Stop());
    EXPECT_FALSE(unreadable->StopBlended(1.0f));

    // Deleting the panel removes its object from the manager.
    const uint32_t objects = manager.ObjectCount();
    panel->DetachFromWorld(*world);
    world->RemoveEntity(*panel);
    world->DeletePendingObjects();
    EXPECT_EQ(manager.ObjectCount(), objects - 1);
    EXPECT_EQ(manager.calls.back(), "Remove");
}

TEST_F(AnimatixTest, RenderOnMeshSelectsChunkGroups)
{
    struct SCase
    {
        const char* group;
        bool onMesh;
        uint32_t bits;
        AABB bounds;
    };
    const SCase cases[] = {
        {"", true, 3, AABB(Vec3(0, 0, 0), Vec3(2, 0, 1))},
        {"right", true, 2, AABB(Vec3(1, 0, 0), Vec3(2, 0, 1))},
        // No group of that name: shown flat, as for a mesh that did not load.
        {"nothing", false, 0, AABB(Vec3(0, 0, 0), Vec3(1, 1, 0))},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.group);
        CEntityAnimatix* panel = Panel("screen", "panels/screen", c.group, true);
        EXPECT_EQ(panel->IsRenderOnMesh(), c.onMesh);
        EXPECT_EQ(panel->IsMeshMode(), c.onMesh);
        EXPECT_EQ(panel->GetMesh() != nullptr, c.onMesh);
        uint32_t bits = 0;
        for (uint32_t g = 0; g < panel->GetSelectedChunkGroups().GetBitCount(); ++g)
            bits |= panel->GetSelectedChunkGroups().Test(g) ? 1u << g : 0u;
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(panel->GetLocalBounds(), c.bounds);
    }

    // A missing mesh falls back to panel mode.
    CEntityAnimatix* missing = Panel("screen", "panels/missing", "", true);
    EXPECT_FALSE(missing->IsRenderOnMesh());

    // Turning it off drops the mesh; on again takes it back.
    CEntityAnimatix* panel = Panel("screen", "panels/screen", "", true);
    panel->SetRenderOnMesh(false);
    EXPECT_EQ(panel->GetMesh(), nullptr);
    EXPECT_EQ(panel->GetSelectedChunkGroups().GetBitCount(), 0u);
    panel->SetRenderOnMesh(true);
    EXPECT_NE(panel->GetMesh(), nullptr);
}

TEST_F(AnimatixTest, DrawingArguments)
{
    CEntityAnimatix* panel = Panel("screen", "panels/screen", "", true);
    Camera(Vec3(1.0f, -1.0f, 0.5f));

    // Idle panels, unprepared objects and passes other than the main view
    // draw nothing.
    panel->SubmitRenderItem(0, 1, AABB());
    panel->Start();
    manager.prepared = false;
    panel->PostTick();
    panel->SubmitRenderItem(0, 1, AABB());
    manager.prepared = true;
    panel->PostTick();
    panel->SubmitRenderItem(0, 2, AABB());
    EXPECT_TRUE(manager.draws.empty());

    panel->SetSortGroupWeapon(2);
    panel->SetHUD(true);
    panel->SetCullTest(false);
    panel->SetAlpha(0.5f);
    panel->SubmitRenderItem(0, 1, AABB());
    ASSERT_EQ(manager.draws.size(), 1u);
    const SAnimatixDraw& draw = manager.draws[0];
    EXPECT_NE(draw.object, nullptr);
    EXPECT_EQ(draw.renderList, 31u);
    EXPECT_TRUE(draw.hud);
    EXPECT_FALSE(draw.cullTest);
    EXPECT_FLOAT_EQ(draw.alpha, 0.5f);
    EXPECT_EQ(draw.canvasBox, AABB(Vec3(0, 0, 0), Vec3(1, 1, 0)));
    EXPECT_EQ(draw.mesh, panel->GetMesh());
    EXPECT_EQ(draw.chunkGroupBoxCount, 2u);
    EXPECT_EQ(manager.drawnBoxes[0][1], AABB(Vec3(0.5f, 0, 0), Vec3(1, 1, 0)));
    EXPECT_EQ(draw.worldBox, AABB(Vec3(0, 0, 0), Vec3(2, 0, 1)));

    // Post-processing off: the panel matrix and the UV box's bounds, the
    // mesh still handed over.
    {
        CVarScope pp(r_animatix_pp_enable, "0");
        panel->SubmitRenderItem(0, 1, AABB());
        ASSERT_EQ(manager.draws.size(), 2u);
        EXPECT_EQ(manager.draws[1].mesh, panel->GetMesh());
        EXPECT_EQ(manager.draws[1].chunkGroupBoxCount, 2u);
        EXPECT_EQ(manager.draws[1].matrix, panel->GetPanelRenderMatrix());
        const AABB box = manager.draws[1].worldBox;
        ExpectNear(box.min, Vec3(0, 0, 0));
        ExpectNear(box.max, Vec3(2, 0, 1));
    }

    // Not faced (flat panel seen from behind): alpha x alpha not faced.
    panel->SetRenderOnMesh(false);
    panel->SetAlphaNotFaced(0.5f);
    Camera(Vec3(1.0f, 1.0f, 0.5f), true);
    panel->PostTick();
    EXPECT_FALSE(panel->IsFaced());
    panel->SubmitRenderItem(0, 1, AABB());
    ASSERT_EQ(manager.draws.size(), 3u);
    EXPECT_FLOAT_EQ(manager.draws[2].alpha, 0.25f);
    EXPECT_EQ(manager.draws[2].mesh, nullptr);
    EXPECT_EQ(manager.draws[2].chunkGroupBoxCount, 0u);

    // Alpha 0 draws nothing.
    panel->SetAlpha(0.0f);
    panel->SubmitRenderItem(0, 1, AABB());
    EXPECT_EQ(manager.draws.size(), 3u);
}

TEST_F(AnimatixTest, SortGroupsAndCreation)
{
    CEntityAnimatix* panel = Panel("screen", "panels/screen", "", false, 258);
    EXPECT_EQ(panel->GetRenderLayer(), 2u) << "the layer is stored as a byte";
    EXPECT_EQ(panel->GetPostTickFlags(), 4u);
    struct SCase
    {
        void (*set)(CEntityAnimatix&);
        uint32_t group;
    };
    const SCase cases[] = {
        {[](CEntityAnimatix& p) { p.SetSortGroupDecal(); }, 22},
        {[](CEntityAnimatix& p) { p.SetSortGroupOnTop(); }, 34},
        {[](CEntityAnimatix& p) { p.SetSortGroupWeapon(2); }, 31},
        {[](CEntityAnimatix& p) { p.SetSortGroupWeapon(0); }, 30},
        {[](CEntityAnimatix& p) { p.SetSortGroupWeapon(7); }, 30},
        {[](CEntityAnimatix& p) { p.SetSortGroupDefault(); }, 29},
    };
    for (const SCase& c : cases)
    {
        c.set(*panel);
        EXPECT_EQ(panel->GetSortGroup(), c.group);
    }
    panel->DetachFromWorld(*world);
    EXPECT_EQ(panel->GetPostTickFlags(), 0u);
}

TEST_F(AnimatixTest, TheLevelsBoxMeshesAndDamagedCoordinates)
{
    // A box of the level tools (texture coordinates at byte 24, the vertex
    // colour at byte 16): a finite canvas over its texture layout.
    SBoxMeshFiles box = BuildBoxMesh("pane", "pane", {AABB(Vec3(0, -1, 0), Vec3(0.1f, 1, 2))});
    files.WriteText("panels/pane.metabin", MeshFile(box.metadata));
    files.WriteText("panels/pane.qnm", MeshFile(box.data));
    CEntityAnimatix* pane = Panel("screen", "panels/pane");
    EXPECT_EQ(pane->GetUvBox(), AABB(Vec3(0, -1, 0), Vec3(2, 1, 0)));
    const AABB bounds = pane->GetBoundingBox();
    for (float value : {bounds.min.x, bounds.min.y, bounds.min.z, bounds.max.x, bounds.max.y, bounds.max.z})
        EXPECT_TRUE(std::isfinite(value));

    // Triangles with a coordinate that is not a number are left out.
    std::vector<SCorner> corners = Half(0.0f);
    corners[0].uv.x = std::nanf("");
    WriteMesh(files, "panels/damaged", {{"g", {corners}}});
    CEntityAnimatix* damaged = Panel("screen", "panels/damaged");
    EXPECT_EQ(damaged->GetUvBox(), AABB(Vec3(0, 0, 0), Vec3(0.5f, 1, 0))) << "the second triangle alone";
    ASSERT_EQ(damaged->GetChunkGroupBoxes().Count(), 1u);
    EXPECT_EQ(damaged->GetChunkGroupBoxes()[0], AABB(Vec3(0, 0, 0), Vec3(0.5f, 1, 0)));
}

TEST_F(AnimatixTest, CornerTiesKeepTheEarliestCorner)
{
    // Wider in u than in v: A and B are the smallest-u and largest-u corners.
    // Two corners share each; the earliest give A (0, 0), B (1, 0) and C
    // (1, 0.5), whose plane normal is +y (the latest ones would give -y).
    auto corner = [](float u, float v) { return SCorner{Vec3(u, 0.0f, v), Vec2(u, v)}; };
    WriteMesh(files, "panels/wide", {{"g", {{corner(0, 0), corner(1, 0), corner(1, 0.5f), corner(0, 0),
                                             corner(1, 0.5f), corner(0, 0.5f)}}}});
    CEntityAnimatix* panel = Panel("screen", "panels/wide");
    EXPECT_EQ(panel->GetUvBox(), AABB(Vec3(0, 0, 0), Vec3(1, 0.5f, 0)));
    const Vec4 plane = panel->GetPanelPlane();
    EXPECT_NEAR(plane.y, 1.0f, 1e-6f);
    EXPECT_NEAR(plane.w, 0.0f, 1e-6f);
    ExpectNear(panel->GetUvToLocal().TransformPoint(Vec3(0.5f, 0.25f, 0.0f)), Vec3(0.5f, 0.0f, 0.25f));
}
