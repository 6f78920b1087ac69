// Bone constraints: reading the script table (clamps, two sources, unknown
// bones, skipped elements), applying them against references computed here
// (lerp, slerp, the Euler angles in both branches, axis scales and swaps),
// the pass's order across spaces and its switch, the cache's entries under
// the caching calls and skeletons, and many skeletons of one asset
// constrained at once in jobs (TSan).
#include "SkeletonIKFixture.h"

#include "animation/skeleton/AnimConstraints.h"
#include "app/IJob.h"
#include "app/JobManager.h"
#include "console/definitions/AnimationVars.h"

#include <cmath>
#include <cstring>
#include <map>

namespace
{
// The rotation about Z by az, times about Y by ay, times about X by ax, as
// engine components (w, x, y, z).
Quaternion EulerZYX(float ax, float ay, float az)
{
    // A quaternion holds the cosine and sine of half the turn's angle, hence the 0.5. With ay and
    // az zero the products shrink to (cx, sx, 0, 0), so ax = 0.5 alone gives (cos 0.25, sin 0.25,
    // 0, 0).
    const float cx = std::cos(ax * 0.5f), sx = std::sin(ax * 0.5f);
    const float cy = std::cos(ay * 0.5f), sy = std::sin(ay * 0.5f);
    const float cz = std::cos(az * 0.5f), sz = std::sin(az * 0.5f);
    return Quaternion(cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx,
                      sz * cy * cx - cz * sy * sx);
}

// The angle in radians of the turn between a and b. A quaternion and its negative are the same
// rotation, so the sign of the dot product is dropped.
float KitAngle(const kit::Quaternion& a, const kit::Quaternion& b)
{
    // fmin keeps a product that rounding pushed over 1 out of acos, which would give NaN. Near 1
    // acos is steep: a product short of 1 by 6e-8 already reads as about 7e-4 radians, so checks
    // on this angle need a wider margin than checks on positions.
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(anim::Dot(a, b))));
}

// Owns the list that Build fills. The destructor deletes it from first on, also when an ASSERT
// leaves the test early, so it has to outlive the pointers that Nodes hands out.
struct SBuilt
{
    CAnimConstraintNode* first = nullptr;
    CAnimConstraintNode* last = nullptr;
    ~SBuilt() { DeleteAnimConstraintList(first); }
    // Follows the next links from first, so the vector has the list's order and a test can index
    // it. An empty list gives an empty vector; the pointers are borrowed.
    std::vector<const CAnimConstraintNode*> Nodes() const
    {
        std::vector<const CAnimConstraintNode*> nodes;
        for (const CAnimConstraintNode* n = first; n != nullptr; n = n->next)
            nodes.push_back(n);
        return nodes;
    }
};

class ConstraintsTest : public SkeletonIKTest
{
protected:
    // The rig is needed while the list is built, because the nodes hold bone indices and the
    // script holds names. built comes in with both ends null and gets the head and the tail.
    void Build(const std::string& array, const anim::Skeleton& rig, SBuilt& built)
    {
        BuildAnimConstraintList(Table(array), rig, built.first, built.last);
    }
};
} // namespace

