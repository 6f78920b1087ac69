// The drawing code's scene queries: lights by importance, their colours,
// environment maps, fog volumes and the skinned meshes' bone resend.
#include "WorldTestFixture.h"

#include <gmock/gmock.h>

#include <cstring>

using ::testing::ElementsAre;

namespace
{
class SceneQueriesTest : public WorldTest
{
protected:
    // Lights under handles 1.. in gathering order.
    void AddLights(std::vector<CTestLight>& lights)
    {
        for (size_t i = 0; i < lights.size(); ++i)
        {
            const uint16_t handle = uint16_t(i + 1);
            lights[i].mark = uint8_t(handle);
            fixture.scene->lights[handle] = &lights[i];
            fixture.scene->lightOrder.push_back(handle);
        }
    }
    // The marks of the written slots (0: an empty slot), in the first byte
    // of each slot's colour.
    std::vector<int> Slots(const uint8_t* block)
    {
        std::vector<int> marks;
        for (uint32_t i = 0; i < CWorld::kLightSlots; ++i)
            marks.push_back(block[16 * i]);
        return marks;
    }

    AABB box{Vec3(0, 0, 0), Vec3(1, 1, 1)};
    uint8_t block[CWorld::kLightBlockBytes];
};
} // namespace

TEST_F(SceneQueriesTest, TheFourMostImportantReachingLightsFillTheBlock)
{
    // Importance 3, 9, unreaching 50, 1, 9 (a tie with 2: the smaller handle
    // first), 7.
    std::vector<CTestLight> lights = {CTestLight(3), CTestLight(9), CTestLight(50, false),
                                      CTestLight(1), CTestLight(9), CTestLight(7)};
    AddLights(lights);
    uint32_t flags = 99;
    std::memset(block, 0xAB, sizeof(block));
    EXPECT_EQ(world->GetLightsForBounds(0, flags, block, box, 0), 5u);
    EXPECT_THAT(Slots(block), ElementsAre(2, 5, 6, 1));
    EXPECT_EQ(flags, 2u);
    // Whatever a light does not write stays zero.
    EXPECT_EQ(block[1], 0);

    // None reaching: an empty block, bit 1 clear; bit 0 copies the record.
    for (CTestLight& light : lights)
        light.reaches = false;
    fixture.frame.lightQueryFlag = true;
    EXPECT_EQ(world->GetLightsForBounds(1, flags, block, box, 0), 0u);
    EXPECT_THAT(Slots(block), ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(flags, 1u);

    // A list number past the scratch lists answers nothing.
    EXPECT_EQ(world->GetLightsForBounds(CWorld::kQueryListCount, flags, block, box, 0), 0u);
}

TEST_F(SceneQueriesTest, AMenuCoveringTheScreenUsesTheFixedLists)
{
    std::vector<CTestLight> lights = {CTestLight(1), CTestLight(2)};
    AddLights(lights);
    fixture.scene->fixedLights = {1};
    uint32_t flags = 0;
    EXPECT_EQ(world->GetLightsForBounds(0, flags, block, box, 2), 1u);
    EXPECT_THAT(Slots(block), ElementsAre(1, 0, 0, 0));
}

TEST_F(SceneQueriesTest, LightColoursAddOrMultiplyOverTheEightMostImportant)
{
    std::vector<CTestLight> lights;
    // Ten adding lights of importance 10..1 with colour (1, 0, 0, 0), and a
    // multiplying one of importance 5.5.
    for (int i = 0; i < 10; ++i)
        lights.emplace_back(float(10 - i), true, Vec4(1, 0, 0, 0));
    lights.emplace_back(5.5f, true, Vec4(0.5f, 0.25f, 1, 1), true);
    AddLights(lights);
    Vec4 sum, product;
    world->GetLightColorsForBounds(3, box, 0, sum, product);
    // Eight lights: seven adding ones and the multiplying one.
    EXPECT_FLOAT_EQ(sum.x, 7.0f);
    EXPECT_FLOAT_EQ(product.x, 0.5f);
    EXPECT_FLOAT_EQ(product.y, 0.25f);
}

TEST_F(SceneQueriesTest, TheContainingMapOfHighestPriorityLightsTheBox)
{
    // Stand-in texture addresses, compared and never read.
    char marks[4];
    CTextureRes* textures[3];
    for (int i = 0; i < 3; ++i)
        textures[i] = reinterpret_cast<CTextureRes*>(&marks[i]);
    CTextureRes* defaultTexture = reinterpret_cast<CTextureRes*>(&marks[3]);
    fixture.sceneRenderer.defaultEnvTexture = defaultTexture;
    struct SCase
    {
        std::vector<CTestEnvMap> maps;
        int expected;  // index of the map, -1 the default
    };
    const SCase cases[] = {
        {{}, -1},
        {{CTestEnvMap(9, false, textures[0])}, -1},
        {{CTestEnvMap(3, true, textures[0]), CTestEnvMap(3, true, textures[1])}, 0},
        {{CTestEnvMap(1, true, textures[0]), CTestEnvMap(4, true, textures[1]), CTestEnvMap(9, false, textures[2])}, 1},
    };
    for (const SCase& c : cases)
    {
        std::vector<CTestEnvMap> maps = c.maps;
        fixture.scene->envMaps.clear();
        fixture.scene->envMapOrder.clear();
        for (size_t i = 0; i < maps.size(); ++i)
        {
            fixture.scene->envMaps[uint16_t(i + 1)] = &maps[i];
            fixture.scene->envMapOrder.push_back(uint16_t(i + 1));
        }
        CTextureRes* expected = c.expected < 0 ? defaultTexture : maps[size_t(c.expected)].texture;
        EXPECT_EQ(world->GetEnvMapForBounds(0, box, 0), expected) << c.maps.size();
    }
}

TEST_F(SceneQueriesTest, EnvironmentMapsListAndUnlist)
{
    CTestEnvMap a(1, true, nullptr), b(2, true, nullptr), c(3, true, nullptr);
    world->AddEnvMap(&a);
    world->AddEnvMap(&b);
    world->AddEnvMap(&c);
    world->RemoveEnvMap(&a);
    // The last one takes the freed place.
    EXPECT_EQ(world->FindEnvMap(&c), 0);
    EXPECT_EQ(world->FindEnvMap(&b), 1);
    EXPECT_EQ(world->FindEnvMap(&a), -1);
    world->RemoveEnvMap(&a);
    EXPECT_EQ(world->GetEnvMapCount(), 2u);
}

TEST_F(SceneQueriesTest, FogVolumesAreDrawnWhenShownOrSeen)
{
    struct SCase
    {
        uint32_t layer;
        uint32_t handle;
        bool seen;
        bool drawn;
    };
    const SCase cases[] = {{0, CEntity::NO_SCENE_HANDLE, false, true}, {0, 7, true, true}, {0, 8, false, false},
                           {1, 9, false, true}};
    std::vector<CEntity*> fogs;
    for (const SCase& c : cases)
    {
        CTestEntity* fog = NewEntity(false, TYPE_FOG_VOLUME);
        fog->SetRenderLayer(c.layer);
        fog->AttachToWorld(*world);
        // After the attach, which registers the renderable (the fake scene
        // gives no handle).
        fog->SetSceneHandle(c.handle);
        if (!c.seen)
            fixture.scene->hidden.insert(uint16_t(c.handle));
        fogs.push_back(fog);
    }
    world->GatherFogVolumes();
    std::vector<CEntity*> drawn(world->GetFogVolumesToDraw().begin(), world->GetFogVolumesToDraw().end());
    std::vector<CEntity*> expected;
    for (size_t i = 0; i < fogs.size(); ++i)
        if (cases[i].drawn)
            expected.push_back(fogs[i]);
    EXPECT_EQ(drawn, expected);
}

TEST_F(SceneQueriesTest, OnlyAttachedPlainSkinnedMeshesResendTheirBones)
{
    CTestEntity* skinned = NewEntity(true, TYPE_SKINNEDMESH | TYPE_MESH);
    NewEntity(false, TYPE_SKINNEDMESH | TYPE_MESH);
    NewEntity(true, TYPE_SKINNEDMESH | TYPE_MESH | TYPE_PROXY);
    world->ResendSkinnedMeshBones();
    EXPECT_THAT(fixture.kinds.resent, ElementsAre(skinned));
}
