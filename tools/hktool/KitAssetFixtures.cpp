/*
 * Builds small physics and animation assets in code, each covering a different mix of records: a
 * hinge, a compound shape, a ragdoll with its animation, a single crate, a box with its pieces,
 * and a set of loose bodies. Each maker fills an SKitAsset through the WriteKit functions, which
 * return the index of the record written; later records refer to earlier ones by that index, so
 * parts are written before whatever lists them. A table at the end maps names to makers, and the
 * last two functions list the names and build an asset by name.
 */
#include "tools/hktool/KitAssetFixtures.h"

#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetRagdoll.h"
#include "physics/asset/KitAssetSystems.h"
#include "platform/physics/Shapes.h"

#include <cmath>

namespace
{
// Holds the kit shapes a fixture is written from until it is written.
class CShapes
{
public:
    // Gives back one reference for each kept shape, so a shape must be passed to Keep exactly
    // once.
    ~CShapes()
    {
        for (kit::Shape* shape : m_shapes)
            shape->RemoveReference();
    }
    // Returns the pointer with its own type, so that a new shape can be kept and used within one
    // expression.
    template <typename T>
    T* Keep(T* shape)
    {
        m_shapes.push_back(shape);
        return shape;
    }
    const kit::Shape* Box(float x, float y, float z) { return Keep(kit::BoxShape::Create({x, y, z})); }

private:
    std::vector<kit::Shape*> m_shapes;
};

// The position is the body's origin in the world; the shapes are given relative to it. Fixed
// bodies here pass a mass of 0.
kit::BodyDesc Body(const char* name, const kit::Shape* shape, const kit::Vector4& position, float mass,
                   kit::MotionType motion = kit::MOTION_BOX_INERTIA)
{
    kit::BodyDesc desc;
    desc.name = name;
    desc.shape = shape;
    desc.position = position;
    desc.mass = mass;
    desc.motionType = motion;
    return desc;
}

// One system of the bodies and constraints (object indices) and the physics
// data listing it.
void AddSystem(SKitAsset& asset, const char* name, std::vector<int32_t> bodies, std::vector<int32_t> constraints)
{
    // The system has to be written first, since the physics data refers to it by index.
    const int32_t system = WriteKitSystem(asset, {-1, name, std::move(bodies), std::move(constraints), 0, true});
    WriteKitPhysicsData(asset, {-1, {system}});
}

anim::QsTransform At(float x, float y, float z)
{
    anim::QsTransform t;
    t.translation = {x, y, z};
    return t;
}
} // namespace

// A door hung on a fixed frame by a breakable hinge about the vertical axis.
SKitAsset MakeHingeSystemAsset()
{
    SKitAsset asset;
    CShapes shapes;
    CKitShapeWriter writer(asset);
    const int32_t frame = WriteKitBody(asset, writer,
                                       Body("frame", shapes.Box(0.1f, 0.1f, 1.0f), {0, 0, 1}, 0.0f, kit::MOTION_FIXED));
    const int32_t door = WriteKitBody(asset, writer, Body("door", shapes.Box(0.5f, 0.05f, 1.0f), {0.6f, 0, 1}, 20.0f));
    SKitConstraintRecord hinge;
    hinge.name = "hinge";
    hinge.bodyA = door;
    hinge.bodyB = frame;
    hinge.desc.type = kit::CONSTRAINT_HINGE;
    // Each pivot is in its own body's space and both must give the same world point: the door's
    // centre at x 0.6 less 0.6 is x 0, the frame's centre, and both bodies stand at z 1.
    hinge.desc.pivotA = {-0.6f, 0, 0};
    hinge.desc.pivotB = {0, 0, 0};
    hinge.desc.axisA = hinge.desc.axisB = {0, 0, 1};
    hinge.desc.breakable = true;
    hinge.desc.breakingThreshold = 500.0f;
    AddSystem(asset, "door", {frame, door}, {WriteKitConstraint(asset, hinge)});
    return asset;
}

