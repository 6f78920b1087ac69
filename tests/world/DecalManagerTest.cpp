// Skinned decals: the cap of 100, spawning while the oldest is still being
// built, the age fade, copies sharing vertex slots, a mesh deleted while
// its decal is built, commands, the vertex pool's guard words, and the
// decal state (animation, emissive fade, pause, texture fallbacks).
#include "app/IJob.h"
#include "world/DecalManager.h"
#include "world/DecalRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Textures by name: the names in `present` exist. Pointers are tokens only.
struct STextures : IDecalTextureSource
{
    std::set<std::string> present;
    // References taken minus references released, per texture.
    std::map<CTextureRes*, int> references;
    std::map<std::string, CTextureRes*> tokens;
    // Names in the order they were looked up, including those that were not found.
    std::vector<std::string> asked;
    // Null stands for a game without a default cube, which sends the decal state on to its named
    // fallback.
    CTextureRes* cube = nullptr;

    // Gives a name the same made-up address on each call. The map entry exists before its size is
    // read, so the first token is 0x1010 and the second 0x1020; neither may be dereferenced.
    CTextureRes* Token(const std::string& name)
    {
        auto& token = tokens[name];
        if (token == nullptr)
            token = reinterpret_cast<CTextureRes*>(uintptr_t(0x1000 + 16 * tokens.size()));
        return token;
    }
    std::string NameOf(CTextureRes* texture)
    {
        for (const auto& [name, token] : tokens)
            if (token == texture)
                return name;
        return texture == nullptr ? "none" : "?";
    }
    CTextureRes* Find(const String& name) override
    {
        asked.push_back(name.GetText());
        if (present.count(name.GetText()) == 0)
            return nullptr;
        // A successful lookup hands out a reference that the caller has to release; a failed one
        // counts nothing.
        CTextureRes* texture = Token(name.GetText());
        ++references[texture];
        return texture;
    }
    CTextureRes* GetDefaultCube() override
    {
        if (cube != nullptr)
            ++references[cube];
        return cube;
    }
    void AddReference(CTextureRes* texture) override
    {
        if (texture != nullptr)
            ++references[texture];
    }
    void Release(CTextureRes* texture) override
    {
        if (texture != nullptr)
            --references[texture];
    }
    // Zero once each reference taken has been given back, which is how the tests check for leaks.
    int Live() const
    {
        int live = 0;
        for (const auto& [texture, count] : references)
            live += count;
        return live;
    }
};

// A build job whose end the test decides.
struct SBuildJob : IJob
{
    bool Run() override { return true; }
    const char* GetName() const override { return "test"; }
    uint32_t GetColor() const override { return 0; }
};

struct SRenderer : IDecalRenderer
{
    // Ids in drawing order, so a test can check both which decals were drawn and their sequence.
    std::vector<uint32_t> drawn;
    void DrawSkinnedDecals(SFrameRenderData&, CEntity&, const SDecal& decal, uint32_t) override
    {
        drawn.push_back(decal.id);
    }
};

// A made-up address that serves only as a key for the manager and must not be dereferenced.
// Numbers start at 1, since 0 would give null.
CEntity* Mesh(int n) { return reinterpret_cast<CEntity*>(uintptr_t(0x100 * n)); }

class DecalManager : public testing::Test
{
protected:
    // A decal of the mesh: built (vertices in a slot) or with a pending job.
    SDecal* Spawn(CEntity* mesh, bool built = true)
    {
        // The record is filled first and handed over by AddDecal last. Tests keep the returned
        // pointer to look at the decal, but the manager owns it and may drop it in a later call.
        SDecal* record = decals.AllocRecord();
        EXPECT_NE(record, nullptr);
        CDecalInfo info;
        info.name = String("blood");
        record->state.Init(info, Vec3(0, 0, 1), textures);
        if (built)
        {
            CDecalVertexPool::SSlotHeader* header = nullptr;
            // Three vertices of 32 bytes each, matching the count set below.
            record->vertices = decals.GetVertexPool().Alloc(3 * 32, header);
            record->vertexCount = 3;
        }
        else
        {
            // A pending decal has no vertices, only a queued job that stays unfinished until a
            // test calls SetFinished.
            record->buildJob = new SBuildJob;
            record->buildJob->SetQueued(EJG_NONE);
        }
        decals.AddDecal(mesh, record);
        return record;
    }

