// The skinned mesh's chunk submission as one table: merging, its
// refusals, fading, outlines, lights and the records' fields.
#include "SkinnedMeshRig.h"

#include "console/definitions/RendererVars.h"
#include "render/RenderList.h"
#include "RenderListConstants.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The merge switch for one scope.
struct SMergeDips
{
    // The old value is saved before the new one is set. The destructor restores it even when a
    // failed ASSERT leaves the test early.
    explicit SMergeDips(int on) : previous(r_merge_dips.GetInt()) { r_merge_dips.SetInt(on); }
    ~SMergeDips() { r_merge_dips.SetInt(previous); }
    int previous;
};
} // namespace

TEST(SkinnedMeshRender, SubmitChunksCases)
{
    // A chunk field of -1 means that no chunk gets that treatment. Each chunk has 12 indices, so a
    // record of 48 covers all four.
    struct SCase
    {
        const char* name;
        uint32_t pass;
        std::vector<int32_t> visible;
        int merge;
        int32_t noMergeChunk;
        int32_t otherKeyChunk;
        int32_t unoutlinedChunk;
        bool lit;
        float fade;
        // Per record: first chunk and index count.
        std::vector<std::pair<uint32_t, uint32_t>> records;
        uint32_t bucket;
        uint16_t shader;
    };
    // A no-merge byte on chunk 2 parts it from chunk 1, yet chunk 3 still joins it: 24 and 24. A
    // different key on chunk 1 cuts on both sides: 12, 12 and 24. The shader is 1000 plus the
    // pass, plus 100 when lit or 200 when fading, so fading in pass 1 gives 1201.
    const SCase cases[] = {
        {"all merged", 0, {0, 1, 2, 3}, 1, -1, -1, -1, false, 1.0f, {{0, 48}}, 9, 1000},
        {"merging off", 0, {0, 1, 2, 3}, 0, -1, -1, -1, false, 1.0f, {{0, 12}, {1, 12}, {2, 12}, {3, 12}}, 9, 1000},
        {"no-merge byte", 1, {0, 1, 2, 3}, 1, 2, -1, -1, false, 1.0f, {{0, 24}, {2, 24}}, 9, 1001},
        {"ranges apart", 0, {0, 2, 3}, 1, -1, -1, -1, false, 1.0f, {{0, 12}, {2, 24}}, 9, 1000},
        {"key mismatch", 0, {0, 1, 2, 3}, 1, -1, 1, -1, false, 1.0f, {{0, 12}, {1, 12}, {2, 24}}, 9, 1000},
        {"fading", 0, {0, 1}, 1, -1, -1, -1, false, 0.75f, {{0, 24}}, 10, 1200},
        {"fading, second pass", 1, {0, 1}, 1, -1, -1, -1, false, 0.75f, {{0, 24}}, 9, 1201},
        {"outline set only", 4, {0, 1, 2, 3}, 1, -1, -1, 1, false, 1.0f, {{0, 12}, {2, 24}}, 9, 1004},
        {"lit", 0, {0, 1, 2, 3}, 1, -1, -1, -1, true, 1.0f, {{0, 48}}, 9, 1100},
    };
    for (const SCase& c : cases)
    {
        SMergeDips merge(c.merge);
        SSkinnedRig rig;
        rig.queries.lightMode = 2;
        CFixtureSkinnedMesh& res = rig.MeshResource(4, 3);
        // The key changes for the tested pass only, which is enough to keep the chunk from merging
        // with its neighbours.
        if (c.otherKeyChunk >= 0)
            res.Records()[size_t(c.otherKeyChunk)].groupIds[c.pass] = 8;
        if (c.lit)
            for (SChunkDrawRecord& r : res.Records())
                r.passes[c.pass].drawFlags = 0x400 | 0x200;
        CEntitySkinnedMesh* mesh = rig.Make("bones:3");
        for (int32_t chunk : c.visible)
            mesh->SetChunkVisibleByIndex(true, chunk);
        if (c.noMergeChunk >= 0)
            mesh->SetMaterialParamChunk(22, Vec4(0.5f, 0, 0, 0), uint32_t(c.noMergeChunk), false);
        // Only the outline case runs pass 4. Taking chunk 1 out of the outline leaves a gap, so
        // chunk 0 stands alone and 2 and 3 merge.
        if (c.pass == 4)
        {
            mesh->SetOutlineGroup(1, 1.0f);
            mesh->SetChunkOutlined(c.unoutlinedChunk, false);
        }
        CRenderList list(2);
        const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
        EXPECT_EQ(mesh->SubmitChunks(list, c.pass, box, c.fade, 1), uint32_t(c.records.size())) << c.name;
        ASSERT_EQ(list.GetCount(), uint32_t(c.records.size())) << c.name;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const SDrawRecord& r = list.GetRecord(i);
            // A record starts at its first chunk: chunk 2 begins at index 24.
            EXPECT_EQ(r.startIndex, 12 * c.records[i].first) << c.name << " record " << i;
            EXPECT_EQ(r.count, c.records[i].second) << c.name << " record " << i;
            // Only the low 32 bits are compared. They hold the entity id above the chunk index, so
            // id 3 with chunk 2 gives 0x30002.
            EXPECT_EQ(r.sortKey & 0xFFFFFFFFu, (uint64_t(mesh->GetId()) << 16 | c.records[i].first) & 0xFFFFFFFFu);
            EXPECT_EQ(r.bucket, c.bucket) << c.name;
            EXPECT_EQ(r.shaderProgram, c.shader) << c.name;
            EXPECT_EQ(r.flags, (c.lit ? 0x600u : 0u) | 0x40u) << c.name;
            EXPECT_EQ(r.constantBuffer, mesh->GetConstantBuffer()) << c.name;
            EXPECT_EQ(r.geometry, 42) << c.name;
            EXPECT_EQ(r.blendState, c.pass == 4 ? mesh->GetOutlineBlendState() : 3) << c.name;
            // The third float of the constant holds the faded share: a fade of 0.75 stores 0.25,
            // and an opaque mesh stores 0.
            EXPECT_FLOAT_EQ(ConstantAt(list, r, 48 + 8), 1.0f - c.fade) << c.name << ": constant 14";
            if (c.lit)
            {
                EXPECT_EQ(ConstantAt(list, r, 80), 0.5f) << c.name << ": constant 62";
                uint8_t lights[4];
                std::memcpy(lights, list.GetConstants() + r.constantBlock + 96 + 4, 4);
                EXPECT_EQ(lights[0], 4) << c.name << ": constant 63";
                EXPECT_EQ(r.pixelTextures[9], 77) << c.name << ": the box's environment map";
            }
        }
        // One light query serves all records of a submission, and an unlit mesh asks for none.
        EXPECT_EQ(rig.queries.lightQueries, c.lit ? 1 : 0) << c.name << ": lights asked once per call";
    }
}

