// The static mesh's draw records: one table over the chunk submission,
// then the view flags, shadow casters and instanced chunks.
#include "EntityRig.h"

#include "render/RenderList.h"
#include "RenderListConstants.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
} // namespace

// Walks one table of chunk submissions, each row on a fresh rig, mesh and list, so the light query
// count and the record count start from nothing every time. A row sets up the mesh, submits one
// chunk in one pass, then compares the record's fields and reads its constant block back by byte
// offset.
TEST(StaticMeshRender, SubmitChunkCases)
{
    struct SCase
    {
        const char* name;
        uint32_t pass;
        uint32_t chunk;
        float fade;
        uint32_t lightMode;
        uint32_t outlineGroup;
        bool area;
        // When false, the fields after this one go unread: the loop leaves the row once it has
        // checked that nothing was recorded.
        bool drawn;
        uint32_t bucket;
        uint16_t shader;
        uint32_t flags;
        uint8_t blend;
        // One minus the fade: 0.75 gives 0.25, and a fade of 1 gives 0.
        float border;
        uint16_t envTexture;
    };
    // Neighbouring rows differ in one input. Light mode 2 against 0 moves the lit program from
    // 1100 to 1000; chunk 1 against chunk 2 at a fade of 0.75 gives 1200 or falls back to 1000.
    // The fading rows of pass 0 land in bucket 10, while the same fade in pass 1 stays in bucket
    // 9.
    const SCase cases[] = {
        {"technique 0", 3, 1, 1.0f, 0, 0, false, false, 0, 0, 0, 0, 0.0f, 0},
        {"lit, lights in the block, env map", 0, 0, 1.0f, 2, 0, false, true, 9, 1100, 0x620, 3, 0.0f, 77},
        {"lit without lights", 0, 0, 1.0f, 0, 0, false, true, 9, 1000, 0x620, 3, 0.0f, 77},
        {"fading with a dissolve row", 0, 1, 0.75f, 0, 0, false, true, 10, 1200, 0x20, 3, 0.25f, 0},
        {"fading without a dissolve row", 0, 2, 0.75f, 0, 0, false, true, 10, 1000, 0x20, 3, 0.25f, 0},
        {"fading in the second pass", 1, 1, 0.75f, 0, 0, false, true, 9, 1001, 0x20, 3, 0.25f, 0},
        {"outline blend", 4, 2, 1.0f, 0, 1, false, true, 9, 1004, 0x20, 11, 0.0f, 0},
        {"area geometry", 5, 2, 1.0f, 0, 0, true, true, 9, 1005, 0x10, 3, 0.0f, 0},
    };
    for (const SCase& c : cases)
    {
        CEntityRig rig;
        rig.queries.lightMode = c.lightMode;
        CEntityStaticMesh* mesh = rig.Mesh("*");
        if (c.area)
            mesh->SetFlags(mesh->GetFlags() | IWorldStaticMesh::FLAG_AREA_GEOMETRY);
        if (c.outlineGroup != 0)
            mesh->SetOutlineGroup(c.outlineGroup, 1.0f);
        mesh->SetLocalPosition(Vec3(5, 6, 7));
        // The move has to reach the world matrix before SubmitChunk is handed it, since the
        // constants are checked for this position's 5 and 6.
        rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
        CRenderList list(3);
        const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
        EXPECT_EQ(mesh->SubmitChunk(list, c.pass, c.chunk, mesh->GetScaledWorldMatrix(), box, c.fade, 1), c.drawn)
            << c.name;
        if (!c.drawn)
        {
            EXPECT_EQ(list.GetCount(), 0u) << c.name;
            EXPECT_EQ(mesh->AddShadowRenderItem(list, uint16_t(c.chunk), 1, 1.0f), 0u) << c.name;
            continue;
        }
        // Fatal, unlike the checks after it, because GetRecord(0) needs a record to return. A
        // failure here ends the whole test, so later rows do not run.
        ASSERT_EQ(list.GetCount(), 1u) << c.name;
        const SDrawRecord& r = list.GetRecord(0);
        EXPECT_EQ(r.bucket, c.bucket) << c.name;
        EXPECT_EQ(r.shaderProgram, c.shader) << c.name;
        EXPECT_EQ(r.flags, c.flags) << c.name;
        EXPECT_EQ(r.blendState, c.blend) << c.name;
        EXPECT_EQ(r.pixelTextures[9], c.envTexture) << c.name;
        EXPECT_EQ(r.geometry, 42) << c.name;
        EXPECT_EQ(r.baseVertex, int32_t(100 + c.chunk)) << c.name;
        // The key's low half is the mesh id above a 16-bit chunk index: id 5 and chunk 1 would
        // give 0x00050001. The mask drops the id's bits from 16 up.
        EXPECT_EQ(r.sortKey & 0xFFFFFFFFu, (uint64_t(mesh->GetId()) << 16 | c.chunk) & 0xFFFFFFFFu) << c.name;
        // ObjectToWorld's rows are the matrix's columns: x row ends in tx.
        EXPECT_EQ(ConstantAt(list, r, 12), 5.0f) << c.name;
        // 28 is 16 + 12, the last float of the second 16-byte row, which holds ty.
        EXPECT_EQ(ConstantAt(list, r, 28), 6.0f) << c.name;
        EXPECT_FLOAT_EQ(ConstantAt(list, r, 48 + 8), c.border) << c.name;
        if (c.chunk != 2)
        {
            EXPECT_EQ(ConstantAt(list, r, 64), 1.0f) << c.name << ": the chunk's alpha multiplier";
        }
        // Bit 0x400 is part of the lit rows' 0x620. Those rows query the lights exactly once, the
        // others not at all.
        const bool lit = (c.flags & 0x400) != 0;
        EXPECT_EQ(rig.queries.lightQueries, lit ? 1 : 0) << c.name;
        if (lit)
        {
            EXPECT_EQ(ConstantAt(list, r, 80), 0.5f) << c.name << ": directional strength";
        }
        uint8_t lights[4];
        std::memcpy(lights, list.GetConstants() + r.constantBlock + 96 + 4, 4);
        if (c.lightMode & 2)
        {
            EXPECT_EQ(lights[0], 4) << c.name << ": the light block";
        }
    }
}