    // Only the diffuse name resolves, so the decal's other lookups and their fallbacks come back
    // null.
    DecalManager() { textures.present = {"blood_d"}; }

    STextures textures;
    // Declared after the textures it refers to, so it is destroyed before them and can still
    // release its references.
    CDecalManager decals{textures};
    // The render data is only passed through to the renderer.
    int frameToken = 0;
    SFrameRenderData* frame = reinterpret_cast<SFrameRenderData*>(&frameToken);
};
} // namespace

TEST_F(DecalManager, The101stDropsTheOldestUnlessItIsStillBuilt)
{
    SDecal* first = Spawn(Mesh(1), false);
    for (int i = 1; i < 100; ++i)
        Spawn(Mesh(2));
    EXPECT_EQ(decals.GetDecalCount(), 100u);
    EXPECT_FALSE(decals.CanSpawn()) << "the oldest still holds its job";
    first->buildJob->SetFinished(true);
    // Marking the job finished is not enough: Update has to collect it before the oldest decal can
    // be dropped. A step of 0 does this without advancing time.
    decals.Update(0.0f);
    EXPECT_TRUE(decals.CanSpawn());
    EXPECT_EQ(decals.GetRecordsInUse(), 100u);
    const uint32_t id = Spawn(Mesh(3))->id;
    // Ids count up from 0 and are not reused here: the first hundred decals took 0 to 99.
    EXPECT_EQ(id, 100u);
    EXPECT_EQ(decals.GetDecalCount(), 100u);
    EXPECT_EQ(decals.GetDecals(Mesh(1)), nullptr) << "mesh 1's only decal was the oldest";
    // The dropped decal never had a slot, so the 99 built ones and the newcomer hold 100 of the
    // 101.
    EXPECT_EQ(decals.GetVertexPool().GetFreeSlotCount(), 1u);
    decals.Clear();
    EXPECT_EQ(decals.GetRecordsInUse(), 0u);
    EXPECT_EQ(decals.GetVertexPool().GetFreeSlotCount(), CDecalVertexPool::kSlotCount);
    EXPECT_EQ(textures.Live(), 0);
}

TEST_F(DecalManager, OldDecalsFadeByAge)
{
    std::vector<SDecal*> spawned;
    for (int i = 0; i < 95; ++i)
        spawned.push_back(Spawn(Mesh(i < 5 ? 1 : 2)));
    decals.Update(0.0f);
    // The newest 90 decals stay fully visible and each step beyond them costs a tenth. Of 95
    // decals the oldest is five steps beyond, 1 - 5 * 0.1 = 0.5, and the fifth is one step beyond,
    // 0.9.
    EXPECT_FLOAT_EQ(spawned[0]->state.visibility, 0.5f);
    EXPECT_FLOAT_EQ(spawned[4]->state.visibility, 0.9f);
    EXPECT_FLOAT_EQ(spawned[5]->state.visibility, 1.0f);
    // Once lowered, never raised, though the five are now the only ones.
    decals.OnMeshDeleted(Mesh(2));
    decals.Update(0.0f);
    EXPECT_EQ(decals.GetDecalCount(), 5u);
    EXPECT_FLOAT_EQ(spawned[0]->state.visibility, 0.5f);
}

