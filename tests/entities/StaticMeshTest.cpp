// The static mesh on the fixture geometry: binding and deferred loading,
// mesh visibility and parts, bounds and scale, parameters, material sets,
// outlines and save data.
#include "EntityRig.h"
#include "resources/MaterialRes.h"

#include "entities/SceneEntityKinds.h"
#include "script/ScriptSystem.h"

#include <gtest/gtest.h>

namespace
{
// Lists the chunk number of each drawn part in part order, so a single vector comparison checks
// count, order and duplicates together.
std::vector<uint16_t> PartChunks(const CEntityStaticMesh& mesh)
{
    std::vector<uint16_t> chunks;
    for (uint32_t i = 0; i < mesh.GetPartTotal(); ++i)
        chunks.push_back(mesh.GetPart(i).chunk);
    return chunks;
}

// Counts the scene's objects that name this owner. Each comparison adds 0 or 1, and the owner is
// only compared, never followed, so it can be asked about a mesh that has already been removed.
size_t Registered(CRecordingScene& scene, const CEntity* owner)
{
    size_t n = 0;
    for (const auto& [handle, object] : scene.objects)
        n += object.owner == owner;
    return n;
}

} // namespace

// The fixture has two meshes: "a" draws chunks 0 and 1, "b" draws chunk 2. The part list and the
// scene's registrations are checked side by side because both must change with every visibility
// call.
TEST(StaticMesh, BindingShowsMeshesByNameAndRegistersTheirChunksOnce)
{
    CEntityRig rig;
    CEntityStaticMesh* all = rig.Mesh("*");
    EXPECT_EQ(PartChunks(*all), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(Registered(*rig.scene, all), 3u);
    EXPECT_EQ(all->GetTypeFlags(), 12u);

    CEntityStaticMesh* one = rig.Mesh("b");
    EXPECT_EQ(PartChunks(*one), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(one->IsMeshNameVisible(String("b")));
    EXPECT_FALSE(one->IsMeshNameVisible(String("a")));
    EXPECT_FALSE(one->IsMeshNameVisible(String("none")));

    // The "*" pattern works for hiding as well as for binding: every part goes, and its scene
    // object with it.
    all->SetMeshVisibleByName(false, String("*"));
    EXPECT_TRUE(PartChunks(*all).empty());
    EXPECT_EQ(Registered(*rig.scene, all), 0u);
    EXPECT_EQ(all->GetBoundingBox(), AABB::Empty()) << "every mesh hidden";
    all->SetMeshVisibleByName(true, String("a"));
    all->SetMeshVisibleByName(true, String("a"));
    EXPECT_EQ(PartChunks(*all), (std::vector<uint16_t>{0, 1})) << "showing twice draws once";
    EXPECT_EQ(Registered(*rig.scene, all), 2u);
    // Mesh indices are not chunk indices: "b" is mesh 1 although its only chunk is number 2. It is
    // found by name while hidden, and an index past the meshes counts as not visible.
    EXPECT_EQ(all->FindMeshIndex(String("b")), 1);
    EXPECT_FALSE(all->IsMeshIndexVisible(1));
    EXPECT_FALSE(all->IsMeshIndexVisible(7));

    // Hidden: no parts counted, none registered; shown again: the same.
    all->SetVisible(false);
    // Hiding the whole entity is separate from hiding meshes by name: the choice of "a" survives
    // it, so showing again brings back two parts, not three.
    EXPECT_EQ(all->GetRenderItemCount(), 0u);
    EXPECT_EQ(Registered(*rig.scene, all), 0u);
    all->SetVisible(true);
    EXPECT_EQ(all->GetRenderItemCount(), 2u);
    EXPECT_EQ(Registered(*rig.scene, all), 2u);
    Remove(rig, all);
    EXPECT_EQ(Registered(*rig.scene, all), 0u);
    Remove(rig, one);
}

// The last argument chooses between loading now and later. Later succeeds at once but leaves the
// mesh without geometry and not enabled. Now fails here, as does LoadNow after attaching, because
// the rig has no geometry manager. A failed load leaves nothing to draw or unload.
TEST(StaticMesh, LoadsNowOrLaterThroughTheGeometryManager)
{
    CEntityRig rig;
    auto* mesh = new CEntityStaticMesh(*rig.world, rig.context);
    EXPECT_TRUE(mesh->LoadStaticMesh(String("levels/x"), String("*"), String(), false));
    EXPECT_EQ(mesh->GetGeometry(), nullptr);
    EXPECT_EQ(mesh->GetFlags() & CEntity::FLAG_ENABLED, 0u);
    EXPECT_FALSE(mesh->LoadStaticMesh(String("levels/x"), String("*"), String(), true)) << "no geometry manager";
    mesh->AttachToWorld(*rig.world);
    EXPECT_FALSE(mesh->LoadNow());
    EXPECT_EQ(mesh->GetRenderItemCount(), 0u);
    EXPECT_FALSE(mesh->UnloadStaticMesh()) << "nothing loaded";
    Remove(rig, mesh);
}

// The fixture is 3 units long in x. Scaled by 2 and moved by 10 it spans 10 + 0 * 2 = 10 to 10 + 3
// * 2 = 16, while y keeps its extent of 1.
TEST(StaticMesh, BoundsFollowTheNodeAndTheScale)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    mesh->SetLocalPosition(Vec3(10, 0, 0));
    mesh->SetScale(Vec3(2, 1, 1));
    rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    const AABB box = mesh->GetBoundingBox();
    EXPECT_FLOAT_EQ(box.min.x, 10.0f);
    EXPECT_FLOAT_EQ(box.max.x, 16.0f);
    EXPECT_FLOAT_EQ(box.max.y, 1.0f);
    // The tick comes before the scene's boxes are read. Chunk 2 spans 2 to 3 in its own space, so
    // its world box starts at 10 + 2 * 2 = 14 and ends at 16, which gives the extent of 2.
    mesh->TransformTick(0, mesh->GetTransformNode());
    for (const auto& [handle, object] : rig.scene->objects)
        if (object.owner == mesh && object.user == 2)
        {
            EXPECT_FLOAT_EQ(object.box.min.x, 14.0f) << "chunk 2 under the scaled matrix";
            EXPECT_FLOAT_EQ(object.distance, 2.0f) << "its largest extent";
        }
    // The local bounds take neither position nor scale.
    EXPECT_EQ(mesh->GetLocalMeshBounds(), AABB(Vec3(0, 0, 0), Vec3(3, 1, 1)));
    Remove(rig, mesh);
}

// A static mesh's surface velocity is what the material of its first drawn
// part gives in the current set (a conveyor's body moves with it); a mesh
// that draws nothing, or a chunk without a material, gives none.
TEST(StaticMesh, TheFirstDrawnPartsMaterialGivesTheSurfaceVelocity)
{
    // Makes a material by writing settings to a record and reading that back, so the velocity
    // passes through the stored form. The first three values of ExtraVector carry it.
    const auto material = [](const Vec3& velocity) {
        SMaterialSettings settings;
        settings.ExtraVector[0] = velocity.x;
        settings.ExtraVector[1] = velocity.y;
        settings.ExtraVector[2] = velocity.z;
        auto made = std::make_unique<CMaterialRes>(CPath(String("belt")));
        const std::vector<uint8_t> record = CMaterialRes::Serialize(settings, {}, {});
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a lambda that
        // returns the material can't do.
        EXPECT_TRUE(made->Deserialize(record.data(), uint32_t(record.size()), 1));
        return made;
    };
    // Both materials are declared before the rig, so they are destroyed after it. The geometry is
    // given plain pointers to them and does not own them.
    const std::unique_ptr<CMaterialRes> day = material(Vec3(1.5f, 0, 0));
    const std::unique_ptr<CMaterialRes> night = material(Vec3(0, -2, 0));
    CEntityRig rig;
    // The materials are read as the geometry loads (its first reference).
    rig.geometries.push_back(std::make_unique<CFixtureGeometry>());
    CFixtureGeometry* geometry = rig.geometries.back().get();
    // The index is the material set: 0 is the one in use after binding, 1 is "night".
    geometry->setMaterials[0] = day.get();
    geometry->setMaterials[1] = night.get();
    geometry->AddRef(false);
    auto* mesh = new CEntityStaticMesh(*rig.world, rig.context);
    mesh->SetEnabled(true);
    // Binding "b" makes chunk 2 the first and only drawn part, so its material decides the
    // velocity.
    mesh->BindGeometry(geometry, String("b"));
    EXPECT_EQ(mesh->GetMaterialSurfaceVelocity(), Vec3(1.5f, 0, 0));
    mesh->SetMaterialSetByName(String("night"));
    EXPECT_EQ(mesh->GetMaterialSurfaceVelocity(), Vec3(0, -2, 0));
    mesh->SetMeshVisible(false, String("b"));
    EXPECT_EQ(mesh->GetMaterialSurfaceVelocity(), Vec3(0, 0, 0)) << "nothing drawn";
    EXPECT_EQ(rig.Mesh("a")->GetMaterialSurfaceVelocity(), Vec3(0, 0, 0)) << "no material resource";
    Remove(rig, mesh);
}

// There is a parameter block for every chunk of the geometry, but binding "a" fills just those of
// chunks 0 and 1. A write to an unfilled block, an unknown chunk name or an index past the blocks
// is dropped without effect.
TEST(StaticMesh, ParameterSettersOnlyReachFilledBlocksThatHaveTheParameter)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("a");
    ASSERT_EQ(mesh->GetChunkParamCount(), 3u);
    EXPECT_TRUE(mesh->GetChunkParams(2).params.Empty()) << "chunk 2 not drawn: not filled";
    mesh->SetMaterialParamChunk(20, Vec4(7, 7, 7, 7), 2, false);
    EXPECT_TRUE(mesh->GetChunkParams(2).params.Empty());
    // Parameter 22 lies in slot 1 of chunk 0's block; in chunk 1 the write is seen by its override
    // mark.
    mesh->SetMaterialParamAll(22, Vec4(3, 3, 3, 3), false);
    EXPECT_EQ(mesh->GetChunkParams(0).params[1].value.x, 3.0f);
    EXPECT_EQ(mesh->GetChunkParams(1).overridden[5], 1);
    mesh->SetMaterialParamChunk(22, Vec4(9, 9, 9, 9), 5, false);   // past the blocks: nothing
    // Multiply without a material: the table default (alpha test 0).
    mesh->SetMaterialParamChunkByName(20, Vec4(2, 2, 2, 2), String("a1"), true);
    // With the last argument true the value is a factor: 2 times the default 0 stays 0, where a
    // plain write would have given 2.
    EXPECT_EQ(mesh->GetChunkParams(1).params[0].value.x, 0.0f);
    mesh->SetMaterialParamChunkByName(20, Vec4(2, 2, 2, 2), String("zz"), false);

    // Sets: an unknown name keeps everything, a known one refills every block.
    mesh->SetMaterialSetByName(String("dusk"));
    EXPECT_EQ(mesh->GetMaterialSet(), 0u);
    EXPECT_EQ(mesh->GetChunkParams(0).params[1].value.x, 3.0f);
    mesh->SetMaterialSetByName(String("night"));
    EXPECT_EQ(mesh->GetMaterialSet(), 1u);
    // The refill discards the 3 written earlier and takes the value of the new set. It also fills
    // chunk 2, which is not drawn, unlike the first fill at binding.
    EXPECT_EQ(mesh->GetChunkParams(0).params[1].value.x, 0.25f);
    EXPECT_EQ(mesh->GetChunkParams(2).params.Count(), 1u) << "every block filled";
    mesh->SetMaterialSetByName(String());
    EXPECT_EQ(mesh->GetMaterialSet(), 0u);

    // The diffuse name starts with old text to show that the call clears it when the chunk has
    // none.
    String material, diffuse("old");
    EXPECT_TRUE(mesh->GetChunkSurfaceNames(1, material, diffuse));
    EXPECT_EQ(material, String("stone"));
    EXPECT_EQ(diffuse, String());
    // Chunk names are looked up in the whole geometry, so "b0" is found although its mesh is not
    // drawn.
    EXPECT_EQ(mesh->FindChunkByName(String("b0")), 2);
    EXPECT_EQ(mesh->GetChunkBoundingBox(String("zz")), AABB::Empty());

    // The updaters reach meshes by world index; a deleted one is gone.
    CSceneEntityKinds kinds;
    // The callback holds the rig by reference, so the rig must outlive the kinds object. Declaring
    // the rig first ensures that.
    kinds.SetWorldSource([&rig] { return rig.world.get(); });
    // The id is taken while the mesh exists; after the removal it is all that is left to ask with,
    // and both calls answer false.
    const uint32_t id = mesh->GetId();
    EXPECT_TRUE(kinds.SetMaterialParamAll(id, 22, Vec4(4, 4, 4, 4), false));
    EXPECT_EQ(mesh->GetChunkParams(0).params[1].value.x, 4.0f);
    Remove(rig, mesh);
    EXPECT_FALSE(kinds.MeshExists(id));
    EXPECT_FALSE(kinds.SetMaterialParamChunk(id, 22, Vec4(), 0, false));
}