// Sixteen elements go in and eleven nodes come out. Elements 0 to 7 blend Spine, 8 to 10 are Euler
// constraints on Head, and 11 to 15 make no node: no target, no type, an unknown target, type 7,
// and a plain number. An unknown target drops the element, while an unknown source keeps it with
// source -1.
TEST_F(ConstraintsTest, TablesAreReadWithClampsTwoSourcesUnknownBonesAndSkippedElements)
{
    const anim::Skeleton rig = MakeBipedRig();
    SBuilt built;
    Build("["
          " { Target = \"Spine\", Type = 0, SourceBone1 = { Name = \"Head\", Weight = 3.0 } },"
          " { Target = \"Spine\", Type = 0, SourceBone1 = { Name = \"Head\", Weight = -1.0 } },"
          " { Target = \"Spine\", Type = 1, SourceBone1 = { Name = \"Head\", Weight = \"much\" } },"
          " { Target = \"Spine\", Type = 0, SourceBone1 = { Name = \"Head\", Weight = 1.0 },"
          "   SourceBone2 = { Name = \"LeftFoot\", Weight = 3.0 } },"
          " { Target = \"Spine\", Type = 1, SourceBone1 = { Name = \"Head\", Weight = 1.0 },"
          "   SourceBone2 = { Name = \"LeftFoot\", Weight = -1.0 } },"
          " { Target = \"Spine\", Type = 1, SourceBone1 = { Name = \"Head\", Weight = 0.0 },"
          "   SourceBone2 = { Name = \"LeftFoot\", Weight = 0.0 } },"
          " { Target = \"Spine\", Type = 0, SourceBone1 = { Name = \"Head\", Weight = 0.4 },"
          "   SourceBone2 = { Name = \"Nope\", Weight = 3.0 } },"
          " { Target = \"Spine\", Type = 0, SourceBone1 = { Name = \"Nope\", Weight = 0.5 } },"
          " { Target = \"Head\", Type = 2, SourceBone1 = { Name = \"Spine\", X = 2.0, Y = -1.0, Z = 0.5,"
          "   SourceX = 5, SourceY = -3, SourceZ = 1 } },"
          " { Target = \"Head\", Type = 2 },"
          " { Target = \"Head\", Type = 2, SourceBone1 = { Name = \"Nope\", X = 1.0 } },"
          " { Type = 0, SourceBone1 = { Name = \"Head\", Weight = 1.0 } },"
          " { Target = \"Head\", SourceBone1 = { Name = \"Spine\", Weight = 1.0 } },"
          " { Target = \"Nope\", Type = 0, SourceBone1 = { Name = \"Head\", Weight = 1.0 } },"
          " { Target = \"Head\", Type = 7, SourceBone1 = { Name = \"Spine\", Weight = 1.0 } },"
          " 42"
          "]",
          rig, built);
    const std::vector<const CAnimConstraintNode*> nodes = built.Nodes();
    // The test has to stop on a wrong count, because indices up to 10 are used below.
    ASSERT_EQ(nodes.size(), 11u) << "the last five elements are skipped";
    // The tail handed back must be the very node at which a walk from the head ends.
    EXPECT_EQ(built.last, nodes.back());
    const int32_t head = rig.FindBone("Head"), spine = rig.FindBone("Spine"), foot = rig.FindBone("LeftFoot");
    // Expected values for nodes 0 to 7. One source clamps its weight to 0..1 and text counts as 0.
    // Two sources store the second one's share: weights 1 and 3 give 3 / (1 + 3) = 0.75, so the 3
    // is not cut to 1 first. With -1 the second counts as 0 and the share is 0 / 1 = 0; two zero
    // weights give 0 instead of a division by zero. An unknown second source leaves the first
    // one's 0.4 as it is.
    struct SPair
    {
        int32_t source, source2;
        float weight;
    } pairs[] = {{head, -1, 1.0f}, {head, -1, 0.0f}, {head, -1, 0.0f},  {head, foot, 0.75f},
                 {head, foot, 0.0f}, {head, foot, 0.0f}, {head, -1, 0.4f}, {-1, -1, 0.5f}};
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(nodes[i]->target, spine) << i;
        // Start values that the expected table does not hold (-1 is a real answer there, for an
        // unknown bone), so a node that is neither of the two classes fails the checks below.
        int32_t source = -2, source2 = -2;
        float weight = -1.0f;
        if (auto* t = dynamic_cast<const CAnimConstraintTranslation*>(nodes[i]->constraint))
            source = t->source, source2 = t->source2, weight = t->weight;
        else if (auto* r = dynamic_cast<const CAnimConstraintRotation*>(nodes[i]->constraint))
            source = r->source, source2 = r->source2, weight = r->weight;
        EXPECT_EQ(source, pairs[i].source) << i;
        EXPECT_EQ(source2, pairs[i].source2) << i;
        EXPECT_NEAR(weight, pairs[i].weight, 1e-6f) << i;
    }
    // Gives null when node i is not an Euler constraint, which is why an ASSERT comes before the
    // first use of nodes 8 and 9.
    auto euler = [&](size_t i) { return dynamic_cast<const CAnimConstraintEulerRotation*>(nodes[i]->constraint); };
    ASSERT_NE(euler(8), nullptr);
    EXPECT_EQ(euler(8)->source, spine);
    // The axis scales are clamped to 0..1 as well: 2.0 becomes 1, -1.0 becomes 0 and 0.5 stays.
    EXPECT_EQ(euler(8)->scale[0], 1.0f);
    EXPECT_EQ(euler(8)->scale[1], 0.0f);
    EXPECT_EQ(euler(8)->scale[2], 0.5f);
    // Source axes are clamped to the indices 0..2, so 5 reads as 2 and -3 as 0. They index the
    // three source angles, and a value outside would read past them.
    EXPECT_EQ(euler(8)->sourceAxis[0], 2);
    EXPECT_EQ(euler(8)->sourceAxis[1], 0);
    EXPECT_EQ(euler(8)->sourceAxis[2], 1);
    ASSERT_NE(euler(9), nullptr);
    // Without SourceBone1 the source stays 0, which is a bone index and not the -1 of an unknown
    // name. The scales stay 0 with it.
    EXPECT_EQ(euler(9)->source, 0) << "nothing read without a first source";
    EXPECT_EQ(euler(9)->scale[0], 0.0f);
    EXPECT_EQ(euler(10)->source, -1);
}