TEST_F(DecalManager, CopiesShareTheirSlotsAndSkipPendingDecals)
{
    std::vector<SDecal*> source;
    for (int i = 0; i < 3; ++i)
        source.push_back(Spawn(Mesh(1)));
    Spawn(Mesh(1), false);
    const int referencesBefore = textures.Live();
    decals.CopyDecals(Mesh(1), Mesh(2));
    const CDecalManager::SDecals* copy = decals.GetDecals(Mesh(2));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 3);
    EXPECT_EQ(copy->first->vertices, source[0]->vertices);
    EXPECT_EQ(CDecalVertexPool::HeaderOf(source[0]->vertices).shareCount, 2u);
    // Four decals hold equal numbers of references and only the three built ones are copied, so
    // three quarters are added: 4 would become 4 + 4 / 4 * 3 = 7.
    EXPECT_EQ(textures.Live(), referencesBefore + referencesBefore / 4 * 3);
    // Deleting the source keeps the copy's geometry.
    decals.OnMeshDeleted(Mesh(1));
    EXPECT_EQ(CDecalVertexPool::HeaderOf(copy->first->vertices).shareCount, 1u);
    SRenderer renderer;
    decals.RenderDecals(*frame, Mesh(2), 0, renderer);
    // The copies keep the ids of their source decals, 0 to 2; the pending decal had id 3.
    EXPECT_EQ(renderer.drawn, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(DecalManager, AMeshDeletedWhileItsDecalIsBuilt)
{
    Spawn(Mesh(1));
    SDecal* pending = Spawn(Mesh(1), false);
    SDecal* failing = Spawn(Mesh(2), false);
    // Three decals hold equal shares, so a third is what the decal on mesh 2 holds, and only that
    // may remain once mesh 1 is gone.
    const int failingReferences = textures.Live() / 3;
    decals.OnMeshDeleted(Mesh(1));
    ASSERT_NE(decals.GetDecals(Mesh(1)), nullptr) << "kept until the job ends";
    EXPECT_EQ(decals.GetDecals(Mesh(1))->count, 1);
    // Its textures go with the mesh: the texture manager may be gone before
    // the job is collected (a level torn down at exit).
    EXPECT_EQ(textures.Live(), failingReferences);
    EXPECT_TRUE(decals.GetDecals(Mesh(1))->meshGone);
    decals.Update(0.0f);
    // Neither job has ended, so the update must leave both pending decals alone, even the one
    // whose mesh is gone.
    EXPECT_EQ(decals.GetDecalCount(), 2u);
    // Success does not save this decal, because its mesh no longer exists.
    pending->buildJob->SetFinished(true);
    failing->buildJob->SetFinished(false); // a live mesh's failed decal goes too
    decals.Update(0.0f);
    EXPECT_EQ(decals.GetDecals(Mesh(1)), nullptr);
    EXPECT_EQ(decals.GetDecalCount(), 0u);
    EXPECT_EQ(decals.GetMeshCount(), 0u);
    EXPECT_EQ(textures.Live(), 0);
}

TEST_F(DecalManager, RenderingSkipsDecalsBeingBuiltOrWritten)
{
    SDecal* a = Spawn(Mesh(1));
    Spawn(Mesh(1), false);
    SDecal* c = Spawn(Mesh(1));
    c->writing.store(1);
    SRenderer renderer;
    decals.RenderDecals(*frame, Mesh(1), 0, renderer);
    EXPECT_EQ(renderer.drawn, (std::vector<uint32_t>{a->id}));
    // The drawing count must be back at 0 after the pass, also for the decal that was drawn.
    EXPECT_EQ(a->drawing.load(), 0u);
}

TEST_F(DecalManager, CommandsReachTheDecalById)
{
    SDecal* decal = Spawn(Mesh(1));
    const String pause("PauseAnimation");
    EXPECT_EQ(decals.Command(Mesh(1), decal->id, pause, 1.0f), 1);
    EXPECT_EQ(decal->state.paused, 1);
    EXPECT_EQ(decals.Command(Mesh(1), decal->id, pause, 0.0f), 1);
    EXPECT_EQ(decal->state.paused, 0);
    // An unknown command, a negative id, an unused id and a mesh without decals all give the same
    // -1, while an accepted command gives 1.
    EXPECT_EQ(decals.Command(Mesh(1), decal->id, String("Spin"), 1.0f), -1);
    EXPECT_EQ(decals.Command(Mesh(1), -1, pause, 1.0f), -1);
    EXPECT_EQ(decals.Command(Mesh(1), 77, pause, 1.0f), -1);
    EXPECT_EQ(decals.Command(Mesh(9), decal->id, pause, 1.0f), -1);
}

TEST(DecalVertexPool, SlotsCarryGuardWordsAndComeBack)
{
    CDecalVertexPool pool;
    CDecalVertexPool::SSlotHeader* header = nullptr;
    uint8_t* data = pool.Alloc(96, header);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(&CDecalVertexPool::HeaderOf(data), header);
    EXPECT_TRUE(CDecalVertexPool::IsSound(*header));
    // The guard is the size mixed with a constant, so a change to either one alone breaks the
    // match.
    EXPECT_EQ(header->guard, 96u ^ 0xABCDABCDu);
    // Free bytes drop by the 96 requested, not by the whole slot.
    EXPECT_EQ(pool.GetFreeBytes(), uint64_t(CDecalVertexPool::kSlotDataBytes) * 101 - 96);
    header->size = 97; // a write past the header's record is caught
    EXPECT_FALSE(CDecalVertexPool::IsSound(*header));
    // Put back so that the final release returns 96 bytes and the total comes out full again.
    header->size = 96;
    // One byte more than a slot holds is refused, and no slot is spent on it: the count below is
    // still 100.
    EXPECT_EQ(pool.Alloc(CDecalVertexPool::kSlotDataBytes + 1, header), nullptr);
    // Alloc gives the first share and this adds a second, so the first release keeps the slot and
    // only the second frees it.
    pool.AddShare(data);
    pool.ReleaseShare(data);
    EXPECT_EQ(pool.GetFreeSlotCount(), 100u);
    pool.ReleaseShare(data);
    EXPECT_EQ(pool.GetFreeSlotCount(), 101u);
    EXPECT_EQ(pool.GetFreeBytes(), uint64_t(CDecalVertexPool::kSlotDataBytes) * 101);
}

TEST(DecalState, UpdatesAsATable)
{
    STextures textures;
    struct
    {
        const char* what;
        int32_t type;
        Vec3 normal;
        float exponent;
        // Seconds passed to three successive updates; a step of 0 leaves the time where it was.
        float steps[3];
        // Pausing stops the scroll but not the emissive fade. In the paused case the offset stays
        // at its value for time 1, while the emissive goes on to 1 - 2 / 2.5 = 0.2.
        bool pauseAfterFirst;
        // Falls from 0.96 to 0.04 as progress^exponent goes from 0 to 1. At time 1 of 2 progress
        // is 0.5: exponent 1 gives 0.96 - 0.92 * 0.5 = 0.5, exponent 2 gives 0.96 - 0.92 * 0.25 =
        // 0.73.
        float alphaTest;
        // Halfway through a wall scroll, 0.25 - 0.5 * 0.5 = 0. Past the end it is held at -0.25,
        // and on a floor it does not leave 0.25.
        Vec2 uvOffset;
        // Follows 1 - time / 2.5 and stops at 0: time 1 gives 0.6, time 3 or 7 gives 0.
        float emissive;
    } cases[] = {
        // Time 2, exponent 1: a wall scroll moves linearly and then stays.
        {"scroll on a wall", EDT_UVScroll, {1, 0, 0}, 1.0f, {1.0f, 0.0f, 0.0f}, false, 0.04f, {0.0f, 0.0f}, 0.6f},
        {"scroll ends", EDT_UVScroll, {1, 0, 0}, 1.0f, {1.0f, 1.0f, 5.0f}, false, 0.04f, {-0.25f, -0.25f}, 0.0f},
        {"scroll on a floor", EDT_UVScroll, {0, 0, 1}, 1.0f, {1.0f, 1.0f, 1.0f}, false, 0.04f, {0.25f, 0.25f}, 0.0f},
        {"alpha test", EDT_AnimatedAlphaTest, {0, 0, 1}, 1.0f, {1.0f, 0.0f, 0.0f}, false, 0.5f, {0.25f, 0.25f}, 0.6f},
        {"alpha test squared", EDT_AnimatedAlphaTest, {0, 0, 1}, 2.0f, {1.0f, 0.0f, 0.0f}, false, 0.73f,
         {0.25f, 0.25f}, 0.6f},
        {"paused", EDT_UVScroll, {1, 0, 0}, 1.0f, {1.0f, 1.0f, 0.0f}, true, 0.04f, {0.0f, 0.0f}, 0.2f},
    };
    for (const auto& c : cases)
    {
        CDecalInfo info;
        info.m_type = c.type;
        info.m_animationTime = 2.0f;
        info.m_animationExponent = c.exponent;
        info.m_sizeX = info.m_sizeY = 0.2f;
        info.m_imageSizeX = info.m_imageSizeY = 0.2f;
        info.m_centerX = info.m_centerY = 0.25f; // scroll from (0.25, 0.25) to (-0.25, -0.25)
        info.m_emissiveBlendOutTime = 2.5f;
        info.m_emissiveBlendOutDelay = 0.5f;
        SDecalState state;
        state.Init(info, c.normal, textures);
        EXPECT_EQ(state.uvOffset, Vec2(0.25f, 0.25f)) << c.what;
        for (int i = 0; i < 3; ++i)
        {
            state.Update(c.steps[i]);
            if (i == 0 && c.pauseAfterFirst)
            {
                EXPECT_EQ(state.Command(String("PauseAnimation"), 1.0f), 1);
            }
        }
        EXPECT_NEAR(state.alphaTestRef, c.alphaTest, 1e-5f) << c.what;
        EXPECT_NEAR(state.uvOffset.x, c.uvOffset.x, 1e-5f) << c.what;
        EXPECT_NEAR(state.uvOffset.y, c.uvOffset.y, 1e-5f) << c.what;
        EXPECT_NEAR(state.emissive, c.emissive, 1e-5f) << c.what;
        state.ReleaseTextures(textures);
    }
}

TEST(DecalState, TexturesFallBackInOrder)
{
    STextures textures;
    // There is no mud_s or mud_e, so those two kinds have to fall back to the blank textures.
    textures.present = {"mud_d", "blank_s", "blank_e", "mud_n", "blank_n", "black_cube", "shiny_cube"};
    CDecalInfo info;
    info.name = String("mud");
    SDecalState state;
    state.Init(info, Vec3(0, 0, 1), textures);
    EXPECT_EQ(textures.NameOf(state.textures[DT_DIFFUSE]), "mud_d");
    EXPECT_EQ(textures.NameOf(state.textures[DT_SPECULAR]), "blank_s");
    EXPECT_EQ(textures.NameOf(state.textures[DT_EMISSIVE]), "blank_e");
    EXPECT_EQ(textures.NameOf(state.textures[DT_NORMAL]), "mud_n");
    // Tells which kind of map the normal slot holds: 0 for the plain mud_n, 1 once mud_x is found.
    EXPECT_EQ(state.displacement, 0);
    EXPECT_EQ(textures.NameOf(state.textures[DT_ENVIRONMENT]), "black_cube") << "no default cube here";
    EXPECT_EQ(state.envMultiplier, 0.0f) << "no map named and source 0";
    // The references must go back before the state is overwritten below, since its pointers are
    // the only record of them.
    state.ReleaseTextures(textures);

    // Now mud_x and mud_n both exist, and mud_x has to win.
    textures.present.insert("mud_x");
    info.envMapName = String("shiny_cube");
    info.m_ignoreEmissive = true;
    state = SDecalState();
    state.Init(info, Vec3(0, 0, 1), textures);
    EXPECT_EQ(textures.NameOf(state.textures[DT_NORMAL]), "mud_x");
    EXPECT_EQ(state.displacement, 1);
    EXPECT_EQ(textures.NameOf(state.textures[DT_ENVIRONMENT]), "shiny_cube");
    EXPECT_EQ(state.envMultiplier, 1.0f);
    // The list covers both Init calls, so a count of 1 shows that the second one, with emissive
    // ignored, did not look for it.
    EXPECT_EQ(std::count(textures.asked.begin(), textures.asked.end(), "mud_e"), 1) << "only the first time";
    state.ReleaseTextures(textures);

    info.m_useNormal = false;
    state = SDecalState();
    state.Init(info, Vec3(0, 0, 1), textures);
    // Switching the normal map off leaves the slot null; it does not fall back to blank_n,
    // although that exists.
    EXPECT_EQ(state.textures[DT_NORMAL], nullptr);
    state.ReleaseTextures(textures);
    EXPECT_EQ(textures.Live(), 0);
}
