// The transform hierarchy: rotations, composition, parenting, dirty state,
// the changed list and node reuse.
#include "WorldTestFixture.h"

#include "core/MathConstants.h"

#include <cmath>

namespace
{
// Checks a manager's nodes directly: rotations read back from world matrices, composition along
// parent chains, relinking, dirty flags and the reuse of released nodes. Most tests build
// ownerless nodes through the fixture, which sets a local pose and then links the parent; the
// world pose is valid only after a recomputation such as ComputeWorldMatrix. The tests that read
// the changed list build a world with entities instead.
constexpr uint32_t NONE = CTransformManager::NO_NODE;

// Builds the expected matrix without the transform manager, so a composition error there cannot
// hide in the expected value.
Matrix44 LocalMatrix(const Vec3& position, const Quaternion& rotation)
{
    Matrix44 m = QuaternionToMatrix(rotation);
    m.SetTranslation(position);
    return m;
}

Quaternion Unit(float w, float x, float y, float z)
{
    Quaternion q(w, x, y, z);
    q.Normalise();
    return q;
}

// A quaternion and its negative are the same rotation, so the expected one is flipped when the dot
// product is negative. Actual (1, 0, 0, 0) against expected (-1, 0, 0, 0) gives -1, and w is then
// compared with 1.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected)
{
    const float sign = actual.w * expected.w + actual.x * expected.x + actual.y * expected.y +
                                   actual.z * expected.z < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.w, sign * expected.w, 1e-5f);
    EXPECT_NEAR(actual.x, sign * expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, sign * expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, sign * expected.z, 1e-5f);
}

class TransformTest : public ::testing::Test
{
protected:
    CWorldFixture fixture;
    CFakeVisibilityScene scene;
    // Declared after the job system and the scene it is built from, since members are constructed
    // in this order and destroyed in reverse.
    CTransformManager transforms{fixture.jobs, scene};

    // The pose given is the local one. Linking the parent afterwards does not convert it, so a
    // child at (1, 0, 0) stays at that offset from its parent. The node is left dirty.
    uint32_t Node(const Vec3& position, const Quaternion& rotation = Quaternion(), uint32_t parent = NONE)
    {
        const uint32_t node = transforms.CreateNode(nullptr);
        transforms.SetLocalTransform(node, position, rotation);
        if (parent != NONE)
            transforms.SetParent(node, parent);
        return node;
    }
};
} // namespace

// Each branch of the matrix-to-rotation step: the positive trace and the
// three largest-diagonal cases.
TEST_F(TransformTest, WorldOrientationGivesBackTheRotation)
{
    // The half turns have a trace of -1 and put the largest diagonal element on x, y and z in
    // turn. The turn by 2.5 radians has a trace of 1 + 2 cos(2.5), about -0.6, so it also misses
    // the positive-trace branch.
    const Quaternion rotations[] = {
        Quaternion(),
        Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2),
        Quaternion::FromAxisAngle(Vec3(1, 0, 0), kPi),
        Quaternion::FromAxisAngle(Vec3(0, 1, 0), kPi),
        Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi),
        Quaternion::FromAxisAngle(Vec3(1, 0, 0), 2.5f),
        Unit(0.1f, -0.7f, 0.2f, 0.6f),
        Unit(-0.3f, 0.1f, 0.9f, -0.2f),
    };
    for (const Quaternion& q : rotations)
    {
        const uint32_t node = Node(Vec3(1, 2, 3), q);
        transforms.ComputeWorldMatrix(node);
        ExpectSameRotation(transforms.GetWorldOrientation(node), q);
        Vec3 position;
        Quaternion rotation;
        transforms.GetWorldPositionRotation(node, position, rotation);
        EXPECT_EQ(position, Vec3(1, 2, 3));
        ExpectSameRotation(rotation, q);
    }
}

TEST_F(TransformTest, AZeroLengthRowFallsBackToTheXAxis)
{
    // (0, 0, 0.5, 0.5) is no unit rotation: its first basis row is zero.
    const uint32_t node = Node(Vec3(), Quaternion(0.0f, 0.0f, 0.5f, 0.5f));
    transforms.ComputeWorldMatrix(node);
    ASSERT_EQ(transforms.GetWorldMatrix(node).GetRow(0), Vec3(0, 0, 0));
    const Matrix44 basis = QuaternionToMatrix(transforms.GetWorldOrientation(node));
    // The second basis row is (0, 0.5, 0.5), of length sqrt(0.5), so normalising it gives r in
    // both places. The expected third row is the cross product of the x axis and that row, (0, -r,
    // r).
    const float r = std::sqrt(0.5f);
    ExpectNear(basis.GetRow(0), Vec3(1, 0, 0));
    ExpectNear(basis.GetRow(1), Vec3(0, r, r));
    ExpectNear(basis.GetRow(2), Vec3(0, -r, r));
}

