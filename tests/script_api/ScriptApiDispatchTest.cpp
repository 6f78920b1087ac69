// Dispatch rules of the script API's bindings: the instance-type error for
// every receiver that is no live object of the class, non-null marks,
// missing result classes, placeholders and the liveness of keyed wrappers.
#include "ScriptApiFixture.h"

#include <cstring>
#include <string>

#include "script/api/ScriptApiDispatch.h"
#include "entities/EntityFogVolume.h"
#include "support/WorldFakes.h"

namespace
{
struct CMarkedThing
{
    int32_t Use(CMarkedThing* other) { return other ? 7 : -1; }
    int32_t uses = 0;
};

// What the static functions below were given, for comparing two bindings.
std::string g_given;

float Numbers(int32_t i, float f, bool b, uint32_t u)
{
    g_given = std::to_string(i) + " " + std::to_string(f) + " " + (b ? "T" : "F") + " " + std::to_string(u);
    return float(i) + f;
}
const char* Texts(const char* text, int32_t i, CScriptObject object)
{
    g_given = std::string(text) + " " + std::to_string(i) + " " + (object.IsNull() ? "null" : "object");
    return text;
}
int32_t TakesVM(int32_t i, HSQUIRRELVM vm)
{
    g_given = "top " + std::to_string(sq_gettop(vm)) + " " + std::to_string(i);
    return i * 2;
}
int32_t Marked(CMarkedThing* thing, int32_t i)
{
    g_given = std::string(thing ? "thing " : "none ") + std::to_string(i);
    return i;
}
void Nothing(float f) { g_given = "nothing " + std::to_string(f); }
Vec3 Vector(float x, float y, float z)
{
    g_given = "vector";
    return Vec3(x, y, z);
}

// Binds F under name as the script API binds a static row, and under name
// + "Bound" through the bound-pointer dispatcher (the function read from the
// closure's free variable), the reference for the row's binding.
template <auto F, class Signature, uint32_t Marks = 0>
void BindBothWays(const CScriptObject& classObject, const std::string& name)
{
    ScriptApiRowBinder<CMarkedThing, EScriptApiKind::ClassFunction, Signature, Marks,
                       ScriptApiTargets::Static<F>>::Bind(classObject, name.c_str(), nullptr);
    auto function = F;
    ScriptApiDetail::BindClosure(classObject, (name + "Bound").c_str(),
                                 &ScriptApiDetail::StaticCall<decltype(function), Marks>::Dispatch, &function,
                                 sizeof function);
}

size_t RowOf(const char* className, const char* name)
{
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
        if (std::strcmp(kScriptApiRows[i].className, className) == 0 && std::strcmp(kScriptApiRows[i].name, name) == 0)
            return i;
    return kScriptApiRowCount;
}
}
CORV_SCRIPT_CLASS_NAME(CMarkedThing, "CMarkedThing");

TEST_F(ScriptApiTest, MethodsRefuseEveryReceiverThatIsNoLiveObjectOfTheirClass)
{
    for (const char* call : {"CEntity.GetId()", "CEntity.GetId.call({})", "CEntity.GetId.call(null)",
                             "CEntity.GetId.call(CPPVec())", "CEntity.Null().GetId()", "CAgent.Null().GetHeight()",
                             "CCurve2D.AddNode(1.0, 2.0, true)", "CBreakInfo.IsSuccess.call(CDecalInfo())"})
        EXPECT_EQ(ErrorOf(call), "Invalid Instance Type") << call;
    // Class functions take any receiver.
    EXPECT_EQ(ErrorOf("CEntity.GetById.call({}, 3)"), "");
}

TEST_F(ScriptApiTest, NullAndIsNullAnswerForEveryClass)
{
    EXPECT_TRUE(Eval("CAgent.IsNull(CAgent.Null())").ToBool());
    EXPECT_TRUE(Eval("CEntityCable.IsNull(null)").ToBool());
    // Another class's instance is no instance of the class.
    EXPECT_TRUE(Eval("CBehavior.IsNull(CPPVec())").ToBool());
    EXPECT_EQ(Eval("typeof CEntityFlare.Null()").ToStringConverted(), String("instance"));
}

TEST_F(ScriptApiTest, AMarkedParameterMustBeALiveInstance)
{
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const CScriptObject classObject = SqPlus::DefineCreatableClass<CMarkedThing>(vm, "CMarkedThing");
    ScriptApiRowBinder<CMarkedThing, EScriptApiKind::Method, int32_t(CMarkedThing*), 0x1,
                       ScriptApiTargets::Member<&CMarkedThing::Use>>::Bind(classObject, "Use", nullptr);
    ScriptApiRowBinder<CMarkedThing, EScriptApiKind::Method, int32_t(CMarkedThing*), 0,
                       ScriptApiTargets::Member<&CMarkedThing::Use>>::Bind(classObject, "UseUnmarked", nullptr);
    EXPECT_EQ(Eval("CMarkedThing().Use(CMarkedThing())").ToInteger(), 7);
    for (const char* call : {"CMarkedThing().Use(null)", "CMarkedThing().Use(CPPVec())", "CMarkedThing().Use()",
                             "CMarkedThing().Use({})"})
        EXPECT_EQ(ErrorOf(call), "Invalid Instance Type") << call;
    // Unmarked, the member sees the null itself.
    EXPECT_EQ(Eval("CMarkedThing().UseUnmarked(null)").ToInteger(), -1);
}

