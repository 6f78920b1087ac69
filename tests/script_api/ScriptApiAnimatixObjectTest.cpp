// CAnimatixObject's methods: the accessors' contract on the fake object,
// and the methods as scripts call them through the bound rows.
#include "ScriptApiFixture.h"

#include "script/api/ScriptApiAnimatixNatives.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApiState.h"
#include "support/AnimatixObjectContract.h"
#include "support/FakeAnimatixObject.h"
#include "support/FakeScriptAnimatix.h"

namespace
{
// Checks the Animatix object in two ways: a shared typed contract run directly on the fake through
// these traits, and scripts run on a small fake tree through the bound methods. The traits give
// the contract one way to build, read and time an object without knowing its fields. In the script
// tests the same tree is seen from both sides: scripts change it through q_Root and q_Bar, and the
// test reads the C++ object to see the effect. Calls going the other way, from C++ into script
// functions, are covered as well.
struct SFakeObjectTraits
{
    using Object = CFakeAnimatixObject;
    static std::unique_ptr<Object> MakeRoot(const char* name) { return std::make_unique<Object>(name); }
    static Object& AddChild(Object& parent, const char* name) { return parent.AddChild(name); }
    static uint32_t ChildCount(Object& object) { return object.GetChildCount(); }
    static std::vector<std::pair<float, float>> Keys(Object& object, EAnimatixCurve curve)
    {
        // The pointer is dereferenced after the switch, which has no default, so a curve added to
        // the enum needs its own case here.
        const CCurve2D* keys = nullptr;
        switch (curve)
        {
        case EAnimatixCurve::Alpha: keys = &object.alpha; break;
        case EAnimatixCurve::AlphaTest: keys = &object.alphaTest; break;
        case EAnimatixCurve::Rotation: keys = &object.rotation; break;
        case EAnimatixCurve::Scale: keys = &object.scale; break;
        case EAnimatixCurve::ScaleY: keys = &object.scaleY; break;
        case EAnimatixCurve::ColourPosition: keys = &object.colourPosition; break;
        }
        return Object::KeysOf(*keys);
    }
    static void SetTimeline(Object& object, const SAnimatixTimeline& t)
    {
        // The contract's timeline is copied field by field; a field added to it has to be copied
        // here too, or the fake keeps its old value.
        object.length = t.length;
        object.start = t.start;
        object.time = t.time;
        object.reversed = t.reversed;
        object.loop = t.loop;
        object.loopsRepeat = t.loopsRepeat;
        object.loopsDone = t.loopsDone;
    }
};
}

// The tests of the contract are written once, against the traits; another object type can run them
// by supplying its own traits under another prefix.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, AnimatixObjectContract, SFakeObjectTraits);

namespace
{
// A player whose play 1 shows a fake tree root > hud > bar.
class CTreePlayer : public CFakeScriptAnimatix
{
public:
    // AddChild returns the new child, so the second call hangs bar under hud and not under root.
    CTreePlayer() : root("root") { root.AddChild("hud").AddChild("bar"); }
    // Play 1 is answered without any start, so the tests need no file. Other ids give null, which
    // scripts see as the null object.
    Object* GetById(int32_t play) override { return play == 1 ? &root : nullptr; }
    CFakeAnimatixObject root;
};

class ScriptApiAnimatixObjectTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAnimatix(&player);
        // bar is a grandchild of root, so FindItem has to search below the direct children.
        Run("q_Root <- ::CAnimatixObject.GetById(1); q_Bar <- q_Root.FindItem(\"bar\")");
    }
    // Converting first lets numbers and booleans be compared as text too, such as "2" or "3 true".
    std::string Text(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }

    CTreePlayer player;
};

TEST_F(ScriptApiAnimatixObjectTest, ScriptsReadAndDriveTheTree)
{
    EXPECT_EQ(Text("q_Bar.GetFullName()"), "root.hud.bar");
    // Parents are counted upwards from the object: 0 is hud, the direct parent, and 1 is root.
    EXPECT_EQ(Text("q_Bar.GetParentName(0)"), "hud");
    EXPECT_EQ(Text("q_Bar.GetParent(1).GetFullName()"), "root");
    Run("q_Bar.SetTexture(\"hud_bar\"); q_Bar.SetText(\"ammo\"); q_Bar.SetSize(12.5, 3); q_Bar.SetPosition(1, 2)");
    EXPECT_EQ(Text("q_Bar.GetTexture()"), "hud_bar");
    EXPECT_EQ(Text("q_Bar.GetText()"), "ammo");
    EXPECT_EQ(Eval("q_Bar.SizeX()").ToFloat(), 12.5f);
    EXPECT_EQ(Eval("q_Bar.GetPosition().Y").ToFloat(), 2.0f);
    Run("q_Bar.SetColorWithAlpha(0x80FF8040); q_Bar.BlendAlpha(0.25, 1.0)");
    // The start colour comes back without its top byte: 0x80FF8040 was set and 0x00FF8040 is read.
    EXPECT_EQ(Eval("q_Bar.GetStartColor()").ToInteger(), 0x00FF8040);
    CFakeAnimatixObject& bar = player.root.Child(0).Child(0);
    // BlendAlpha(0.25, 1.0) leaves two nodes on the alpha curve, the first with the value 0.25.
    ASSERT_EQ(bar.alpha.GetNodes().Count(), 2u);
    EXPECT_EQ(bar.alpha.GetNodes()[0].position.y, 0.25f);
    // The bound variable reads the object.
    EXPECT_TRUE(Eval("q_Bar.visible").ToBool());
}

