// Mesh particles: the instance rows of one particle, the depth order and
// the cull behind the camera, and the instanced records per pass.
#include "FakeEmitter.h"

#include "render/RendererFixture.h"

#include "render/RenderList.h"
#include "render/draw/ParticleRenderer.h"
#include "resources/ChunkDrawRecord.h"
#include "resources/MaterialParamOverride.h"
#include "resources/ObjectShaderParams.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace particle_renderer;

namespace
{
constexpr float kQuarterTurn = 1.57079632679490f;

// The camera at position looking down -z (its back axis is +z).
SDrawCamera CameraAt(const Vec3& position)
{
    Matrix44 world;
    world.SetTranslation(position);
    Matrix44 projection;
    // With row vectors, clip w is z * m[2][3] + m[3][3], so these two entries make it -z: a point
    // 4 units in front, at view z -4, gets w = 4. This is what makes the projection a perspective
    // one.
    projection.m[2][3] = -1.0f;
    projection.m[3][3] = 0.0f;
    return SDrawCamera::Make(world, projection, 3000.0f);
}

// v turned by angle about one axis (0 x, 1 y, 2 z), right-handed.
Vec3 Turn(const Vec3& v, int axis, float angle)
{
    // With c = 0 and s = 1, a quarter turn about z takes (1, 0, 0) to (0, 1, 0), and one about x
    // takes y to z. An axis other than 0 or 1 falls through to the z turn.
    const float c = std::cos(angle), s = std::sin(angle);
    if (axis == 0)
        return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
    if (axis == 1)
        return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// The image of a local axis under the Euler angles, X turn first.
Vec3 EulerImage(const Vec3& v, const Vec3& angles)
{
    // The nesting fixes the order x, y, z. It matters: with quarter turns about x and z, the y
    // axis goes to z and stays there, whereas turning about z first would end at -x.
    return Turn(Turn(Turn(v, 0, angles.x), 1, angles.y), 2, angles.z);
}

// Column c of the transform rows: X, Y, Z (c = 0 .. 2) or the position
// (c = 3).
Vec3 Column(const SMeshParticleInstance& instance, int c)
{
    // Each of the first three rows holds one world component of X, Y, Z and the position, so a
    // vector is gathered down a column, one float per row.
    return {instance.rows[0][c], instance.rows[1][c], instance.rows[2][c]};
}

// The tolerance is an absolute distance, which suits the small values compared here; vectors in
// the thousands would need a wider one.
bool Near(const Vec3& a, const Vec3& b, float tolerance = 1e-5f) { return (a - b).Length() <= tolerance; }

// Lights answered for lit passes: the value and a block marked in its first
// byte.
struct CLightHooks : IDrawEntityHooks
{
    // Returned as the light variant. The lit pass test expects it to be added to the pass's base
    // shader id, so it must stay within the four variants SetPass fills.
    uint32_t value = 3;
    uint32_t calls = 0;
    AABB lastBox;
    uint32_t GetLightsForBounds(uint32_t, uint8_t block[240], const AABB& box, uint32_t) override
    {
        ++calls;
        lastBox = box;
        std::memset(block, 0, 240);
        block[0] = 0x5A;
        return value;
    }
};

// Fixture with one mesh chunk, one emitter and a camera at z = 10. The context, the mesh and the
// emitter hold pointers to the fixture's own members, so a test can change a pass, a hook value or
// the mesh between draws and the next Draw sees it.
class MeshParticlesTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        renderer = std::make_unique<CParticleRenderer>(*r, nullptr);
        renderer->Init(kSpriteVertexCapacity, kMeshInstanceCapacity, kChainsPerPattern);
        context.camera = &camera;
        context.hooks = &hooks;
        mesh.vertexBuffer = 77;
        mesh.meshBox = AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1));   // radius sqrt(3)
        mesh.chunk = &chunk;
        // The ids and ranges from here on are arbitrary but differ from one another, so a record
        // field filled from the wrong source shows up in the field checks.
        chunk.baseVertex = 5;
        chunk.startIndex = 36;
        chunk.indexCount = 12;
        chunk.textures[0] = 11;
        chunk.textures[3] = 14;
        SetPass(0, 9, 1, 0x21);
        emitter.meshGeometry = &mesh;
    }
    // Fills pass k with codes that differ by pass and by field: pass 0 gets blend 1, depth 4,
    // raster 7, and pass 2 gets 3, 6, 9. The instanced shaders sit under index 2, four consecutive
    // ids per pass, so 0x21 gives 0x21 to 0x24. A shader of 0 clears all four, leaving the pass
    // without an instanced shader.
    void SetPass(uint32_t k, int32_t list, uint32_t flags, uint16_t shader)
    {
        chunk.passes[k].renderList = list;
        chunk.passes[k].drawFlags = flags;
        chunk.passes[k].blendCode = uint8_t(k + 1);
        chunk.passes[k].depthCode = uint8_t(k + 4);
        chunk.passes[k].rasterCode = uint8_t(k + 7);
        for (uint32_t v = 0; v < 4; ++v)
            chunk.shaders[2][k][v] = shader != 0 ? uint16_t(shader + v) : 0;
    }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }
    // Reads the CPU-side write copy of the instance buffer. The offset counts instances, not
    // bytes, so a record's startInstance can be passed in directly.
    const SMeshParticleInstance* Instances(uint32_t first = 0)
    {
        SGeometryBuffer& pool = *r->FindGeometry(renderer->GetMeshInstanceBuffer());
        return reinterpret_cast<const SMeshParticleInstance*>(pool.writeCopy->bytes.Data()) + first;
    }
    SParticleDrawResult Draw()
    {
        return renderer->DrawEmitter(List(), emitter, context);
    }

    CRenderer* r = nullptr;
    std::unique_ptr<CParticleRenderer> renderer;
    SDrawCamera camera = CameraAt(Vec3(0, 0, 10));
    CLightHooks hooks;
    SParticleDrawContext context;
    SChunkDrawRecord chunk;
    SMeshParticleGeometry mesh;
    CFakeEmitter emitter;
};
} // namespace