// Checks both blend constraints against a lerp and a slerp computed here, with one source and with
// two. The blended part must match, the other part must stay, and the child bone must follow its
// parent.
TEST_F(ConstraintsTest, TranslationAndRotationBlendTowardOneSourceOrBetweenTwo)
{
    auto skeleton = MakeIKSkeleton(MakeChainRig(6, 0.3f));
    anim::Pose& pose = *skeleton->GetPose();
    // w2 is read only where second is set. The two-source cases give shares of 3 / (1 + 3) = 0.75
    // and 1 / (2 + 1) = 0.333, so the weights are taken as a ratio and need not add up to 1.
    const struct
    {
        int type;
        float w1, w2;
        bool second;
    } cases[] = {{0, 0.25f, 0, false}, {0, 1.0f, 3.0f, true}, {1, 0.25f, 0, false}, {1, 2.0f, 1.0f, true}};
    for (const auto& c : cases)
    {
        // The case before has moved bone 1 and the bones below it, so the pose has to go back
        // before the references are taken.
        pose.SetToReferencePose();
        // Copies taken ahead of Apply. Bones 4 and 5 hang below bone 1 in the chain and move along
        // with it, so reading them afterwards would give the wrong references.
        const anim::QsTransform target = pose.GetBoneModel(1);
        const anim::QsTransform s1 = pose.GetBoneModel(4), s2 = pose.GetBoneModel(5);
        CAnimConstraintTranslation translation;
        CAnimConstraintRotation rotation;
        // One of the two objects is picked through the shared interface; the cast gives both arms
        // of the conditional one type. Both objects live until the end of the pass through the
        // loop.
        IAnimConstraint* constraint = c.type == 0 ? static_cast<IAnimConstraint*>(&translation) : &rotation;
        char table[256];
        // The second source's text is a temporary string whose c_str() is valid until the end of
        // this whole call, which is just long enough for snprintf to copy it.
        std::snprintf(table, sizeof(table), "{ SourceBone1 = { Name = \"b4\", Weight = %f }%s }", double(c.w1),
                      c.second ? (", SourceBone2 = { Name = \"b5\", Weight = " + std::to_string(c.w2) + " }").c_str()
                               : "");
        // Reading comes first: it turns the names b4 and b5 into bone indices of this skeleton and
        // sets the weight that Apply uses.
        constraint->ReadFromScript(Table(table), pose.GetSkeleton());
        constraint->Apply(pose, 1);
        const anim::QsTransform got = pose.GetBoneModel(1);
        // One source: from the target toward it; two: w1 : w2 between them.
        const float w = c.second ? c.w2 / (c.w1 + c.w2) : c.w1;
        if (c.type == 0)
        {
            // The start of the blend: the first source when there are two, else the bone's own
            // place. With two sources the target's old translation therefore has no part in the
            // result.
            const kit::Vector4 from = c.second ? s1.translation : target.translation;
            // from + (to - from) * w, where the factors 1 and 0 pick s2 or s1 as the end point.
            // For weights 1 and 3 this is s1 + (s2 - s1) * 0.75.
            const kit::Vector4 want = from + (s2.translation * (c.second ? 1.0f : 0.0f) +
                                              s1.translation * (c.second ? 0.0f : 1.0f) - from) * w;
            EXPECT_NEAR((got.translation - want).Length3(), 0.0f, 1e-5f) << c.w1;
            EXPECT_NEAR(KitAngle(got.rotation, target.rotation), 0.0f, 2e-3f);
        }
        else
        {
            // The same choice of ends as for the translation, blended by slerp.
            const kit::Quaternion want = kit::Quaternion::Slerp(c.second ? s1.rotation : target.rotation,
                                                                c.second ? s2.rotation : s1.rotation, w);
            EXPECT_NEAR(KitAngle(got.rotation, want), 0.0f, 2e-3f) << c.w1;
            // A rotation constraint turns the bone in place, so its model translation must not
            // move.
            EXPECT_NEAR((got.translation - target.translation).Length3(), 0.0f, 1e-5f);
        }
        // The target's child followed it.
        EXPECT_NEAR((pose.GetBoneModel(2).translation - anim::TransformPoint(got, pose.GetBoneLocal(2).translation))
                        .Length3(),
                    0.0f, 1e-5f);
    }
    // An inert source changes nothing.
    pose.SetToReferencePose();
    const anim::QsTransform before = pose.GetBoneModel(1);
    // The weight is full, so it is the source, left at its default, that has to keep the bone
    // where it is. The comparison below is exact.
    CAnimConstraintTranslation inert;
    inert.weight = 1.0f;
    inert.Apply(pose, 1);
    EXPECT_EQ(pose.GetBoneModel(1).translation, before.translation);
}