TEST(StaticMeshRender, ViewFlagsShadowCastersAndInstances)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    struct SFlags
    {
        uint32_t flags;
        uint32_t records;
    };
    // The bits add up: 1 gives two records, 2 and 4 give one each, so 7 gives 2 + 1 + 1 = 4. Each
    // value gets its own list because records accumulate.
    for (const SFlags& f : {SFlags{1, 2}, SFlags{2, 1}, SFlags{4, 1}, SFlags{7, 4}})
    {
        CRenderList list;
        mesh->AddToRenderList(list, 2, f.flags, box);
        EXPECT_EQ(list.GetCount(), f.records) << f.flags;
    }
    mesh->SetOutlineGroup(1, 1.0f);
    CRenderList outlined;
    mesh->AddToRenderList(outlined, 2, 1, box);
    // The two records flag 1 gave before, plus one appended last with the blend state the table
    // expects of the outline case.
    ASSERT_EQ(outlined.GetCount(), 3u) << "the outline pass";
    EXPECT_EQ(outlined.GetRecord(2).blendState, 11);
    mesh->SetVisible(false);
    CRenderList hidden;
    mesh->AddToRenderList(hidden, 2, 7, box);
    EXPECT_EQ(hidden.GetCount(), 0u);
    mesh->SetVisible(true);

    CRenderList shadows;
    EXPECT_EQ(mesh->AddShadowRenderItem(shadows, 0, 6, 0.5f), 1u);
    EXPECT_EQ(shadows.GetRecord(0).passMask, 6u);
    EXPECT_EQ(mesh->AddShadowRenderItem(shadows, 1, 6, 0.5f), 0u) << "chunk 1 has no local-shadow pass";

    // The variant's program or nothing: the dissolving instances' rows hold
    // their dissolve where the plain instanced program reads a colour.
    CRenderList instances;
    EXPECT_TRUE(mesh->SubmitInstancedChunk(instances, 0, 8, 16, 300, 2, 3, box));
    EXPECT_FALSE(mesh->SubmitInstancedChunk(instances, 1, 8, 16, 300, 2, 3, box)) << "no dissolving program";
    EXPECT_TRUE(mesh->SubmitInstancedChunk(instances, 1, 8, 16, 300, 2, 2, box));
    EXPECT_FALSE(mesh->SubmitInstancedChunk(instances, 1, 8, 16, 300, 1, 2, box)) << "chunk 1 is not instanced";
    // Two of the four calls were refused and must have appended nothing, so record 0 comes from
    // the first call and record 1 from the third.
    ASSERT_EQ(instances.GetCount(), 2u);
    const SDrawRecord& r = instances.GetRecord(0);
    EXPECT_EQ(r.startInstance, 8u);
    EXPECT_EQ(r.instanceCount, 16u);
    EXPECT_EQ(r.instanceGeometry, 300);
    EXPECT_EQ(r.shaderProgram, 1400);
    EXPECT_EQ(instances.GetRecord(1).shaderProgram, 1301);
    EXPECT_EQ(r.passMask, 1u);
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
}