// The second argument of SetOutlineGroup is the fade time in seconds. Group numbers start at 1 and
// intensities are indexed from 0, so group 2 is read at index 1.
TEST(StaticMesh, OutlinesFadeInAndOutOverTheUpdates)
{
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    COutlineSet& outlines = rig.context.GetOutlines();
    mesh->SetOutlineGroup(0, 1.0f);
    EXPECT_EQ(outlines.Count(), 0u) << "group 0 on a mesh without outline";
    // Chunk marks are ignored until the mesh has an outline.
    mesh->SetChunkOutlined(1, true);
    EXPECT_FALSE(mesh->IsChunkOutlined(1));

    mesh->SetOutlineGroup(2, 0.0f);
    EXPECT_EQ(mesh->GetOutlineBlendState(), 12);
    EXPECT_TRUE(mesh->IsChunkOutlined(2));
    // A single chunk can be taken out of the outline; indices past the chunks or below zero change
    // nothing.
    mesh->SetChunkOutlined(1, false);
    mesh->SetChunkOutlined(99, true);
    mesh->SetChunkOutlined(-1, true);
    EXPECT_FALSE(mesh->IsChunkOutlined(1));
    EXPECT_FALSE(mesh->IsChunkOutlined(99));
    outlines.UpdateOutlines(0.001f);
    EXPECT_EQ(outlines.GetGroupIntensity(1), 1.0f) << "time 0: a rate of 1000 per second";

    // Going to group 0 over 2 seconds lowers the intensity by 0.5 per second, so each half-second
    // update takes off 0.25. The mesh keeps group 2 while it fades, since the fading intensity
    // still belongs to that group.
    mesh->SetOutlineGroup(0, 2.0f);
    const float steps[] = {0.5f, 0.5f, 0.5f};
    const float values[] = {0.75f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        outlines.UpdateOutlines(steps[i]);
        EXPECT_FLOAT_EQ(outlines.GetGroupIntensity(1), values[i]) << i;
        EXPECT_EQ(mesh->GetOutlineGroup(), 2u);
    }
    // This step would take off 0.3 from the remaining 0.25. The intensity stops at 0, and only
    // then does the mesh leave the set and drop its group.
    outlines.UpdateOutlines(0.6f);
    EXPECT_EQ(outlines.Count(), 0u);
    EXPECT_EQ(mesh->GetOutlineGroup(), 0u);
    EXPECT_EQ(mesh->GetOutlineBlendState(), 2);
    EXPECT_EQ(outlines.GetGroupIntensity(1), 0.0f);

    mesh->SetOutlineGroup(1, 1.0f);
    Remove(rig, mesh);
    EXPECT_EQ(outlines.Count(), 0u) << "detaching leaves the set";
}