// First the decomposition alone, checked by a round trip through EulerZYX, then the Euler
// constraint on a skeleton with axes left out, swapped and scaled.
TEST_F(ConstraintsTest, EulerAnglesComeBackInBothBranchesAndScaleOrSwapAxes)
{
    // Decomposition then recomposition gives the rotation back, in the
    // gimbal-lock branch too (where the Z angle is 0).
    const float sets[][3] = {{0.3f, 0.2f, -0.4f}, {-1.2f, 0.7f, 2.5f}, {0.5f, 1.5707963f, 0.3f},
                             {0.2f, -1.5707963f, -0.6f}};
    // Two ordinary sets and two with the Y angle at plus and minus a quarter turn. There X and Z
    // turn about the same line, so just one combination of them can be recovered: X - Z at the
    // plus end (0.5 - 0.3 = 0.2) and X + Z at the minus end (0.2 - 0.6 = -0.4).
    for (const auto& set : sets)
    {
        const Quaternion q = EulerZYX(set[0], set[1], set[2]);
        float angles[3];
        AnimConstraintEulerAngles(q.w, q.x, q.y, q.z, angles);
        const Quaternion back = EulerZYX(angles[0], angles[1], angles[2]);
        // The size of the dot product is 1 for equal rotations of either sign, so this holds for
        // the lock sets too, where the single angles differ from those put in.
        EXPECT_NEAR(std::fabs(q.w * back.w + q.x * back.x + q.y * back.y + q.z * back.z), 1.0f, 2e-3f) << set[1];
        // Away from the lock the angles themselves must come back. At the lock the X angle carries
        // the whole turn and Z must be exactly 0.
        if (std::fabs(set[1]) < 1.5f)
        {
            EXPECT_NEAR(angles[0], set[0], 1e-4f);
            EXPECT_NEAR(angles[1], set[1], 1e-4f);
            EXPECT_NEAR(angles[2], set[2], 1e-4f);
        }
        else
            EXPECT_EQ(angles[2], 0.0f);
    }

    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    anim::Pose& pose = *skeleton->GetPose();
    const int32_t spine = skeleton->GetBoneIndex("Spine"), head = skeleton->GetBoneIndex("Head");
    const float ax = 0.3f, ay = 0.2f, az = -0.5f;
    // An axis that is not named has scale 0, and without SourceX, SourceY or SourceZ an axis reads
    // its own angle. In the swapped case the head's X takes the source's Z (-0.5) and its Z takes
    // the source's X (0.3); in the scaled case X is 0.5 * 0.3 = 0.15.
    const struct
    {
        const char* parameters;
        Quaternion want;
    } cases[] = {
        {"X = 1.0, Z = 1.0", EulerZYX(ax, 0.0f, az)},                                // roll and yaw, no pitch
        {"X = 1.0, Y = 1.0, Z = 1.0, SourceX = 2, SourceZ = 0", EulerZYX(az, ay, ax)}, // X and Z swapped
        {"X = 0.5, Y = 1.0, Z = 0.0", EulerZYX(0.5f * ax, ay, 0.0f)},
    };
    for (const auto& c : cases)
    {
        pose.SetToReferencePose();
        // The local transform is read, changed and written back, so the bone keeps its translation
        // and scale and gets just a new rotation.
        anim::QsTransform source = pose.GetBoneLocal(uint32_t(spine));
        source.rotation = QuaternionToHk(EulerZYX(ax, ay, az));
        pose.SetBoneLocal(uint32_t(spine), source);
        CAnimConstraintEulerRotation euler;
        euler.ReadFromScript(Table(std::string("{ SourceBone1 = { Name = \"Spine\", ") + c.parameters + " } }"),
                             pose.GetSkeleton());
        euler.Apply(pose, head);
        // The Euler constraint works on local rotations: it was set on the spine's local one and
        // is read from the head's local one.
        const Quaternion got = HkToQuaternion(pose.GetBoneLocal(uint32_t(head)).rotation);
        EXPECT_NEAR(std::fabs(got.w * c.want.w + got.x * c.want.x + got.y * c.want.y + got.z * c.want.z), 1.0f, 1e-5f)
            << c.parameters;
    }
    // An unknown source is skipped.
    pose.SetToReferencePose();
    // The name gives source -1, and Apply must then leave the head at its reference local
    // rotation, which in this rig is the identity.
    CAnimConstraintEulerRotation unknown;
    unknown.ReadFromScript(Table("{ SourceBone1 = { Name = \"Nope\", X = 1.0 } }"), pose.GetSkeleton());
    unknown.Apply(pose, head);
    EXPECT_NEAR(KitAngle(pose.GetBoneLocal(uint32_t(head)).rotation, kit::Quaternion()), 0.0f, 2e-3f);
}

