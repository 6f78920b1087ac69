// The decal renderer: records with and without a normal map, sort keys,
// the environment texture, a full pool, and the tile helpers.
#include "RendererFixture.h"

#include "console/definitions/RendererVars.h"
#include "render/passes/DecalRenderer.h"

namespace
{
class DecalTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        decals = std::make_unique<CDecalRenderer>(*r);
        decals->Init(65536);
        std::memset(triangles, 0, sizeof(triangles));
        decal.triangles = triangles;
        decal.triangleCount = 2;
        decal.localMin = Vec3(-1, -1, -1);
        decal.localMax = Vec3(1, 1, 1);
        decal.world = Matrix44(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
        decal.textures[0] = 11;
        decal.textures[1] = 12;
        decal.textures[2] = 13;
        decal.environment = 14;
        decal.entityId = 3;
        decal.parameters[1] = 0.5f;
    }
    void TearDown() override { decals->Release(); }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }

    CRenderer* r = nullptr;
    std::unique_ptr<CDecalRenderer> decals;
    uint8_t triangles[144];
    SStaticDecal decal;
    SDecalEnvironment environment;
};
} // namespace

TEST_F(DecalTest, ANormalMapAddsTheGBufferRecord)
{
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    ASSERT_EQ(List().GetCount(), 1u) << "no normal map: the colour record alone";
    const SDrawRecord& colour = List().GetRecord(0);
    EXPECT_EQ(colour.bucket, 22u);
    EXPECT_EQ(colour.flags, 129u);
    EXPECT_EQ(colour.blendState, 8);
    EXPECT_EQ(colour.depthStencilState, 23);
    EXPECT_EQ(colour.count, 6u);
    EXPECT_EQ(colour.pixelTextures[4], 14) << "its own environment texture";
    // Bounds: the centre moved to x = 5, the x extent doubled.
    EXPECT_EQ(colour.boundsMin[0], 3.0f);
    EXPECT_EQ(colour.boundsMax[0], 7.0f);
    EXPECT_EQ(colour.boundsMax[1], 1.0f);
    EXPECT_EQ(colour.sortKey, 3u * 65536u);

    decal.normalMap = 20;
    decal.mode = 2;
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    ASSERT_EQ(List().GetCount(), 3u);
    const SDrawRecord& normals = List().GetRecord(1);
    EXPECT_EQ(normals.bucket, 15u);
    EXPECT_EQ(normals.blendState, 1);
    EXPECT_EQ(normals.depthStencilState, 15);
    EXPECT_EQ(normals.pixelTextures[1], 20);
    EXPECT_EQ(normals.baseVertex, 6) << "after the first decal's six vertices";
    // UV-scrolled decals sort after every other decal of the entity.
    EXPECT_EQ(normals.sortKey, 3u * 65536u + 10000ull * 65536u);
    EXPECT_EQ(List().GetRecord(2).pixelTextures[3], 20);
}

TEST_F(DecalTest, TheEnvironmentTextureComesFromTheMirrorTheWorldOrTheDecal)
{
    environment.mirror = true;
    environment.mirrorNormal = Vec3(0, 0, 1);
    environment.mirrorDistance = 0.0f;
    environment.environmentMap = 30;
    environment.blackCube = 31;
    struct Case
    {
        int32_t type;
        float offset, normalZ;
        uint16_t texture;
        bool mirrored;
    };
    const Case cases[] = {
        {2, 0.29f, 0.96f, 31, true},   // within both thresholds
        {2, 0.31f, 1.0f, 14, false},   // too far from the plane: its own
        {2, 0.0f, 0.94f, 14, false},   // normal off by 0.06
        {3, 0.31f, 1.0f, 30, false},   // type 3 falls back to the world's map
        {1, 0.0f, 1.0f, 30, false},    // type 1 never asks the mirror
        {0, 0.0f, 1.0f, 14, false},
    };
    for (const Case& c : cases)
    {
        bool mirrored = true;
        EXPECT_EQ(ChooseDecalEnvironment(c.type, Vec3(0, 0, c.offset), Vec3(0, 0, c.normalZ), 14, environment,
                                         mirrored),
                  c.texture)
            << c.type << " " << c.offset << " " << c.normalZ;
        EXPECT_EQ(mirrored, c.mirrored);
    }
}

TEST_F(DecalTest, AFullPoolDropsTheDecal)
{
    CDecalRenderer small(*r);
    small.Init(3);
    small.DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 0u);
    decal.triangleCount = 1;
    small.DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 1u);
    small.Release();
    decal.triangleCount = 0;
    decals->DrawStaticDecal(List(), decal, 1.0f, environment);
    EXPECT_EQ(List().GetCount(), 1u) << "no triangles: nothing";
}

TEST(DecalTiles, TransformAndRectFollowScaleAndPivot)
{
    float scale[2], offset[2], rect[4];
    GetDecalTileTransform(0.5f, 0.25f, 0.2f, 0.4f, scale, offset);
    EXPECT_FLOAT_EQ(scale[0], 0.5f);
    EXPECT_FLOAT_EQ(offset[0], 0.4f);
    EXPECT_FLOAT_EQ(offset[1], 0.4f);
    GetDecalTileRect(0.5f, 0.25f, 0.2f, 0.4f, rect);
    EXPECT_FLOAT_EQ(rect[0], 0.4f);
    EXPECT_FLOAT_EQ(rect[2], 0.1f);
    EXPECT_FLOAT_EQ(rect[3], 0.35f);
}