TEST_F(ScriptApiTest, MarkedPlaceholdersCheckTheirInstancesBeforeCounting)
{
    const size_t row = RowOf("CPhysicsSystemController", "PinEntity");
    ASSERT_LT(row, kScriptApiRowCount);
    EXPECT_EQ(kScriptApiRows[row].marks, 0x2u);
    // No live controller: refused before the marks; nothing counted.
    EXPECT_EQ(ErrorOf("CPhysicsSystemController(0).PinEntity(true, CEntity.Null())"), "Invalid Instance Type");
    EXPECT_EQ(m_api.GetRowCalls(row), 0u);
}

TEST_F(ScriptApiTest, PlaceholdersAnswerNeutrallyAndCountTheirCalls)
{
    // Placeholder rows of a test class (the table binds no placeholder of
    // its own once every subsystem has bound its rows).
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const CScriptObject classObject = SqPlus::DefineCreatableClass<CMarkedThing>(vm, "CMarkedThing");
    uint32_t vectorCalls = 0;
    uint32_t floatCalls = 0;
    ScriptApiRowBinder<CMarkedThing, EScriptApiKind::ClassFunction, Vec3(int32_t), 0,
                       ScriptApiTargets::Placeholder>::Bind(classObject, "Vector", &vectorCalls);
    ScriptApiRowBinder<CMarkedThing, EScriptApiKind::ClassFunction, float(int32_t), 0,
                       ScriptApiTargets::Placeholder>::Bind(classObject, "Float", &floatCalls);
    EXPECT_EQ(Eval("typeof CMarkedThing.Vector(3)").ToStringConverted(), String("instance"));
    EXPECT_EQ(Eval("CMarkedThing.Vector(3).X == 0.0").ToStringConverted(), String("true"));
    EXPECT_EQ(Eval("CMarkedThing.Float(1) == 0.0").ToStringConverted(), String("true"));
    EXPECT_EQ(vectorCalls, 2u);
    EXPECT_EQ(floatCalls, 1u);
}

TEST_F(ScriptApiTest, AResultWhoseClassIsMissingArrivesAsNull)
{
    Run("q_Lightning <- ::CEntityLightning; delete ::CEntityLightning");
    EXPECT_TRUE(Eval("q_Lightning.GetById(1) == null").ToBool());
}

TEST_F(ScriptApiTest, QSystemRegistersTheWorldObjectWithTheHost)
{
    Run("q_MyWorld <- { Name = \"w\" }; QSystem.RegisterWorld(q_MyWorld)");
    EXPECT_EQ(m_system->GetWorld().GetValue("Name").ToStringConverted(), String("w"));
}

TEST_F(ScriptApiTest, AKeptEntityWrapperIsNullOnceTheEntityIsGone)
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    m_api.SetWorld([&world] { return world.get(); });
    auto* entity = new CTestEntity(*world);
    const std::string id = std::to_string(entity->GetId());
    Run("q_Kept <- CEntity.GetById(" + id + ")");
    // Not in the world yet: no transform to read or write.
    Run("q_Kept.SetPosition(1.0, 2.0, 3.0)");
    EXPECT_FLOAT_EQ(Eval("q_Kept.GetWorldPosition().Y").ToFloat(), 0.0f);
    world->AttachEntity(*entity);
    EXPECT_FALSE(Eval("CEntity.IsNull(q_Kept)").ToBool());
    EXPECT_EQ(Eval("q_Kept.GetId()").ToInteger(), int64_t(entity->GetId()));
    Run("q_Kept.SetPosition(1.0, 2.0, 3.0)");
    EXPECT_FLOAT_EQ(Eval("q_Kept.GetPosition().Y").ToFloat(), 2.0f);
    // Not a cable: the kind's lookup finds nothing.
    EXPECT_TRUE(Eval("CEntityCable.IsNull(CEntityCable.GetById(" + id + "))").ToBool());

    // Removed, the world deletes it with its pending objects.
    entity->DetachFromWorld(*world);
    world->RemoveEntity(*entity);
    world->DeletePendingObjects();
    // A new entity, perhaps at the same address, is not the one kept.
    auto* next = new CTestEntity(*world);
    EXPECT_TRUE(Eval("CEntity.IsNull(q_Kept)").ToBool());
    EXPECT_EQ(ErrorOf("q_Kept.GetId()"), "Invalid Instance Type");
    EXPECT_FALSE(Eval("CEntity.IsNull(CEntity.GetById(" + std::to_string(next->GetId()) + "))").ToBool());
    world->RemoveEntity(*next);

    // Without a world every entity wrapper is null.
    m_api.SetWorld(nullptr);
    EXPECT_TRUE(Eval("CEntity.IsNull(CEntity.GetById(1))").ToBool());
}