TEST_F(MeshParticlesTest, InstanceRowsHoldTheScaledEulerAxesThePositionAndTheColour)
{
    const Vec3 angles(0.3f, -0.5f, 1.1f);
    // Add returns a reference into the emitter's byte vector. It stays valid here because no
    // further particle is added; another Add may reallocate the vector and leave it dangling.
    SParticle& p = emitter.Add(Vec3(1, 2, -3), 2.0f, 0x80FF4020);
    p.rotation = angles;
    p.intensity = 0.5f;
    SMeshParticleInstance instance;
    CParticleRenderer::MakeMeshInstance(emitter, p, instance);
    const Vec3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(Near(Column(instance, c), EulerImage(unit[c], angles) * 2.0f)) << c;
    // Compared exactly: a world space particle's position is passed through unturned and is not
    // scaled by the size of 2.
    EXPECT_EQ(Column(instance, 3), Vec3(1, 2, -3));
    // The colour is packed as ARGB: 0x80FF4020 is alpha 128, red 255, green 64, blue 32. The
    // intensity of 0.5 scales alpha as well, so the last value is about 0.251.
    const float colour[4] = {255.0f * 0.5f / 255.0f, 64.0f * 0.5f / 255.0f, 32.0f * 0.5f / 255.0f,
                             128.0f * 0.5f / 255.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(instance.rows[3][i], colour[i]) << i;

    // A quarter turn about z, byte for byte in the instance buffer.
    emitter.At(0).rotation = Vec3(0, 0, kQuarterTurn);
    emitter.At(0).intensity = 1.0f;
    emitter.At(0).color = 0xFFFFFFFF;
    emitter.At(0).position = Vec3(0, 0, 0);
    emitter.At(0).size = 1.0f;
    const SParticleDrawResult result = Draw();
    // Stops the test here if nothing was drawn, since record 0 is read below.
    ASSERT_EQ(result.meshInstances, 1u);
    // Rows (X.r, Y.r, Z.r, T.r) with X = (0, 1, 0), Y = (-1, 0, 0), Z = z,
    // T = 0, then the white.
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
    const SMeshParticleInstance& written = *Instances(List().GetRecord(0).startInstance);
    // Walks the four rows as 16 consecutive floats. The tolerance is needed because the cosine of
    // a float quarter turn is a tiny non-zero number.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&written.rows[0][0])[i], expected[i], 1e-6f) << i;
}

TEST_F(MeshParticlesTest, LocalEmittersTurnAxesAndPositionByTheirWorldMatrix)
{
    emitter.worldSpace = false;
    Matrix44 world;   // a quarter turn about z (x -> y), then moved by (5, 0, 0)
    // Row i of the matrix is the image of local axis i: x becomes (0, 1, 0) and y becomes (-1, 0,
    // 0). The particle at (1, 0, 0) therefore turns to (0, 1, 0) and then moves to (5, 1, 0).
    world.m[0][0] = 0.0f;
    world.m[0][1] = 1.0f;
    world.m[1][0] = -1.0f;
    world.m[1][1] = 0.0f;
    world.SetTranslation(Vec3(5, 0, 0));
    emitter.world = world;
    SParticle& p = emitter.Add(Vec3(1, 0, 0), 3.0f);
    SMeshParticleInstance instance;
    CParticleRenderer::MakeMeshInstance(emitter, p, instance);
    EXPECT_TRUE(Near(Column(instance, 0), Vec3(0, 3, 0)));
    EXPECT_TRUE(Near(Column(instance, 1), Vec3(-3, 0, 0)));
    EXPECT_TRUE(Near(Column(instance, 2), Vec3(0, 0, 3)));
    EXPECT_TRUE(Near(Column(instance, 3), Vec3(5, 1, 0)));

    // Align mode 1: X follows the (turned) velocity; at rest every axis is 0.
    emitter.align = 1;
    // Only the turn applies to a velocity; with the translation it would be (5, 2, 0). Its length
    // of 2 drops out too, as the X axis is the direction times the size: (0, 1, 0) * 3.
    p.velocity = Vec3(2, 0, 0);   // world (0, 2, 0)
    CParticleRenderer::MakeMeshInstance(emitter, p, instance);
    EXPECT_TRUE(Near(Column(instance, 0), Vec3(0, 3, 0)));
    EXPECT_TRUE(Near(Column(instance, 1), Vec3(3, 0, 0)));    // X x (0, 0, 1)
    EXPECT_TRUE(Near(Column(instance, 2), Vec3(0, 0, -3)));   // X x Y
    // Small but not zero, so this checks that a speed of 0.001 already counts as at rest. The axes
    // collapse to zero while the position is still written.
    p.velocity = Vec3(0.001f, 0, 0);
    CParticleRenderer::MakeMeshInstance(emitter, p, instance);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Column(instance, c).LengthSq(), 0.0f) << c;
    EXPECT_TRUE(Near(Column(instance, 3), Vec3(5, 1, 0)));
}