TEST_F(TransformTest, WorldIsLocalTimesParentAlongAChain)
{
    const Vec3 positions[] = {Vec3(1, 2, 3), Vec3(-4, 0.5f, 2), Vec3(0, 0, 7), Vec3(3, 3, -1)};
    const Quaternion rotations[] = {Unit(0.9f, 0.1f, 0.3f, -0.2f), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.7f),
                                    Unit(0.2f, 0.8f, -0.1f, 0.4f), Quaternion()};
    uint32_t nodes[4];
    Matrix44 expected;
    for (int i = 0; i < 4; ++i)
    {
        nodes[i] = Node(positions[i], rotations[i], i > 0 ? nodes[i - 1] : NONE);
        // The child's local matrix goes on the left of the parent's world matrix; swapping the
        // factors would give another result as soon as a rotation is involved.
        expected = i == 0 ? LocalMatrix(positions[0], rotations[0])
                          : MatrixMultiply(LocalMatrix(positions[i], rotations[i]), expected);
    }
    // Only the last node is asked for; the three above it must come out clean as a side effect.
    transforms.ComputeWorldMatrix(nodes[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(transforms.IsDirty(nodes[i])) << i;
    ExpectNear(transforms.GetWorldMatrix(nodes[3]), expected);
    ExpectNear(MatrixMultiply(transforms.GetWorldMatrix(nodes[3]), transforms.GetInverseWorldMatrix(nodes[3])),
               Matrix44::Identity());
    // The inverse is tried from the other side here, on a node whose world matrix was computed
    // only on the way to its descendant.
    ExpectNear(MatrixMultiply(transforms.GetInverseWorldMatrix(nodes[1]), transforms.GetWorldMatrix(nodes[1])),
               Matrix44::Identity());
}

TEST_F(TransformTest, SetParentCases)
{
    const uint32_t parent = Node(Vec3(10, 0, 0), Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2));
    const uint32_t a = Node(Vec3(1, 0, 0), Quaternion(), parent);
    const uint32_t b = Node(Vec3(2, 0, 0), Quaternion(), parent);
    const uint32_t leaf = Node(Vec3(0, 0, 1), Quaternion(), a);
    // Cleans the whole tree, so the dirty flags checked below can come only from the SetParent
    // call. New children go to the head of the list, which is why b precedes a.
    transforms.ForceUpdateWithDescendants(parent);
    EXPECT_EQ(transforms.GetFirstChild(parent), b);
    EXPECT_EQ(transforms.GetNextSibling(b), a);

    // To the current parent: back to the head, node and subtree dirty.
    transforms.SetParent(a, parent);
    EXPECT_EQ(transforms.GetFirstChild(parent), a);
    EXPECT_EQ(transforms.GetNextSibling(a), b);
    EXPECT_EQ(transforms.GetNextSibling(b), NONE);
    EXPECT_TRUE(transforms.IsDirty(a));
    EXPECT_TRUE(transforms.IsDirty(leaf));
    EXPECT_FALSE(transforms.IsDirty(b));

    // Unparenting: the local pose stays, the world pose follows it.
    transforms.SetParent(a, NONE);
    EXPECT_EQ(transforms.GetParent(a), NONE);
    EXPECT_EQ(transforms.GetFirstChild(parent), b);
    EXPECT_EQ(transforms.GetLocalPosition(a), Vec3(1, 0, 0));
    transforms.ComputeWorldMatrix(a);
    EXPECT_EQ(transforms.GetWorldPosition(a), Vec3(1, 0, 0));

    // -1 on a root only marks it and its subtree dirty.
    transforms.ForceUpdateWithDescendants(a);
    transforms.SetParent(a, NONE);
    EXPECT_TRUE(transforms.IsDirty(a));
    EXPECT_TRUE(transforms.IsDirty(leaf));

    // Under the rotated parent: world = local x parent world.
    transforms.SetParent(a, parent);
    transforms.ComputeWorldMatrix(leaf);
    // The parent's quarter turn takes the local offset (1, 0, 0) to (0, -1, 0), and its position
    // adds (10, 0, 0). The leaf's offset lies along the rotation axis and is unchanged.
    ExpectNear(transforms.GetWorldPosition(a), Vec3(10, -1, 0));
    ExpectNear(transforms.GetWorldPosition(leaf), Vec3(10, -1, 1));
}

