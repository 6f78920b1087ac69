// The entity base: defaults, detaching, parenting, bounds and clocks.
#include "WorldTestFixture.h"
#include "support/ScriptRecorder.h"

namespace
{
// A parent kind with one named attachment node and one bone node.
class CJointedEntity : public CTestEntity
{
public:
    using CTestEntity::CTestEntity;
    // Both lookups below answer with this one node. Until a test creates a node and stores it
    // here, even "hand" and bone 3 count as missing.
    uint32_t attachment = CEntity::NO_NODE;
    uint32_t GetAttachmentNode(const String& name) override
    {
        return name == String("hand") ? attachment : CEntity::NO_NODE;
    }
    // Bone 3 leads to the same node as "hand", so parenting by bone and by name can be checked
    // against one expected parent.
    uint32_t GetBoneTransformNode(uint32_t bone) override { return bone == 3 ? attachment : CEntity::NO_NODE; }
};
} // namespace

TEST_F(WorldTest, ANewEntityHasTheBaseAnswers)
{
    // The dummy is registered but not attached, which is why it has an id while its list
    // positions, transform node and scene handle below all hold their "none" values.
    CEntity* entity = CEntity::NewDummy(*world);
    EXPECT_EQ(entity->GetId(), 1u);
    EXPECT_FALSE(entity->IsAttached());
    for (uint32_t l = 0; l < WL_COUNT; ++l)
        EXPECT_EQ(entity->GetListPosition(EWorldList(l)), -1);
    EXPECT_EQ(entity->GetTransformNode(), CEntity::NO_NODE);
    EXPECT_EQ(entity->GetSceneHandle(), CEntity::NO_SCENE_HANDLE);
    EXPECT_EQ(entity->GetTypeFlags(), uint32_t(TYPE_DUMMY));
    EXPECT_EQ(entity->GetFlags(), 0u);
    EXPECT_EQ(entity->GetRenderLayer(), 0u);
    EXPECT_EQ(entity->GetAgent(), -1);
    EXPECT_FALSE(entity->IsRenderable());
    EXPECT_EQ(entity->GetPreTickFlags(), 0u);
    EXPECT_FALSE(entity->WantsPostPhysicsTick());
    EXPECT_EQ(entity->GetPostTickFlags(), 0u);
    EXPECT_EQ(entity->GetBoneTransformNode(0), CEntity::NO_NODE);
    EXPECT_EQ(entity->GetAttachmentNode(String("hand")), CEntity::NO_NODE);
    // A count of one does not mean there is something to draw: item 0 exists, but its scene handle
    // is 0xFFFF and its chunk is null.
    EXPECT_EQ(entity->GetRenderItemCount(), 1u);
    EXPECT_EQ(entity->GetRenderItem(0), 0);
    EXPECT_EQ(entity->GetRenderItemSceneHandle(0), 0xFFFF);
    EXPECT_EQ(entity->GetRenderItemChunk(0), nullptr);
    EXPECT_FLOAT_EQ(entity->GetDistanceFade(nullptr, AABB(), 0), 1.0f);
    CEntity* shadowOwner = nullptr;
    uint32_t item = 0;
    EXPECT_FALSE(entity->CastsShadows(0, shadowOwner, item));
    EXPECT_FLOAT_EQ(entity->GetMass(), 0.0f);
    EXPECT_EQ(entity->GetLocalCenterOfMass(), Vec3());
    entity->SetAgent(17);
    EXPECT_EQ(entity->GetAgent(), 17);
    // The flags were 0 before this call, so comparing the whole word shows that enabling sets one
    // bit and touches no other.
    entity->SetEnabled(true);
    EXPECT_EQ(entity->GetFlags(), CEntity::FLAG_ENABLED);
    entity->SetEnabled(false);
    EXPECT_EQ(entity->GetFlags(), 0u);
    // Detaching an entity that is not attached changes nothing.
    entity->DetachFromWorld(*world);
    EXPECT_FALSE(entity->IsAttached());
}

TEST_F(WorldTest, DetachRecursesIntoOwnedChildrenOnly)
{
    CTestEntity* parent = NewEntity();
    CTestEntity* first = NewEntity();
    CTestEntity* second = NewEntity();
    CTestEntity* grandchild = NewEntity();
    first->SetParent(parent);
    second->SetParent(parent);
    grandchild->SetParent(first);
    // A bare node with a null owner hangs under the parent next to the two child entities, so the
    // recursion meets a child that has no entity to detach.
    const uint32_t anchor = Transforms().CreateNode(nullptr);
    Transforms().SetParent(anchor, parent->GetTransformNode());

    // The grandchild hangs under first, not under parent, so this single call has to go down two
    // levels to reach it.
    parent->DetachFromWorld(*world);
    for (CTestEntity* e : {parent, first, second, grandchild})
        EXPECT_FALSE(e->IsAttached());
    EXPECT_TRUE(world->GetList(WL_ATTACHED).Empty());
    // The ownerless child is left alone.
    EXPECT_EQ(Transforms().GetOwner(anchor), nullptr);
    EXPECT_NE(Transforms().GetParent(anchor), CTransformManager::NO_NODE);
}