TEST_F(MeshParticlesTest, TranslucentMeshesAreWrittenFarthestFirstOthersInParticleOrder)
{
    // Depths -4, -9, -1, -6 in front of the camera.
    for (float z : {6.0f, 1.0f, 9.0f, 4.0f})
        emitter.Add(Vec3(0, 0, z));
    struct Case
    {
        // The translucent list sorts by ascending view depth: -9, -6, -4, -1, which is z = 1, 4,
        // 6, 9. List 9 keeps the order in which the particles were added.
        int32_t list;
        float z[4];
    } cases[] = {{int32_t(kListTranslucent), {1, 4, 6, 9}}, {9, {6, 1, 9, 4}}};
    for (const Case& c : cases)
    {
        SetPass(0, c.list, 1, 0x21);
        List().Reset();
        const SParticleDrawResult result = Draw();
        ASSERT_EQ(result.meshInstances, 4u) << c.list;
        // Resetting the list does not promise that new instances start at 0 in the buffer, so the
        // start is taken from the record.
        const SMeshParticleInstance* written = Instances(List().GetRecord(0).startInstance);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(written[i].rows[2][3], c.z[i]) << c.list << " " << i;
    }
    // Four entries after two draws of four particles: the entries of one draw do not pile up on
    // those of the one before.
    const std::vector<SMeshParticleDepth>& buffer = renderer->GetSortBuffer(0);
    EXPECT_EQ(buffer.size(), 4u);
}

TEST(MeshParticlesSortTest, HeapSortOrdersByAscendingDepth)
{
    std::vector<SMeshParticleDepth> entries;
    // 73 and 101 share no factor, so the first 101 entries take each depth from -50 to 50 once, in
    // scattered order (-50, 23, -5, -33, ...), and the other 99 repeat depths. The sort thus meets
    // many equal keys.
    for (int32_t i = 0; i < 200; ++i)
        entries.push_back({i, float((i * 73) % 101) - 50.0f});
    CParticleRenderer::SortByDepth(entries.data(), uint32_t(entries.size()));
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].depth, entries[i].depth) << i;
    // Recomputes the depth from the index to prove that both fields moved together. The order
    // among equal depths is left open, as a heap sort is not stable.
    for (const SMeshParticleDepth& e : entries)
        EXPECT_EQ(float((e.index * 73) % 101) - 50.0f, e.depth);
}