// The script system is declared first so that it is destroyed last, after every table that lives
// in it.
TEST(StaticMesh, SaveDataThroughAScriptTable)
{
    CScriptSystem scripts;
    ASSERT_TRUE(scripts.Start());
    CEntityRig rig;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    CScriptObject table = CScriptObject::CreateTable();
    mesh->SerializeParams(table);
    // The alpha test is written even when unchanged; the multiplier and the scale are left out
    // while they are 1.
    EXPECT_TRUE(table.Exists("EntityMesh_AlphaTest"));
    EXPECT_FALSE(table.Exists("EntityMesh_AlphaMultiplier")) << "still 1";
    EXPECT_FALSE(table.Exists("EntityMesh_ScaleX"));

    // The multiplier is set on chunk 0 alone, and that value is the one saved for the mesh.
    mesh->SetMaterialParamChunk(22, Vec4(0.3f, 0.3f, 0.3f, 0.3f), 0, false);
    mesh->SetScale(Vec3(2, 3, 4));
    CScriptObject saved = CScriptObject::CreateTable();
    mesh->SerializeParams(saved);
    EXPECT_FLOAT_EQ(saved.GetFloat("EntityMesh_AlphaMultiplier"), 0.3f);
    EXPECT_FLOAT_EQ(saved.GetFloat("EntityMesh_ScaleZ"), 4.0f);

    CEntityStaticMesh* other = rig.Mesh("*");
    // Replaces a saved number with text. Reading skips that key and keeps the 0.5 the mesh already
    // had, while the other keys still apply.
    saved.SetValue("EntityMesh_AlphaTest", "not a number");
    other->DeserializeParams(saved);
    EXPECT_FLOAT_EQ(other->GetChunkParams(0).params[1].value.y, 0.3f);
    EXPECT_FLOAT_EQ(other->GetChunkParams(0).params[0].value.x, 0.5f) << "a non-number is absent";
    EXPECT_EQ(other->GetScale(), Vec3(2, 3, 4));
    // Without the key a changed multiplier goes back to 1.
    other->DeserializeParams(CScriptObject::CreateTable());
    // This matches the saving side, which leaves the multiplier out when it is 1: a missing key
    // therefore has to mean 1, not "keep what is there".
    EXPECT_FLOAT_EQ(other->GetChunkParams(0).params[1].value.x, 1.0f);
    Remove(rig, mesh);
    Remove(rig, other);
}