TEST_F(WorldTest, ParentingFallsBackAndReports)
{
    CScriptRecorder scripts;
    CJointedEntity* parent = new CJointedEntity(*world);
    parent->AttachToWorld(*world);
    // The parent is attached before this point because an unattached entity has no transform node
    // for the new node to hang from.
    parent->attachment = Transforms().CreateNode(nullptr);
    Transforms().SetParent(parent->attachment, parent->GetTransformNode());
    CTestEntity* child = NewEntity();

    // An unattached entity cannot be parented: the call stack is printed.
    CTestEntity* loose = NewEntity(false);
    // Earlier output is dropped so that the search below can match only what this failed SetParent
    // prints.
    scripts.ClearPrinted();
    EXPECT_FALSE(loose->SetParent(parent));
    EXPECT_NE(scripts.Printed().find("CALLSTACK"), std::string::npos) << scripts.Printed();
    // The "hand" node exists here, so NO_NODE comes from the child being unattached and not from a
    // failed lookup.
    EXPECT_EQ(loose->SetParentAttachment(*parent, String("hand")), CEntity::NO_NODE);

    // A missing attachment falls back to the parent itself.
    EXPECT_EQ(child->SetParentAttachment(*parent, String("foot")), CEntity::NO_NODE);
    EXPECT_EQ(child->GetParentEntity(), parent);
    // A present one parents to the attachment node (which has no owner).
    EXPECT_EQ(child->SetParentAttachment(*parent, String("hand")), child->GetTransformNode());
    EXPECT_EQ(Transforms().GetParent(child->GetTransformNode()), parent->attachment);
    EXPECT_EQ(child->GetParentEntity(), nullptr);
    // A missing bone changes nothing.
    EXPECT_TRUE(child->SetParent(nullptr));
    // Bones have no fallback: bone 7 leaves the child without a parent, where the missing "foot"
    // put it under the parent entity.
    EXPECT_EQ(child->SetParentAttachmentForBone(*parent, 7), CEntity::NO_NODE);
    EXPECT_EQ(Transforms().GetParent(child->GetTransformNode()), CTransformManager::NO_NODE);
    EXPECT_EQ(child->SetParentAttachmentForBone(*parent, 3), child->GetTransformNode());
    EXPECT_EQ(Transforms().GetParent(child->GetTransformNode()), parent->attachment);
}

TEST_F(WorldTest, BaseBoundingBoxIsAUnitCubeAroundThePosition)
{
    CTestEntity* entity = NewEntity();
    entity->SetLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    Transforms().UpdateIfDirty(entity->GetTransformNode());
    const AABB box = entity->GetBoundingBox();
    // The box reaches 0.5 to both sides of the position on each axis, so x = 1 gives 0.5 to 1.5.
    EXPECT_EQ(box.min, Vec3(0.5f, 1.5f, 2.5f));
    EXPECT_EQ(box.max, Vec3(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(entity->GetCenterOfMass(), Vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(WorldTest, RenderLayerTwoRunsOnRealTimeWhilePaused)
{
    CTestEntity* normal = NewEntity();
    CTestEntity* layered = NewEntity(false);
    // The layer is set while the entity is still detached, so attaching already sees layer 2.
    layered->SetRenderLayer(2);
    layered->AttachToWorld(*world);
    // A running frame comes first so that the game time read below has moved on before the pause
    // freezes it.
    fixture.AdvanceClock(0.05, false);
    EXPECT_NEAR(normal->GetFrameTime(), 0.05f, 1e-5f);
    const float gameTime = normal->GetTime();
    // The paused frame gives the normal entity a frame time of exactly 0, while the layered one
    // still gets the 0.02 seconds.
    fixture.AdvanceClock(0.02, true);
    EXPECT_EQ(normal->GetFrameTime(), 0.0f);
    EXPECT_EQ(normal->GetTime(), gameTime);
    EXPECT_NEAR(layered->GetFrameTime(), 0.02f, 1e-5f);
    EXPECT_EQ(layered->GetTime(), fixture.system.GetClock().GetRealTime());
}

TEST_F(WorldTest, VisibilityThisFrame)
{
    struct SCase
    {
        uint32_t layer;
        uint32_t handle;
        bool hidden;
        bool visible;
    };
    // In the third row 0x1FFFF is cut to 0xFFFF, which counts as no handle, so the entity stays
    // visible although 0xFFFF is in the hidden set.
    const SCase cases[] = {
        {1, 5, true, true},                         // layers above 0 always count as visible
        {0, CEntity::NO_SCENE_HANDLE, true, true},  // not in the scene
        {0, 0x1FFFF, true, true},                   // only the low 16 bits are the handle
        {0, 5, true, false},
        {0, 5, false, true},
    };
    CTestEntity* entity = NewEntity(true, TYPE_DUMMY, true);
    for (const SCase& c : cases)
    {
        entity->SetRenderLayer(c.layer);
        entity->SetSceneHandle(c.handle);
        // The scene is shared by all rows. Without this, handle 5 hidden by the fourth row would
        // still be hidden in the fifth, which expects it visible.
        fixture.scene->hidden.clear();
        if (c.hidden)
            fixture.scene->hidden.insert(uint16_t(c.handle & 0xFFFF));
        EXPECT_EQ(entity->IsVisibleThisFrame(), c.visible) << c.layer << " " << c.handle;
    }
}