TEST_F(MeshParticlesTest, ParticlesBehindTheCameraAreKeptOnlyWithinTheirReach)
{
    // Radius sqrt(3) x size: size 1 reaches 1.73 behind, size 2 reaches 3.46.
    struct Case
    {
        float z;
        float size;
        // The camera is at z = 10, so z = 11.7 is 1.7 behind and within 1.73, while 11.8 is not.
        // At size 2, 13 is 3 behind and kept, and 13.5 is 3.5 behind and dropped.
        bool drawn;
    } cases[] = {{5, 1, true}, {11, 1, true}, {11.7f, 1, true}, {11.8f, 1, false}, {13, 2, true}, {13.5f, 2, false}};
    for (const Case& c : cases)
    {
        CFakeEmitter one;
        one.meshGeometry = &mesh;
        one.Add(Vec3(0, 0, c.z), c.size);
        List().Reset();
        const SParticleDrawResult result = renderer->DrawEmitter(List(), one, context);
        EXPECT_EQ(result.meshInstances, c.drawn ? 1u : 0u) << c.z;
        EXPECT_EQ(List().GetCount(), c.drawn ? 1u : 0u) << c.z;
    }
}

TEST_F(MeshParticlesTest, EachPassWithAListAndAnInstancedShaderAddsOneRecord)
{
    emitter.Add(Vec3(0, 0, 0), 1.0f);
    emitter.Add(Vec3(4, 0, 0), 2.0f);
    struct Case
    {
        const char* name;
        // A list of 0 means the pass is not drawn, whatever its shader.
        int32_t lists[3];
        uint16_t shaders[3];
        uint32_t records;
    } cases[] = {
        {"first pass only", {9, 0, 0}, {0x21, 0x31, 0x41}, 1},
        {"three passes", {9, 12, 29}, {0x21, 0x31, 0x41}, 3},
        {"no instanced shader", {9, 12, 29}, {0x21, 0, 0x41}, 2},
        {"no list at all", {0, 0, 0}, {0x21, 0x31, 0x41}, 0},
    };
    for (const Case& c : cases)
    {
        for (uint32_t k = 0; k < 3; ++k)
            SetPass(k, c.lists[k], 1, c.shaders[k]);
        List().Reset();
        const SParticleDrawResult result = Draw();
        EXPECT_EQ(result.meshRecords, c.records) << c.name;
        ASSERT_EQ(List().GetCount(), c.records) << c.name;
        for (uint32_t i = 0; i < c.records; ++i)
        {
            const SDrawRecord& record = List().GetRecord(i);
            EXPECT_EQ(record.instanceCount, 2u) << c.name;
            // The instance rows are written once per emitter; the passes differ in state and
            // shader but point at the same range.
            EXPECT_EQ(record.startInstance, List().GetRecord(0).startInstance) << c.name << ": instances shared";
        }
    }

    // The record's fields, and the instance bounds: box (-1, 1) at the
    // origin and box (-2, 2) around (4, 0, 0).
    SetPass(0, 9, 3, 0x21);
    SetPass(1, 0, 0, 0);
    SetPass(2, 0, 0, 0);
    List().Reset();
    Draw();
    const SDrawRecord& record = List().GetRecord(0);
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.bucket, 9u);
    EXPECT_EQ(record.geometry, 77u);
    EXPECT_EQ(record.instanceGeometry, renderer->GetMeshInstanceBuffer());
    EXPECT_EQ(record.baseVertex, 5);
    EXPECT_EQ(record.startIndex, 36u);
    EXPECT_EQ(record.count, 12u);
    EXPECT_EQ(record.shaderProgram, 0x21u);
    EXPECT_EQ(record.blendState, 1u);
    EXPECT_EQ(record.depthStencilState, 4u);
    EXPECT_EQ(record.rasterizerState, 7u);
    EXPECT_EQ(record.pixelTextures[0], 11u);
    EXPECT_EQ(record.pixelTextures[3], 14u);
    EXPECT_EQ(record.sortKey, 0u);
    // Each mesh box grows with its particle's size before the union: x runs from min(-1, 4 - 2) to
    // max(1, 4 + 2), and y and z take the larger box's -2 to 2.
    const float boundsMin[3] = {-1, -2, -2}, boundsMax[3] = {6, 2, 2};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(record.boundsMin[i], boundsMin[i]) << i;
        EXPECT_FLOAT_EQ(record.boundsMax[i], boundsMax[i]) << i;
    }
    // The counter covers every draw of this test, none of whose passes has the 0x400 flag.
    EXPECT_EQ(hooks.calls, 0u) << "an unlit pass asks for no lights";
}