TEST_F(ConstraintsTest, ThePassRunsInListOrderAcrossSpacesAndStopsWithTheSwitch)
{
    // b2 takes b4's model rotation (0.5 about x from the root, 0.3 below its
    // parent; b4 follows it), then b3's local rotation copies b2's new local
    // one.
    const anim::Skeleton rig = MakeChainRig(5);
    // The constraints are made before the skeleton, because the skeleton takes the asset's list
    // when it is constructed.
    const std::string path = "data/rigs/ordered";
    Put(path.c_str(), MakeRigAsset(rig));
    system->GetConstraintCache().CreateConstraints(
        String(path.c_str()),
        Table("[ { Target = \"b2\", Type = 1, SourceBone1 = { Name = \"b4\", Weight = 1.0 } },"
              "  { Target = \"b3\", Type = 2, SourceBone1 = { Name = \"b2\", X = 1.0, Y = 1.0, Z = 1.0 } } ]"),
        false);
    auto skeleton = std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get());
    ASSERT_TRUE(skeleton->HoldsConstraints());
    // Puts the pose back to its unconstrained state before the pass. The second call below relies
    // on this: it finds b3 at 0.1 again after the first pass had made it 0.3.
    skeleton->ApplyTransformProcedures(nullptr, false);
    skeleton->ApplyConstraints();
    EXPECT_EQ(skeleton->GetConstraintsApplied(), 2u);
    anim::Pose& pose = *skeleton->GetPose();
    // The bones turn by 0.1 each, so b4 stands at 0.5 and b1 at 0.2 in model space. b2 at 0.5 is
    // thus 0.3 below its parent, and b3 copies that 0.3. Run the other way round, b3 would have
    // copied b2's old 0.1.
    EXPECT_NEAR(KitAngle(pose.GetBoneModel(2).rotation, kit::Quaternion()), 0.5f, 2e-3f);
    EXPECT_NEAR(KitAngle(pose.GetBoneLocal(3).rotation, kit::Quaternion()), 0.3f, 2e-3f);

    a_constraints_enabled.SetInt(0);
    skeleton->ApplyTransformProcedures(nullptr, false);
    skeleton->ApplyConstraints();
    // The switch is a global variable, so it goes back on before the checks and later tests do not
    // run without constraints.
    a_constraints_enabled.SetInt(1);
    // The count belongs to the latest pass: it drops to 0 instead of keeping the 2 from before.
    EXPECT_EQ(skeleton->GetConstraintsApplied(), 0u);
    EXPECT_NEAR(KitAngle(pose.GetBoneLocal(3).rotation, kit::Quaternion()), 0.1f, 2e-3f);
    EXPECT_NEAR(KitAngle(pose.GetBoneModel(2).rotation, kit::Quaternion()), 0.3f, 2e-3f);
}

