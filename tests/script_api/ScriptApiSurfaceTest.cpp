// The script surface after a VM start: every class once, its names as the
// registration listings count them, kinds, inheritance, variables and the
// value classes' constructors.
#include "ScriptApiFixture.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/Quaternion.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/ClassType.h"
#include "script/binding/Marshal.h"
#include "script/binding/ScriptClassList.h"

namespace
{
// Distinct function names per class, as the registration listings count
// them (constructors and variables apart).
const std::map<std::string, int> kListedNames = {
    {"CPPVec", 1},           {"CPPQuat", 3},           {"CAgent", 80},          {"CBehavior", 38},
    {"CBehaviorCreature", 74}, {"CBehaviorFlyer", 39}, {"CEntity", 112},        {"CEntityLight", 47},
    {"CEntitySkinnedMesh", 105}, {"CAnimAnimatedSkeleton", 14}, {"CVar", 8},    {"CSoundInstance", 34},
    {"CCurvesManager", 16},  {"CSoundEngine", 31},     {"CAnimNode", 18},       {"CAnimNodeAnimation", 14},
    {"CAnimNodeBlend", 8},   {"CAnimNodeOverride", 7}, {"CAnimNodeSelect", 5},  {"CAnimPathManager", 21},
    {"CBlendTreeFactory", 4}, {"CAnimConstraintCache", 4}, {"CCustomAnimationCache", 5}, {"QBigBuffer", 1},
    {"QFileWriter", 3},      {"QFileList", 4},         {"QFileSystem", 7},      {"QRandom", 6},
    {"QSaveGameSystem", 18}, {"QDecal", 4},            {"CSteeringAgent", 11},  {"CBehaviorCustom", 8},
    {"CSoundInstanceProperties", 0}, {"CDecalInfo", 4}, {"CForceInfo", 11},     {"CBreakInfo", 4},
    {"CPhysicsSystemController", 68}, {"CTriggerZone", 28}, {"CPhysicsWater", 8}, {"CCollisionPhantom", 8},
    {"CMoveableTriggerZone", 6}, {"CAudioVolume", 11}, {"QInput", 12},          {"Console", 1},
    {"QVisualDebug", 11},    {"QIKBlockersManager", 2}, {"QPhysicsTrigger", 2}, {"QSystem", 21},
    {"QMenu", 54},           {"QRender", 9},           {"Debug", 35},           {"CAnimatix", 23},
    {"CAnimatixObject", 70}, {"CCurve2D", 2},          {"CGeometryRes", 3},     {"CAnimSkinnedMeshRes", 3},
    {"CHavokRes", 3},        {"CPhysicsShapeRes", 3},  {"CTextureRes", 3},      {"QAreaLoader", 104},
    {"CPhysicsContactInfo", 13}, {"QPhysic", 41},      {"CSkinnedBoneMapObject", 4}, {"QMathCPP", 1},
    {"QTimer", 3},           {"CSquirrelTreeWindow", 7}, {"CFlamethrower", 6},  {"QAlienFx", 4},
    {"QGamePad", 2},         {"CEntityLightning", 80}, {"CEntityParticleEmitter", 130}, {"CEntityCable", 19},
    {"CEntityFogVolume", 20}, {"CEntityRainBox", 27},  {"CEntityOccluder", 20}, {"CEntityMirror", 17},
    {"CEntityEnvMap", 23},   {"CEntityAnimatix", 31},  {"CEntityFlare", 33},
};
}

// Compares three sources that must agree: the table above, the row table used for registration,
// and the classes found in the running VM. The total of 1740 names is the sum of the table's
// entries, so a function added to one class changes both that class's entry and this total.
TEST_F(ScriptApiTest, EveryClassIsRegisteredOnceWithTheListedNames)
{
    ASSERT_EQ(kListedNames.size(), kScriptClassCount);
    const SScriptApiCounts& counts = m_api.GetCounts();
    EXPECT_EQ(counts.classes, 79u);
    EXPECT_EQ(counts.names, 1740u);
    EXPECT_EQ(counts.variables, 39u);
    EXPECT_EQ(counts.constructors, 11u);
    EXPECT_EQ(counts.skipped, 0u);

    // A set, because several rows may carry the same name in one class and the table counts
    // distinct names.
    std::map<std::string, std::set<std::string>> names;
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
    {
        const SScriptApiRow& row = kScriptApiRows[i];
        // Stops at the first row whose class is unknown, since the script lookup below would have
        // nothing to look in.
        ASSERT_NE(FindScriptClass(row.className), nullptr) << row.className;
        if (row.kind == EScriptApiKind::Method || row.kind == EScriptApiKind::ClassFunction)
            names[row.className].insert(row.name);
        // Each binding is in its class; a variable through its record.
        const std::string key = row.kind == EScriptApiKind::Variable ? std::string("_v") + row.name : row.name;
        // A variable is stored under its name with "_v" in front, so m_type is looked up as
        // "_vm_type". Functions and constructors use their plain name.
        EXPECT_TRUE(Eval("\"" + key + "\" in ::" + row.className).ToBool()) << row.className << "." << key;
    }
    for (const auto& [name, listed] : kListedNames)
    {
        EXPECT_EQ(Eval("typeof ::" + name).ToStringConverted(), String("class")) << name;
        // A class with no functions, such as CSoundInstanceProperties, has no entry yet; the map's
        // index operator then creates an empty set, which matches the listed 0.
        EXPECT_EQ(int(names[name].size()), listed) << name;
    }
}