// One body whose shape is a list of three children, numbered 1 to 3. The second, a box of
// half-height 0.2 raised by 0.3, starts at z 0.1, just on top of the first one's slab. The inner
// box and the transform around it are both kept, as each was created separately.
SKitAsset MakeShootablePartAsset()
{
    SKitAsset asset;
    CShapes shapes;
    const kit::ListShape::Child children[] = {
        {shapes.Box(0.5f, 0.5f, 0.1f), 1u},
        {shapes.Keep(kit::TransformShape::Create(*shapes.Box(0.2f, 0.2f, 0.2f),
                                                kit::Transform::FromQuaternion({}, {0, 0, 0.3f}))),
         2u},
        {shapes.Keep(kit::SphereShape::Create(0.25f)), 3u},
    };
    const kit::Shape* list = shapes.Keep(kit::ListShape::Create(children, 3));
    CKitShapeWriter writer(asset);
    AddSystem(asset, "shootable", {WriteKitBody(asset, writer, Body("part", list, {0, 0, 2}, 5.0f))}, {});
    return asset;
}

namespace
{
// Heights are model space z values, not offsets between bones.
constexpr SRagdollColumn kRagdollColumn = {{"pelvis", "spine", "head"}, {1.0f, 1.3f, 1.7f}};
} // namespace

anim::Skeleton MakeRagdollRig() { return MakeRagdollRig(kRagdollColumn); }

SKitAsset MakeRagdollAsset() { return MakeRagdollAsset(kRagdollColumn); }

anim::Skeleton MakeRagdollRig(const SRagdollColumn& column)
{
    anim::Skeleton rig;
    rig.name = "rig";
    // Local transforms are relative to the parent, so each takes the difference of two heights:
    // 1.0, 0.3 and 0.4 for the default column, which add up to 1.7 at the head.
    rig.AddBone(column.names[0], -1, At(0, 0, column.heights[0]));
    rig.AddBone(column.names[1], 0, At(0, 0, column.heights[1] - column.heights[0]));
    rig.AddBone(column.names[2], 1, At(0, 0, column.heights[2] - column.heights[1]));
    rig.floatSlots = {"blink"};
    return rig;
}