// ---- The cache

namespace
{
// Entries of the assets by name: "marked/references/constraints".
class ConstraintsCacheTest : public ConstraintsTest
{
protected:
    void SetUp() override
    {
        ConstraintsTest::SetUp();
        for (const char* name : {"A", "B", "C"})
            Put(Path(name).c_str(), MakeRigAsset(MakeBipedRig()));
    }
    static std::string Path(const std::string& name) { return "data/rigs/cached" + name; }
    // Looks the entry up under the path text the resource itself reports, and gives back the
    // reference that Get took. "none" means there is no entry, which differs from an entry with an
    // empty list, "1/0/0".
    std::string Describe(const char* name)
    {
        CHavokRes* resource = manager.Get(CPath(Path(name).c_str()));
        const CAnimConstraintCacheEntry* entry = system->GetConstraintCache().Find(resource->GetPath().ToString());
        resource->Release();
        if (entry == nullptr)
            return "none";
        int constraints = 0;
        for (const CAnimConstraintNode* n = entry->first; n != nullptr; n = n->next)
            ++constraints;
        return std::to_string(entry->caching) + "/" + std::to_string(entry->references) + "/" +
               std::to_string(constraints);
    }
    // Makes a table of equal elements, so the number of nodes tells which call made the list. Each
    // element ends in a comma, the last one too, and the script's array syntax takes that.
    void Create(const char* name, int constraints, bool caching)
    {
        std::string table = "[";
        for (int i = 0; i < constraints; ++i)
            table += "{ Target = \"Head\", Type = 1, SourceBone1 = { Name = \"Spine\", Weight = 0.5 } },";
        system->GetConstraintCache().CreateConstraints(String(Path(name).c_str()), Table(table + "]"), caching);
    }
    std::unique_ptr<CAnimAnimatedSkeleton> NewSkeleton(const char* name)
    {
        return std::make_unique<CAnimAnimatedSkeleton>(manager, String(Path(name).c_str()), system.get());
    }
    // Live skeletons by asset name. Clearing one vector destroys them, and that is how the steps
    // give back their references to the entry.
    std::map<std::string, std::vector<std::unique_ptr<CAnimAnimatedSkeleton>>> skeletons;
};
} // namespace