TEST_F(MeshParticlesTest, LitPassesTakeTheLightVariantOfTheInstanceBounds)
{
    emitter.Add(Vec3(0, 0, 0), 1.0f);
    // Flag 0x400 makes the pass lit. The hook's answer picks the variant, so 0x21 becomes 0x21,
    // 0x22 or 0x24 for the values 0, 1 and 3; the second pass lacks the flag and keeps 0x31.
    SetPass(0, 9, 1 | 0x400, 0x21);
    SetPass(1, 12, 1, 0x31);
    for (uint32_t value : {0u, 1u, 3u})
    {
        hooks.value = value;
        hooks.calls = 0;
        List().Reset();
        Draw();
        ASSERT_EQ(List().GetCount(), 2u);
        // One call per draw with the bounds of all instances, not one call per particle.
        EXPECT_EQ(hooks.calls, 1u) << "only the lit pass asks";
        EXPECT_EQ(List().GetRecord(0).shaderProgram, 0x21u + value) << value;
        EXPECT_EQ(List().GetRecord(1).shaderProgram, 0x31u) << value;
        EXPECT_EQ(hooks.lastBox.min.x, -1.0f);
        EXPECT_EQ(hooks.lastBox.max.z, 1.0f);
    }
}

TEST_F(MeshParticlesTest, AnUnlitPassWritesTheChunksMaterialParametersIntoItsBlock)
{
    // A program reading the colouring at offset 16 of a 32-byte block.
    const uint8_t coloring = FindObjectShaderParam(String("fColoring"));
    ASSERT_NE(coloring, kNoObjectShaderParam);
    CTestResource resource("shaders\\mesh_particle");
    static const uint8_t code[4] = {1, 2, 3, 4};
    const uint16_t program = r->CreateShaderProgram(resource, SShaderProgramCode{4, 4, code, code});
    SShaderProgram& record = *r->FindShader(program);
    // The four code bytes carry no reflection data, so the layout is entered by hand. The two
    // arrays run in parallel: parameter i is written at offset i.
    record.reflection.constantSize = 32;
    record.reflection.parameters.PushBack(coloring);
    record.reflection.parameterOffsets.PushBack(16);
    // Only variant 0 needs replacing, because an unlit pass uses the base shader.
    chunk.shaders[2][0][0] = program;
    emitter.Add(Vec3(0, 0, 0), 1.0f);

    // Without parameters an unlit pass opens no block.
    List().Reset();
    Draw();
    ASSERT_EQ(List().GetCount(), 1u);
    EXPECT_EQ(List().GetConstantSize(), 0u);

    const SMaterialParamOverride params[1] = {{Vec4(0.3f, 0.55f, 0.25f, 1.0f), coloring}};
    mesh.constants = params;
    mesh.constantCount = 1;
    List().Reset();
    List().AddItem();   // a record before it: the block does not start at 0
    // Opens and closes a 32-byte block for the earlier record, so the drawn block starts at byte
    // 32 and the colouring lies at 32 + 16 = 48.
    List().BeginShaderConstants(&record);
    List().EndShaderConstants();
    Draw();
    ASSERT_EQ(List().GetCount(), 2u);
    const SDrawRecord& drawn = List().GetRecord(1);
    EXPECT_EQ(drawn.constantBlock, 32u);
    float value[4];
    std::memcpy(value, List().GetConstants() + drawn.constantBlock + 16, sizeof(value));
    EXPECT_EQ(Vec4(value[0], value[1], value[2], value[3]), params[0].value);
}

TEST_F(MeshParticlesTest, NothingIsDrawnWithoutParticlesMeshOrTheVariable)
{
    struct Case
    {
        const char* name;
        bool particles, chunk, variable;
    } cases[] = {
        {"drawn", true, true, true},
        {"no particles", false, true, true},
        {"no mesh", true, false, true},
        {"variable off", true, true, false},
    };
    for (const Case& c : cases)
    {
        CFakeEmitter one;
        // A copy, so that clearing the chunk for one case leaves the fixture's mesh intact for the
        // next.
        SMeshParticleGeometry geometry = mesh;
        geometry.chunk = c.chunk ? &chunk : nullptr;
        one.meshGeometry = &geometry;
        if (c.particles)
            one.Add(Vec3(0, 0, 0));
        // The context is shared by all cases, so the switch is set in each of them rather than
        // only when it is off.
        context.drawMeshParticles = c.variable;
        List().Reset();
        const SParticleDrawResult result = renderer->DrawEmitter(List(), one, context);
        const bool drawn = c.particles && c.chunk && c.variable;
        EXPECT_EQ(result.added, drawn) << c.name;
        EXPECT_EQ(List().GetCount(), drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(result.triangles, 0u) << c.name << ": no sprites";
    }
}