// Writes the animation records first, then the bodies and joints, and last the mappers between the
// two skeletons. The rig and the ragdoll skeleton have the same bones and differ only in name, so
// bone, body and track numbers all run 0 to 2 in the same order.
SKitAsset MakeRagdollAsset(const SRagdollColumn& column)
{
    SKitAsset asset;
    CShapes shapes;
    CKitShapeWriter writer(asset);

    const anim::Skeleton rig = MakeRagdollRig(column);
    anim::Skeleton ragdollSkeleton = rig;
    ragdollSkeleton.name = "ragdoll";
    const int32_t rigIndex = WriteKitSkeleton(asset, rig);
    const int32_t ragdollIndex = WriteKitSkeleton(asset, ragdollSkeleton);

    // Idle: the spine sways about x over one second, the slot ramps.
    anim::Clip idle;
    idle.name = "idle";
    idle.duration = 1.0f;
    idle.frameCount = 3;
    idle.transformTracks = 3;
    idle.floatTracks = 1;
    // Transforms are stored frame by frame with the bones in order inside each: 3 frames of 3
    // tracks make 9. Each frame also adds one float (0, 0.5, 1) and one reference frame, which
    // moves along x by the same amounts.
    for (uint32_t f = 0; f < idle.frameCount; ++f)
    {
        const float angle = 0.1f * std::sin(3.14159265f * float(f));
        for (uint32_t bone = 0; bone < 3; ++bone)
        {
            anim::QsTransform t = rig.referencePose[bone];
            if (bone == 1)
                t.rotation = {std::sin(0.5f * angle), 0, 0, std::cos(0.5f * angle)};
            idle.transforms.push_back(t);
        }
        idle.floats.push_back(0.5f * float(f));
        idle.referenceFrame.push_back(At(0.5f * float(f), 0, 0));
    }
    const int32_t clip = WriteKitClip(asset, idle);
    const int32_t binding = WriteKitBinding(asset, clip, {nullptr, {0, 1, 2}, {0}});
    anim::BoneAttachment hat;
    hat.name = "hat";
    hat.skeletonName = "rig";
    hat.bone = 2;
    // The fourth column is the translation: the hat sits 0.2 along z from the head bone.
    hat.boneFromAttachment.columns[3] = {0, 0, 0.2f, 1};
    const int32_t attachment = WriteKitAttachment(asset, hat);
    anim::MeshBinding skin;
    skin.meshName = "body";
    skin.slotToBone = {0, 1, 2};
    skin.boneFromSkinMesh.resize(3);
    const int32_t skinIndex = WriteKitMeshBinding(asset, rigIndex, skin);
    WriteKitAnimationContainer(asset, {{rigIndex, ragdollIndex}, {clip}, {binding}, {attachment}, {skinIndex}});

    const char* const* names = column.names;
    const float* heights = column.heights;
    std::vector<int32_t> bodies;
    for (int i = 0; i < 3; ++i)
    {
        // The segment of 0.2 plus a radius of 0.12 at both ends makes a capsule 0.44 long, so with
        // bones 0.3 and 0.4 apart neighbouring capsules overlap in the default column.
        const kit::Shape* capsule = shapes.Keep(kit::CapsuleShape::Create({0, 0, -0.1f}, {0, 0, 0.1f}, 0.12f));
        bodies.push_back(WriteKitBody(asset, writer, Body(names[i], capsule, {0, 0, heights[i]}, 10.0f)));
    }
    std::vector<int32_t> constraints;
    // Starts at 1 because the pelvis has no parent: three bodies give two joints, each with the
    // child as body A and its parent as body B.
    for (int i = 1; i < 3; ++i)
    {
        SKitConstraintRecord joint;
        joint.name = std::string(names[i]) + " joint";
        joint.bodyA = bodies[size_t(i)];
        joint.bodyB = bodies[size_t(i - 1)];
        joint.desc.type = kit::CONSTRAINT_RAGDOLL;
        joint.desc.pivotA = {0, 0, -0.15f};
        // Places the parent's pivot at the same world point as the child's, 0.15 below the child.
        // For the default spine, 0.3 - 0.15 = 0.15 above the pelvis at 1.0 gives 1.15, which is
        // also 1.3 - 0.15.
        joint.desc.pivotB = {0, 0, heights[i] - heights[i - 1] - 0.15f};
        joint.desc.axisA = joint.desc.axisB = {0, 0, 1};
        joint.desc.coneAngle = 0.5f;
        joint.desc.planeMin = -0.3f;
        joint.desc.planeMax = 0.4f;
        joint.desc.twistMin = -0.2f;
        joint.desc.twistMax = 0.2f;
        constraints.push_back(WriteKitConstraint(asset, joint));
    }
    AddSystem(asset, "ragdoll", bodies, constraints);
    WriteKitRagdollInstance(asset, {-1, bodies, constraints, ragdollIndex, {0, 1, 2}});

    // From rig to ragdoll every bone maps straight to the one with its number. The way back is
    // deliberately uneven, so that it has a simple mapping, a chain and an unmapped bone.
    anim::SkeletonMapper toRagdoll;
    for (int16_t bone = 0; bone < 3; ++bone)
        toRagdoll.simpleMappings.push_back({bone, bone, anim::QsTransform()});
    WriteKitSkeletonMapper(asset, rigIndex, ragdollIndex, toRagdoll);
    anim::SkeletonMapper toRig;
    toRig.simpleMappings.push_back({0, 0, anim::QsTransform()});
    // The chain's end: the rig's spine as the ragdoll's head carries it,
    // below the head by their distance.
    toRig.chainMappings.push_back({1, 2, 1, 1, anim::QsTransform(), At(0, 0, heights[1] - heights[2])});
    // The pelvis is covered by the simple mapping and the spine by the chain, which leaves the
    // rig's head.
    toRig.unmappedBones = {2};
    WriteKitSkeletonMapper(asset, ragdollIndex, rigIndex, toRig);
    return asset;
}