TEST_F(ConstraintsCacheTest, EntriesFollowTheCachingCallsAndTheirSkeletons)
{
    CAnimConstraintCache& cache = system->GetConstraintCache();
    // Each step, then A, B and C as "marked/references/constraints".
    struct SStep
    {
        const char* what;
        std::function<void()> run;
        const char *a, *b, *c;
    };
    // The steps build on each other: each starts from the entries the one before it left, so
    // moving or removing one changes what the later ones should expect. An entry stays while it is
    // marked or has references; the end of caching and the last skeleton's going drop those with
    // neither.
    const std::vector<SStep> steps = {
        {"caching A and B",
         [&] {
             cache.BeginCacheing();
             Create("A", 2, true);
             Create("B", 1, true);
             cache.EndCacheing();
         },
         "1/0/2", "1/0/1", "none"},
        {"a second table for A is ignored", [&] { Create("A", 5, true); }, "1/0/2", "1/0/1", "none"},
        {"a skeleton of A takes the list",
         [&] { skeletons["A"].push_back(NewSkeleton("A")); },
         "1/1/2", "1/0/1", "none"},
        {"caching only A drops B", [&] { cache.BeginCacheing(); Create("A", 0, true); cache.EndCacheing(); },
         "1/1/2", "none", "none"},
        {"A's skeleton goes: A stays marked", [&] { skeletons["A"].clear(); }, "1/0/2", "none", "none"},
        {"a later skeleton of A takes the same list",
         [&] { skeletons["A"].push_back(NewSkeleton("A")); },
         "1/1/2", "none", "none"},
        {"unmarked B and C made outside caching", [&] { Create("B", 1, false); Create("C", 3, false); },
         "1/1/2", "0/0/1", "0/0/3"},
        {"one end of caching drops both unmarked, keeps A",
         [&] { cache.EndCacheing(); }, "1/1/2", "none", "none"},
        {"clearing unmarks the held A", [&] { cache.ClearCache(); }, "0/1/2", "none", "none"},
        {"a skeleton of C acquires C outside caching",
         [&] {
             // C has no entry at this point, so the new skeleton finds nothing to take. The call
             // below then makes an unmarked entry from its table and counts the skeleton as its
             // one reference.
             skeletons["C"].push_back(NewSkeleton("C"));
             cache.AcquireSkeletonConstraints(*skeletons["C"].back(), Table("[{ Target = \"Head\", Type = 0 }]"));
         },
         "0/1/2", "none", "0/1/1"},
        {"the last skeletons drop the unmarked entries", [&] { skeletons.clear(); }, "none", "none", "none"},
        {"left for the exit", [&] { cache.BeginCacheing(); Create("B", 2, true); Create("C", 1, false); },
         "none", "1/0/2", "0/0/1"},
    };
    for (const SStep& step : steps)
    {
        step.run();
        EXPECT_EQ(Describe("A"), step.a) << step.what;
        EXPECT_EQ(Describe("B"), step.b) << step.what;
        EXPECT_EQ(Describe("C"), step.c) << step.what;
    }
    // A resource that does not load makes nothing.
    const uint32_t count = cache.GetCount();
    cache.CreateConstraints(String("data/rigs/missing"), Table("[]"), true);
    EXPECT_EQ(cache.GetCount(), count);
    // The rest goes with the cache (ASan sees any leak).
}