// One entry per bound member type: every integer member (the decal and
// force records' and the sound properties' mode) is 64-bit and shares one
// key, and stores what a script writes in full.
TEST_F(ScriptApiTest, TheVariableTypesTableNamesEveryBoundMemberType)
{
    // The kinds are sorted before they are joined, because the order in which a script table is
    // walked is not something to rely on.
    Run("q_Kinds <- []; foreach (k, v in ::__SqTypes) q_Kinds.append(v); q_Kinds.sort();"
        "q_Text <- \"\"; foreach (v in q_Kinds) q_Text += v + \" \"");
    // Each kind is followed by a space, including the last one, so the expected text ends with a
    // space too.
    EXPECT_EQ(Eval("q_Text").ToStringConverted(), String("bool float int "));
    const std::pair<const char*, const char*> members[] = {{"CDecalInfo()", "m_envMapSource"},
                                                           {"CDecalInfo()", "m_type"},
                                                           {"CForceInfo()", "m_type"},
                                                           {"CSoundInstanceProperties()", "nMode"}};
    for (const auto& [object, name] : members)
    {
        // The number is 2 to the power of 32 plus 5. A member cut to 32 bits would read back as 5,
        // so the comparison below fails if any of these members becomes narrower.
        Run(std::string("q_O <- ") + object + "; q_O." + name + " = 4294967301");
        EXPECT_EQ(Eval(std::string("q_O.") + name).ToInteger(), 4294967301LL) << object << name;
    }
}

// A Squirrel class takes over the members of its base, so "in" finds inherited functions as well.
// The instanceof rows use the instance returned by Null(), and the negated one makes sure that the
// relation holds in one direction only: a CEntity is not a CEntityCable.
TEST_F(ScriptApiTest, DerivedClassesAnswerTheirBasesFunctions)
{
    for (const char* test : {"\"GetPin\" in CBehaviorFlyer", "\"ApplyForce\" in CBehaviorFlyer",
                             "\"SetMaxMovementMultiplier\" in CBehaviorFlyer", "\"SetParentAttachmentForBone\" in CEntityCable",
                             "CEntityCable.Null() instanceof CEntity",
                             "!(CEntity.Null() instanceof CEntityCable)", "\"IsNull\" in CMoveableTriggerZone",
                             "\"GetMasterWeightIndex\" in CAnimNodeSelect"})
        EXPECT_TRUE(Eval(test).ToBool()) << test;
}

