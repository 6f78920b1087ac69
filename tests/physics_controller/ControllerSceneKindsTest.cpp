// The scene entity kinds' answer about the pieces of physics systems: a
// static mesh holding a system part's object names that part's body (a
// decal put on the piece finds the sub-mesh it lies on by it); a static
// mesh without one, and any other entity, names none.
#include "ControllerFixture.h"

#include "entities/SceneEntityKinds.h"

#include <gtest/gtest.h>

using namespace controller_test;

class ControllerSceneKindsTest : public ControllerFixture
{
protected:
    // Outlives the world, whose meshes point at its context.
    CSceneEntityKinds kinds;
};

TEST_F(ControllerSceneKindsTest, AStaticMeshOfASystemPartNamesItsBody)
{
    CPhysicsSystemController& controller = BoxController(Vec3(0, 0, 0), false);
    ASSERT_NE(controller.GetSystem(), nullptr);
    CPhysicsObjectDynamic* object = controller.GetSystem()->GetPart(kBox).object;
    ASSERT_NE(object, nullptr);
    IWorldStaticMesh* piece = kinds.NewStaticMesh(GameWorld());
    object->MarkOwnedByEntity();
    piece->SetPhysicsObject(object);
    EXPECT_STREQ(kinds.GetDynamicBodyName(piece->GetEntity()).GetText(), "sbox");

    IWorldStaticMesh* bare = kinds.NewStaticMesh(GameWorld());
    EXPECT_TRUE(kinds.GetDynamicBodyName(bare->GetEntity()).IsEmpty());
    CAreaMeshStandIn* standIn = new CAreaMeshStandIn(GameWorld());
    EXPECT_TRUE(kinds.GetDynamicBodyName(*standIn).IsEmpty()) << "not a static-mesh entity of the kinds";
}