namespace
{
// Runs the constraint pass of one skeleton on a worker. It keeps a plain reference, so the
// skeleton has to live until the group has been waited for.
class CConstraintJob final : public IJob
{
public:
    explicit CConstraintJob(CAnimAnimatedSkeleton& skeleton) : m_skeleton(skeleton) {}
    bool Run() override
    {
        m_skeleton.ApplyConstraints();
        return true;
    }
    const char* GetName() const override { return "constrain skeleton"; }
    uint32_t GetColor() const override { return 0xFF0000FFu; }

private:
    CAnimAnimatedSkeleton& m_skeleton;
};
} // namespace

// Half of the skeletons are constrained on this thread and the other half in jobs. Both halves
// read one list, so a pass that wrote to the shared constraints would show up as different poses
// or as a data race.
TEST_F(ConstraintsTest, SkeletonsOfOneAssetShareTheirListAndRunItInJobsAtOnce)
{
    const std::string path = "data/rigs/shared";
    Put(path.c_str(), MakeRigAsset(MakeChainRig(8, 0.2f)));
    std::string table = "[";
    // Targets run through b1 to b4, types through 0 to 2 and sources through b7 to b5: i = 5 gives
    // target b2, type 2, source b5. Weight serves types 0 and 1, while X and Z serve type 2, so
    // one element text fits them all.
    for (int i = 0; i < 8; ++i)
        table += "{ Target = \"b" + std::to_string(i % 4 + 1) + "\", Type = " + std::to_string(i % 3) +
                 ", SourceBone1 = { Name = \"b" + std::to_string(7 - i % 3) + "\", Weight = 0.5, X = 1.0, Z = 0.5 } },";
    system->GetConstraintCache().CreateConstraints(String(path.c_str()), Table(table + "]"), true);
    constexpr int kSkeletons = 16;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> serial, parallel;
    for (int i = 0; i < kSkeletons; ++i)
    {
        serial.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get()));
        parallel.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get()));
        // The same pointer, not an equal copy: the skeletons hold the cache entry's own list.
        ASSERT_EQ(parallel.back()->GetConstraints(), serial.front()->GetConstraints()) << "one shared list";
        serial.back()->ApplyConstraints();
    }
    CJobManager jobs;
    jobs.StartWorkers(3);
    // Submit gets raw pointers, so this vector keeps the jobs alive until the wait below is over.
    std::vector<std::unique_ptr<CConstraintJob>> work;
    for (auto& skeleton : parallel)
    {
        work.push_back(std::make_unique<CConstraintJob>(*skeleton));
        jobs.Submit(work.back().get(), 3, EJG_TRANSFORM_TICK_PREPARE);
    }
    // The poses may be read on this thread only after the whole group is done.
    jobs.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    jobs.StopThreads();
    for (int i = 0; i < kSkeletons; ++i)
    {
        EXPECT_EQ(parallel[size_t(i)]->GetConstraintsApplied(), 8u);
        const auto& a = serial[size_t(i)]->GetPose()->GetSyncedModel();
        const auto& b = parallel[size_t(i)]->GetPose()->GetSyncedModel();
        // Compared bit by bit with no tolerance: the same operations in the same order give the
        // same floats, whichever thread runs them.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(anim::QsTransform)), 0) << i;
    }
    const CAnimConstraintCacheEntry* entry = system->GetConstraintCache().Find(serial.front()->GetConstraintsKey());
    ASSERT_NE(entry, nullptr);
    // Serial and parallel skeletons all still hold the entry: 2 * 16 = 32.
    EXPECT_EQ(entry->references, 2 * kSkeletons);
}