TEST_F(TransformTest, DirtyAncestorsAreRecomputedFirst)
{
    CWorldFixture f;
    auto world = f.MakeWorld();
    CTestEntity* grandparent = new CTestEntity(*world);
    CTestEntity* parent = new CTestEntity(*world);
    CTestEntity* child = new CTestEntity(*world);
    for (CTestEntity* e : {grandparent, parent, child})
        e->AttachToWorld(*world);
    parent->SetParent(grandparent);
    child->SetParent(parent);
    grandparent->SetLocalPosition(Vec3(1, 0, 0));
    parent->SetLocalPosition(Vec3(0, 1, 0));
    child->SetLocalPosition(Vec3(0, 0, 1));
    CTransformManager& t = world->GetTransformManager();
    // Asking for the child must first bring both dirty ancestors up to date, or its position would
    // lack their offsets.
    t.ComputeWorldMatrix(child->GetTransformNode());
    for (CTestEntity* e : {grandparent, parent, child})
        EXPECT_FALSE(t.IsDirty(e->GetTransformNode()));
    EXPECT_EQ(child->GetWorldPosition(), Vec3(1, 1, 1));
    // Listed top down, each once this stamp even when recomputed again.
    t.ComputeWorldMatrix(child->GetTransformNode());
    t.UpdateIfDirty(parent->GetTransformNode());
    const auto& changed = t.GetChangedList();
    ASSERT_EQ(changed.Count(), 3u);
    EXPECT_EQ(changed[0], grandparent->GetTransformNode());
    EXPECT_EQ(changed[1], parent->GetTransformNode());
    EXPECT_EQ(changed[2], child->GetTransformNode());
}

TEST_F(TransformTest, MarkingADirtyNodeStopsThere)
{
    const uint32_t parent = Node(Vec3(1, 0, 0));
    const uint32_t child = transforms.CreateNode(nullptr);
    // Unlike SetParent, LinkChild does not mark the child. That produces a dirty parent with a
    // clean child, a state in which an early stop can be seen.
    transforms.LinkChild(child, parent);
    ASSERT_TRUE(transforms.IsDirty(parent));
    ASSERT_FALSE(transforms.IsDirty(child));
    // Marking takes a dirty node to mean that its subtree is already marked, so it returns without
    // visiting the child. Code that links nodes directly has to mark them itself.
    transforms.MarkDirty(parent);
    EXPECT_FALSE(transforms.IsDirty(child));
    transforms.UnlinkChild(child, parent);
    EXPECT_EQ(transforms.GetFirstChild(parent), NONE);
    EXPECT_EQ(transforms.GetParent(child), NONE);
}

TEST_F(TransformTest, ACycleDoesNotHangTheRecomputation)
{
    const uint32_t a = Node(Vec3(1, 0, 0));
    const uint32_t b = Node(Vec3(0, 1, 0), Quaternion(), a);
    // Closes the loop: b is already a child of a, and now a is a child of b. The climb to the
    // dirty ancestors has to end all the same; no position is checked, as a cycle has no correct
    // one.
    transforms.LinkChild(a, b);
    transforms.ComputeWorldMatrix(a);
    EXPECT_FALSE(transforms.IsDirty(a));
    EXPECT_FALSE(transforms.IsDirty(b));
}

TEST_F(TransformTest, ReleasedNodesComeBackFirstAsCleanIdentities)
{
    const uint32_t a = Node(Vec3(5, 5, 5), Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.0f));
    const uint32_t b = Node(Vec3(1, 1, 1));
    transforms.ReleaseNode(a);
    // Releasing the "no node" value is allowed and must not add to the free list.
    transforms.ReleaseNode(CTransformManager::NO_NODE);
    EXPECT_EQ(transforms.GetFreeNodeCount(), 1u);
    const uint32_t again = transforms.CreateNode(nullptr);
    EXPECT_EQ(again, a);
    EXPECT_FALSE(transforms.IsDirty(again));
    EXPECT_EQ(transforms.GetLocalPosition(again), Vec3());
    EXPECT_EQ(transforms.GetLocalRotation(again), Quaternion());
    EXPECT_EQ(transforms.GetWorldMatrix(again), Matrix44::Identity());
    EXPECT_EQ(transforms.GetParent(again), NONE);
    // The free list is empty again, so the next node extends the array behind b, for three nodes
    // in total.
    EXPECT_EQ(transforms.CreateNode(nullptr), b + 1);
    EXPECT_EQ(transforms.GetNodeCount(), 3u);
}

TEST_F(TransformTest, TheUpdateStampWrapsAndANewNodeIsListedAtOnce)
{
    CWorldFixture f;
    auto world = f.MakeWorld();
    CTransformManager& t = world->GetTransformManager();
    EXPECT_EQ(t.GetUpdateStamp(), -1);
    // The stamp starts at -1, so 32768 updates bring it to 32767, the largest 16-bit signed value.
    // One more wraps it to -32768.
    for (int i = 0; i < 32768; ++i)
        t.Update();
    EXPECT_EQ(t.GetUpdateStamp(), 32767);
    t.Update();
    EXPECT_EQ(t.GetUpdateStamp(), -32768);
    // A node made now carries the stamp minus one: its first recomputation lists it.
    CTestEntity* entity = new CTestEntity(*world);
    entity->AttachToWorld(*world);
    entity->SetLocalPosition(Vec3(1, 0, 0));
    // With the stamp at -32768, one less wraps to 32767. That still differs from the current
    // stamp, so the node counts as not yet listed.
    t.ComputeWorldMatrix(entity->GetTransformNode());
    EXPECT_EQ(t.GetChangedList().Count(), 1u);
}
