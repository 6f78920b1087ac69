// The static mesh as a caster of a light's shadow: what the light's caster
// gathering asks of it through the entity interface (casting by shadow
// mode, chunk and material records) and the shadow-pass records it adds,
// then a spot light over the fixture mesh gathering its parts.
#include "EntityRig.h"
#include "LightRig.h"

#include "console/definitions/RendererVars.h"
#include "resources/ChunkMaterial.h"

#include <gtest/gtest.h>

namespace
{
} // namespace

TEST(StaticMeshShadow, AnswersTheCasterQuestionsThroughTheEntity)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    CEntity& entity = *mesh;
    CEntity* owner = nullptr;
    uint32_t item = 0;

    // Shadow mode: 0 as the geometry says (the fixture casts nothing by
    // default), 1 never, 2 always.
    struct SMode
    {
        uint32_t mode;
        bool casts;
    };
    for (const SMode& m : {SMode{0, false}, SMode{1, false}, SMode{2, true}})
    {
        mesh->SetShadowMode(m.mode);
        EXPECT_EQ(entity.CastsShadows(2, owner, item), m.casts) << "mode " << m.mode;
        EXPECT_EQ(owner, mesh);
        EXPECT_EQ(item, 2u);
    }

    // The chunk record and the material of the drawn set.
    ASSERT_NE(entity.GetRenderItemChunk(2), nullptr);
    EXPECT_EQ(entity.GetRenderItemChunk(2)->bounds, AABB(Vec3(2, 0, 0), Vec3(3, 1, 1)));
    EXPECT_EQ(entity.GetRenderItemChunk(3), nullptr) << "past the chunks";
    ASSERT_NE(entity.GetRenderItemMaterial(1), nullptr);
    EXPECT_EQ(entity.GetRenderItemMaterial(1)->renderLists[3], 0) << "chunk 1 has no local-shadow pass";
    mesh->SetMaterialSetByName(String("night"));
    EXPECT_EQ(entity.GetRenderItemMaterial(2), &rig.geometries[0]->GetDescription().chunkMaterials[5])
        << "set 1, chunk 2";
    EXPECT_EQ(entity.GetRenderItemMaterial(3), nullptr);

    // The shadow-pass record, reached through the entity: the face bits are
    // its view mask, its box the chunk under the scaled world matrix.
    mesh->SetLocalPosition(Vec3(10, 0, 0));
    mesh->SetScale(Vec3(2, 1, 1));
    rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    CRenderList list(3);
    EXPECT_EQ(entity.AddShadowRenderItem(list, 2, 0x24, 1.0f), 1u);
    ASSERT_EQ(list.GetCount(), 1u);
    const SDrawRecord& r = list.GetRecord(0);
    EXPECT_EQ(r.passMask, 0x24u);
    EXPECT_EQ(r.bucket, 9u);
    EXPECT_EQ(r.shaderProgram, 1003) << "pass 3's shader";
    EXPECT_FLOAT_EQ(r.boundsMin[0], 14.0f);
    EXPECT_FLOAT_EQ(r.boundsMax[0], 16.0f);
    EXPECT_EQ(entity.AddShadowRenderItem(list, 1, 0, 1.0f), 0u) << "no local-shadow pass";
    EXPECT_EQ(entity.AddShadowRenderItem(list, 7, 0, 1.0f), 0u) << "no such chunk";
    EXPECT_EQ(list.GetCount(), 1u);
    Remove(rig, mesh);
}

TEST(StaticMeshShadow, ASpotLightGathersTheCastingParts)
{
    CEntityRig rig;
    CFakeLightFrame frame;
    rig.context.SetLightFrame(&frame);
    CVarScope vis(r_vis, "0");
    rig.world->CreateCamera();
    CEntityCamera* camera = rig.world->GetCamera();
    rig.world->GetTransformManager().UpdateIfDirty(camera->GetTransformNode());
    camera->UpdateView();

    // The fixture's chunks lie side by side in x, below the camera, under a
    // spot light 4 units above their middle that takes them all in.
    CEntityStaticMesh* mesh = rig.Mesh("*");
    mesh->SetLocalPosition(Vec3(28.5f, 9.5f, 0.0f));
    rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    mesh->TransformTick(0, mesh->GetTransformNode());
    CEntityLight* light = CEntityLight::Create(*rig.world, rig.context, 0, -1.0f);
    light->SetLightType(1);
    light->SetRange(10.0f, 1.0f);
    light->SetHotspotFalloff(0.6f, 0.8f);
    light->SetCastShadows(true);
    light->SetLocalTransform(Vec3(30.0f, 10.0f, 4.0f), kDown);
    rig.world->GetTransformManager().UpdateIfDirty(light->GetTransformNode());

    struct SCase
    {
        const char* name;
        uint32_t shadowMode;
        uint32_t casters;
    };
    const SCase cases[] = {
        {"always casting: chunks 0 and 2 (chunk 1 has no local-shadow pass)", 2, 2},
        {"never casting", 1, 0},
        {"as the geometry says (it casts nothing)", 0, 0},
    };
    for (const SCase& c : cases)
    {
        mesh->SetShadowMode(c.shadowMode);
        frame.records.clear();
        const uint32_t before = frame.casterCount;
        CRenderList list(3);
        light->AddToRenderList(list, 0, 0, AABB());
        ASSERT_EQ(frame.records.size(), 1u) << c.name;
        const SRenderLight& record = frame.records[0];
        EXPECT_EQ(record.casterCount, c.casters) << c.name;
        EXPECT_EQ(record.firstCaster, before) << c.name;
        EXPECT_EQ(record.shadows, c.casters != 0 ? 1 : 0) << c.name;
        ASSERT_EQ(list.GetCount(), c.casters) << c.name;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const SDrawRecord& r = list.GetRecord(i);
            EXPECT_EQ(r.passMask, 0u) << c.name << ": a spot shadow has no faces";
            EXPECT_EQ(r.shaderProgram, 1003) << c.name;
            EXPECT_NE(r.startIndex, 10u) << c.name << ": not chunk 1";
            EXPECT_EQ(r.sortKey, uint64_t(before) + i) << c.name << ": the caster's number in the frame";
        }
    }
    Remove(rig, light);
    Remove(rig, mesh);
}