TEST_F(ScriptApiTest, EntityKindsBindTheirOwnOperations)
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    m_api.SetWorld([&world] { return world.get(); });
    auto* fog = new CEntityFogVolume(*world);
    const std::string id = std::to_string(fog->GetId());
    Run("q_Fog <- CEntityFogVolume.GetById(" + id + "); q_Fog.SetDensity(0.25); q_Fog.SetScale(1.0, 2.0, 3.0);"
        "q_Fog.SetColor(0.5, 0.5, 1.0); q_Fog.SetHeightFogStart(4.0)");
    EXPECT_FLOAT_EQ(fog->GetDensity(), 0.25f);
    EXPECT_FLOAT_EQ(fog->GetHalfExtents().y, 2.0f);
    EXPECT_FLOAT_EQ(fog->GetColor().z, 1.0f);
    EXPECT_FLOAT_EQ(fog->GetHeightFogStart(), 4.0f);
    // The base class's functions reach the kind's object; the kind's own
    // lookup refuses another kind.
    EXPECT_EQ(Eval("q_Fog.GetId()").ToInteger(), int64_t(fog->GetId()));
    EXPECT_TRUE(Eval("CEntityMirror.IsNull(CEntityMirror.GetById(" + id + "))").ToBool());
    world->RemoveEntity(*fog);
    EXPECT_EQ(ErrorOf("q_Fog.SetDensity(1.0)"), "Invalid Instance Type");
}

// A static row's function is called without a bound pointer: every argument
// list reaches it as it reaches the same function read from the closure's
// free variable (conversions, wrong kinds, missing and extra arguments,
// marks, the VM's own view of the stack), with the same result or error.
TEST_F(ScriptApiTest, StaticRowsCallAsThroughTheBoundPointer)
{
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const CScriptObject classObject = SqPlus::DefineCreatableClass<CMarkedThing>(vm, "CMarkedThing");
    BindBothWays<&Numbers, float(int32_t, float, bool, uint32_t)>(classObject, "Numbers");
    BindBothWays<&Texts, const char*(const char*, int32_t, CScriptObject)>(classObject, "Texts");
    BindBothWays<&TakesVM, int32_t(int32_t, HSQUIRRELVM)>(classObject, "TakesVM");
    BindBothWays<&Marked, int32_t(CMarkedThing*, int32_t), 0x1>(classObject, "Marked");
    BindBothWays<&Nothing, void(float)>(classObject, "Nothing");
    BindBothWays<&Vector, Vec3(float, float, float)>(classObject, "Vector");
    const char* calls[] = {
        "Numbers(3, 1.5, true, 7)", "Numbers(2.9, 3, false, -1)", "Numbers(1e30, null, 1, 4294967297)",
        "Numbers(\"1\", [2], {}, CPPVec())", "Numbers(5)", "Numbers()", "Numbers(1, 2, true, 4, 5, \"extra\")",
        "Texts(\"a\", 2, {})", "Texts(\"a\")", "Texts(3, \"b\", null)", "Texts()", "Texts(\"a\", 1, [], 9)",
        "TakesVM(4)", "TakesVM()", "TakesVM(4, 5, 6)", "TakesVM(\"x\")",
        "Marked(CMarkedThing(), 3)", "Marked(null, 3)", "Marked()", "Marked(CPPVec(), 1)", "Marked(CMarkedThing())",
        "Nothing(2.5)", "Nothing()", "Nothing(\"x\", 1)",
        "Vector(1, 2, 3).Y", "Vector(1).Z", "Vector(1, 2, 3, 4).X",
        "Numbers.call({}, 1, 2.0, true, 3)", "Texts.call(null, \"r\", 1)",
    };
    auto outcome = [&](const std::string& call) {
        g_given = "-";
        const std::string text =
            "(function() { try { return \"\" + CMarkedThing." + call + "; } catch (e) { return \"E:\" + e } })()";
        const std::string result = Eval(text).ToStringConverted().GetText();
        return result + " | " + g_given;
    };
    for (const char* call : calls)
    {
        const std::string name(call, std::strchr(call, '(') - call);
        const std::string dotted = name.find('.') != std::string::npos ? name.substr(0, name.find('.')) : name;
        const std::string bound = dotted + "Bound" + std::string(call).substr(dotted.size());
        EXPECT_EQ(outcome(call), outcome(bound)) << call;
    }
    EXPECT_EQ(outcome("Numbers(3, 1.5, true, 7)"), "4.5 | 3 1.500000 T 7");
    EXPECT_EQ(outcome("TakesVM(4)"), "8 | top 2 4");
    EXPECT_EQ(outcome("Marked(null, 3)"), "E:Invalid Instance Type | -");
}