TEST(SkinnedMeshRender, ViewFlagsAndShadowCasters)
{
    SSkinnedRig rig;
    rig.MeshResource(2, 2);
    CEntitySkinnedMesh* mesh = rig.Make("bones:2");
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    CRenderList none;
    mesh->AddToRenderList(none, 0, 7, box);
    EXPECT_EQ(none.GetCount(), 0u) << "no chunk shown yet";
    mesh->ShowAllChunks();
    struct SFlags
    {
        uint32_t flags;
        uint32_t records;
    };
    // Each flag bit adds its own records: 2 for bit 1 and one each for bits 2 and 4, so all three
    // together give 2 + 1 + 1 = 4.
    for (const SFlags& f : {SFlags{1, 2}, SFlags{2, 1}, SFlags{4, 1}, SFlags{7, 4}})
    {
        CRenderList list;
        mesh->AddToRenderList(list, 0, f.flags, box);
        EXPECT_EQ(list.GetCount(), f.records) << f.flags;
    }
    CRenderList casters;
    // Both chunks go into one caster record, which carries the given mask on unchanged.
    EXPECT_EQ(mesh->AddShadowRenderItem(casters, 0, 3, 1.0f), 1u);
    EXPECT_EQ(casters.GetRecord(0).passMask, 3u);
    // The chunks are still shown, so the empty list comes from the entity's own visibility.
    mesh->SetVisible(false);
    CRenderList hidden;
    mesh->AddToRenderList(hidden, 0, 7, box);
    EXPECT_EQ(hidden.GetCount(), 0u);
}