TEST_F(ScriptApiAnimatixObjectTest, ObjectEventsReachAgentEventWithTheObject)
{
    // The handler joins its arguments with spaces, so one string comparison checks all seven and
    // their order.
    Run("q_Events <- []; function AgentEvent(id, code, kind, objectId, object, name, param) {"
        " ::q_Events.append(id + \" \" + code + \" \" + kind + \" \" + objectId + \" \" + object.GetFullName() +"
        " \" \" + name + \" \" + param); }");
    CFakeAnimatixObject& bar = player.root.Child(0).Child(0);
    // The caller gives five values; the code 19 and the kind "AnimatixEvent" are added on the way.
    // The object arrives as a script instance, which is why the handler can call GetFullName on
    // it.
    ScriptApiNatives::SendAnimatixEvent(7, &bar, "bar", "mouse_down", 0);
    // The id goes unsigned: -1 arrives as 4294967295.
    ScriptApiNatives::SendAnimatixEvent(-1, &player.root, "root", "key_down", 13);
    EXPECT_EQ(Text("q_Events.len()"), "2");
    EXPECT_EQ(Text("q_Events[0]"), "7 19 AnimatixEvent bar root.hud.bar mouse_down 0");
    EXPECT_EQ(Text("q_Events[1]"), "4294967295 19 AnimatixEvent root root key_down 13");
}

TEST_F(ScriptApiAnimatixObjectTest, APanelsCursorReachesTheUserObject)
{
    // Without a world object nothing is called.
    ScriptApiNatives::NoticeAnimatixPanelActive(3, true);
    // The function runs with qm_User as its environment, so the list is reached through the root
    // with "::".
    Run("q_Calls <- []; q_World <- { qm_User = { function EntityAnimatixActiveChanged(id, onPanel) {"
        " ::q_Calls.append(id + \" \" + onPanel); } } }");
    CScriptSystem::GetCurrent()->RegisterWorld(Eval("q_World"));
    ScriptApiNatives::NoticeAnimatixPanelActive(3, true);
    ScriptApiNatives::NoticeAnimatixPanelActive(4, false);
    EXPECT_EQ(Text("q_Calls.len()"), "2");
    EXPECT_EQ(Text("q_Calls[0]"), "3 true");
    EXPECT_EQ(Text("q_Calls[1]"), "4 false");
    // The script system is reached through GetCurrent and not owned by this test, so the world is
    // replaced by an empty object at the end.
    CScriptSystem::GetCurrent()->RegisterWorld(CScriptObject());
}

TEST_F(ScriptApiAnimatixObjectTest, ScriptsKeyTheObjectsCurves)
{
    CFakeAnimatixObject& bar = player.root.Child(0).Child(0);
    struct SCase
    {
        const char* getter;
        const CCurve2D* curve;
    };
    // Each getter is paired with the field it must reach. The names do not always match:
    // GetColorCurve keys colourPosition.
    const SCase cases[] = {{"GetAlphaCurve", &bar.alpha},       {"GetColorCurve", &bar.colourPosition},
                           {"GetPositionCurve", &bar.position}, {"GetRotationCurve", &bar.rotation},
                           {"GetSpeedCurve", &bar.speed}};
    for (const SCase& c : cases)
    {
        // The getter is called afresh for every step, so the nodes only add up if it hands out the
        // object's own curve and not a copy.
        const std::string curve = std::string("q_Bar.") + c.getter + "()";
        Run(curve + ".AddNode(0.0, 0.5, false); " + curve + ".AddNode(1.0, 0.25, true)");
        EXPECT_EQ(CFakeAnimatixObject::KeysOf(*c.curve),
                  (std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {1.0f, 0.25f}}))
            << c.getter;
        // AddNode's third argument ends up as the node's isBreak flag; it was true for the second
        // node.
        EXPECT_TRUE(c.curve->GetNodes()[1].isBreak) << c.getter;
        Run(curve + ".Clear()");
        EXPECT_TRUE(c.curve->IsEmpty()) << c.getter;
    }
    // An object without curves of its own (the neutral default) gives an
    // instance around null, which refuses its methods.
    IScriptAnimatixObject plain;
    EXPECT_EQ(plain.GetAlphaCurve(), nullptr);
    EXPECT_EQ(ErrorOf("::CAnimatixObject.Null().GetAlphaCurve()"), "Invalid Instance Type");
}

TEST_F(ScriptApiAnimatixObjectTest, ChildrenThroughTheScript)
{
    Run("q_New <- q_Root.CreateItem(\"extra\")");
    EXPECT_EQ(Text("q_New.GetFullName()"), "root.extra");
    // hud was there already, so the new item makes two.
    EXPECT_EQ(player.root.GetChildCount(), 2u);
    // A null child, a foreign one, then the new one.
    EXPECT_FALSE(Eval("q_Root.DeleteChild(::CAnimatixObject.Null())").ToBool());
    // q_Bar belongs to the same tree but sits under hud; only a direct child can be deleted, and
    // the refusal leaves the tree as it was.
    EXPECT_FALSE(Eval("q_Root.DeleteChild(q_Bar)").ToBool());
    EXPECT_TRUE(Eval("q_Root.DeleteChild(q_New)").ToBool());
    EXPECT_EQ(player.root.GetChildCount(), 1u);
    Run("q_Root.DeleteChildren()");
    EXPECT_EQ(player.root.GetChildCount(), 0u);
    // Methods on an instance around nothing are refused.
    EXPECT_EQ(ErrorOf("::CAnimatixObject.Null().GetFullName()"), "Invalid Instance Type");
}
}