// Each constructor picks its form by the arguments it gets. A vector accepts none, three numbers
// or a table, in which a missing key leaves 0: {X = 4, Y = 5} gives 4,5,0. A quaternion starts as
// 1,0,0,0 and takes W first, so (1, 2, 3, 4) sets W to 1.
TEST_F(ScriptApiTest, ValueClassesConstructAndCountTheirArguments)
{
    struct SCase
    {
        const char* expression;
        const char* expected;
    };
    // The longer rows are wrapped in a function that is called at once, because a local variable
    // needs a body to live in while Eval takes a single expression.
    const SCase cases[] = {
        {"(function() { local v = CPPVec(); return v.X + \",\" + v.Y + \",\" + v.Z })()", "0,0,0"},
        {"(function() { local v = CPPVec(1, 2, 3); return v.X + \",\" + v.Y + \",\" + v.Z })()", "1,2,3"},
        {"(function() { local v = CPPVec({X = 4, Y = 5}); return v.X + \",\" + v.Y + \",\" + v.Z })()", "4,5,0"},
        {"(function() { local q = CPPQuat(); return q.W + \",\" + q.X + \",\" + q.Y + \",\" + q.Z })()", "1,0,0,0"},
        {"(function() { local q = CPPQuat(1, 2, 3, 4); return q.W + \",\" + q.X + \",\" + q.Y + \",\" + q.Z })()",
         "1,2,3,4"},
        {"CBreakInfo().NewEntitiesIndex() + \",\" + CBreakInfo().IsSuccess()", "-1,false"},
        {"CSoundInstanceProperties().fRolloffRange", "-1"},
        {"CDecalInfo().m_useNormal", "true"},
        {"CPhysicsContactInfo().Hit", "false"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Eval(c.expression).ToStringConverted(), String(c.expected)) << c.expression;

    // Two numbers fit none of the accepted forms, and each class reports this with its own
    // message.
    EXPECT_EQ(ErrorOf("CPPVec(1, 2)"), "Invalid Vector Constructor arguments");
    EXPECT_EQ(ErrorOf("CPPQuat(1, 2)"), "Invalid Quaternion Constructor arguments");
    // A default constructor takes the instance only.
    EXPECT_NE(ErrorOf("CBreakInfo(1)"), "");
    // The same call without the argument succeeds, so the error before it was caused by the extra
    // argument and not by the class.
    EXPECT_EQ(ErrorOf("CBreakInfo()"), "");
}

// Writes members of several types through the script and reads them back, then looks at a
// quaternion's memory to see where the values really went.
TEST_F(ScriptApiTest, VariablesReadAndWriteTheirRecordsByTypeAndWidth)
{
    // The value for nMode is 2 to the power of 40, which only a 64-bit member can hold. W and X
    // get different values, so a mix-up of the two would show below.
    Run("q_P <- CSoundInstanceProperties(); q_P.nMode = 1099511627776; q_P.fConeVolume = 0.5;"
        "q_D <- CDecalInfo(); q_D.m_useNormal = false; q_D.m_type = 3;"
        "q_Q <- CPPQuat(); q_Q.W = 7.0; q_Q.X = 2.0");
    EXPECT_EQ(Eval("q_P.nMode").ToStringConverted(), String("1099511627776"));
    EXPECT_FLOAT_EQ(Eval("q_P.fConeVolume").ToFloat(), 0.5f);
    EXPECT_FALSE(Eval("q_D.m_useNormal").ToBool());
    EXPECT_EQ(Eval("q_D.m_type").ToInteger(), 3);

    // W is first in memory although registered last.
    const CScriptObject quaternion = Eval("q_Q");
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    quaternion.Push();
    const Quaternion* held = SqPlus::GetInstance<Quaternion>(vm, -1);
    // The pointer stays usable after the pop, because the script object above still holds a
    // reference to the instance.
    sq_poptop(vm);
    ASSERT_NE(held, nullptr);
    // Reads the first float by position instead of by name. This fails if W moves within the type,
    // even when the named members still agree with each other.
    EXPECT_EQ(reinterpret_cast<const float*>(held)[0], 7.0f);
    EXPECT_EQ(held->x, 2.0f);
}

// The methods change records that belong to the script, so their effect is checked twice: through
// the script's own getters and in the C++ object behind the instance.
TEST_F(ScriptApiTest, RecordMethodsReadAndWriteTheScriptOwnedRecords)
{
    Run("q_D <- CDecalInfo(); q_D.SetName(\"blood\"); q_D.SetDirection(0.0, 1.0, 0.0);"
        "q_F <- CForceInfo(); q_F.SetForce(1.0, 2.0, 3.0); q_F.MultiplyForce(2.0)");
    struct SCase
    {
        const char* expression;
        const char* expected;
    };
    // The class functions take the record as an argument instead of being called on it, which is
    // how a null can reach them. A missing child is reported as 4294967295, the largest unsigned
    // 32-bit number; in a 64-bit script integer it stays positive, so a script must not compare it
    // with -1.
    const SCase cases[] = {
        {"q_D.GetName()", "blood"},
        {"q_D.m_upY + \",\" + q_D.m_randomizeRotation", "1,false"},
        {"q_F.GetRange()", "-1"},
        {"CEntity.IsNull(q_F.GetEntity())", "true"},
        {"CPhysicsContactInfo.HitFraction(CPhysicsContactInfo())", "0"},
        {"CPhysicsContactInfo.ChildHit(CPhysicsContactInfo())", "4294967295"},
        // Class functions meet a missing record without a crash.
        {"CPhysicsContactInfo.ChildHit(null)", "4294967295"},
        {"CPhysicsContactInfo.TraceHitMaterial(null) == null", "true"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Eval(c.expression).ToStringConverted(), String(c.expected)) << c.expression;

    const CScriptObject force = Eval("q_F");
    force.Push();
    const CForceInfo* held = SqPlus::GetInstance<CForceInfo>(SqPlus::CurrentVM, -1);
    sq_poptop(SqPlus::CurrentVM);
    ASSERT_NE(held, nullptr);
    // Shows that the multiplication changed the script's own record and not a copy: the z of 3 set
    // above, times 2, is 6.
    EXPECT_FLOAT_EQ(held->m_force.z, 6.0f);
}