SKitAsset MakePremadeBodyAsset()
{
    SKitAsset asset;
    CShapes shapes;
    CKitShapeWriter writer(asset);
    // A half-height of 0.4 with the centre at z 0.4 rests the crate on z 0.
    AddSystem(asset, "crate", {WriteKitBody(asset, writer, Body("crate", shapes.Box(0.4f, 0.4f, 0.4f), {0, 0, 0.4f}, 15.0f))},
              {});
    return asset;
}

// The whole box comes first, then its four pieces. Together the pieces fill the same space and add
// up to the same mass, 4 times 10 for 40.
std::vector<SBreakableBoxPart> BreakableBoxParts()
{
    std::vector<SBreakableBoxPart> parts = {{"sbox", {0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, 40.0f, 4}};
    const char* names[] = {"piece0", "piece1", "piece2", "piece3"};
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the side in x and bit 1 the side in y, so piece2 is at x -0.25, y 0.25.
        const float x = (i & 1) != 0 ? 0.25f : -0.25f;
        const float y = (i & 2) != 0 ? 0.25f : -0.25f;
        parts.push_back({names[i], {x, y, 0.5f}, {0.25f, 0.25f, 0.5f}, 10.0f, 0});
    }
    return parts;
}

SKitAsset MakeBreakableBoxAsset()
{
    SKitAsset asset;
    CShapes shapes;
    CKitShapeWriter writer(asset);
    std::vector<int32_t> bodies;
    // Body n of the system is part n of BreakableBoxParts, so a change of order there changes the
    // asset as well.
    for (const SBreakableBoxPart& part : BreakableBoxParts())
        bodies.push_back(WriteKitBody(asset, writer,
                                      Body(part.name, shapes.Box(part.half[0], part.half[1], part.half[2]),
                                           {part.centre[0], part.centre[1], part.centre[2]}, part.mass)));
    AddSystem(asset, "breakable", bodies, {});
    return asset;
}

SKitAsset MakePhysicsOnlyAsset()
{
    SKitAsset asset;
    CShapes shapes;
    CKitShapeWriter writer(asset);
    const kit::Vector4 spheres[] = {{0, 0, 0, 0.3f}, {0, 0, 0.5f, 0.3f}};
    // A braced list is evaluated from left to right, so the bodies are written in the order shown.
    // The ground's top face lies at z 0, and "marked" is the only body written with the additional
    // argument.
    std::vector<int32_t> bodies = {
        WriteKitBody(asset, writer, Body("ground", shapes.Box(5, 5, 0.5f), {0, 0, -0.5f}, 0.0f, kit::MOTION_FIXED)),
        WriteKitBody(asset, writer, Body("box", shapes.Box(0.5f, 1.0f, 1.5f), {0, 0, 2}, 3.0f)),
        WriteKitBody(asset, writer, Body("marked", shapes.Box(0.5f, 0.5f, 0.5f), {2, 0, 2}, 3.0f), {{1, 7}}),
        WriteKitBody(asset, writer, Body("pills", shapes.Keep(kit::MultiSphereShape::Create(spheres, 2)), {4, 0, 2}, 1.0f)),
    };
    AddSystem(asset, "physics only", bodies, {});
    return asset;
}

namespace
{
struct SFixture
{
    const char* name;
    SKitAsset (*make)();
};
// A maker can be reached by name only through this table. The pointer type in SFixture selects the
// MakeRagdollAsset overload without parameters.
constexpr SFixture kFixtures[] = {
    {"hinge_system", &MakeHingeSystemAsset}, {"shootable_part", &MakeShootablePartAsset},
    {"ragdoll", &MakeRagdollAsset},          {"premade_body", &MakePremadeBodyAsset},
    {"breakable_box", &MakeBreakableBoxAsset}, {"physics_only", &MakePhysicsOnlyAsset},
};
} // namespace

std::vector<std::string> KitAssetFixtureNames()
{
    std::vector<std::string> names;
    for (const SFixture& fixture : kFixtures)
        names.push_back(fixture.name);
    return names;
}

// The name must match exactly. For an unknown one the result is false and out is left as it was.
bool MakeKitAssetFixture(const std::string& name, SKitAsset& out)
{
    for (const SFixture& fixture : kFixtures)
        if (name == fixture.name)
        {
            out = fixture.make();
            return true;
        }
    return false;
}
