// Value views over an owner of one vector: members read the live value,
// writes reach the owner's Store with the changed copy, natives taking the
// value resolve the view, and a view whose object is gone (or whose keys
// were removed) is null.
#include <cmath>
#include <cstddef>
#include <string>

#include "ScriptTestFixture.h"
#include "script/binding/ClassBinder.h"
#include "script/binding/ValueViews.h"

namespace
{
// One vector under key 5, alive or gone; Store takes finite values only.
class CVectorOwner final : public SqPlus::IValueViewKeys
{
public:
    void* Resolve(uint64_t key) override { return key == 5 && alive ? &value : nullptr; }
    void Store(uint64_t key, const void* changed) override
    {
        ++stores;
        const Vec3 v = *static_cast<const Vec3*>(changed);
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
            value = v;
    }

    Vec3 value{1.0f, 2.0f, 3.0f};
    bool alive = true;
    int stores = 0;
};

SqPlus::CValueViewClass& Views()
{
    static SqPlus::CValueViewClass views(SqPlus::ClassType<Vec3>::Get(), sizeof(Vec3));
    return views;
}

float LengthOf(Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
void Double(Vec3& v) { v = Vec3(v.x * 2.0f, v.y * 2.0f, v.z * 2.0f); }
} // namespace

class ValueViewsTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        SqPlus::ClassBinder<Vec3>("CPPVec", nullptr, true)
            .BindVar<float>(offsetof(Vec3, x), "X")
            .BindVar<float>(offsetof(Vec3, y), "Y")
            .BindVar<float>(offsetof(Vec3, z), "Z")
            .BindStatic(&LengthOf, "LengthOf")
            .BindStatic(&Double, "Double");
        Views().SetKeys(&owner);
        // p: a view of key 5; q: one of a key nothing has.
        for (const auto& [name, key] : {std::pair<const char*, uint64_t>{"p", 5}, {"q", 6}})
        {
            sq_pushroottable(vm);
            sq_pushstring(vm, name, -1);
            ASSERT_TRUE(Views().Push(vm, key));
            sq_newslot(vm, -3, SQFalse);
            sq_poptop(vm);
        }
    }
    void TearDown() override
    {
        Views().SetKeys(nullptr);
        ScriptTest::TearDown();
    }
    std::string Caught(const std::string& statement)
    {
        Run(("caught <- \"\"\ntry { " + statement + " } catch (e) { caught = e }").c_str());
        const char* text = CScriptObject::GetRootTable().GetString("caught");
        return text ? text : "";
    }

    CVectorOwner owner;
};

TEST_F(ValueViewsTest, MembersAndNativesReachTheLiveValue)
{
    EXPECT_TRUE(Eval("p instanceof CPPVec").ToBool());
    EXPECT_EQ(Eval("p.Y").ToFloat(), 2.0f);
    owner.value = Vec3(0.0f, 3.0f, 4.0f);
    EXPECT_EQ(Eval("p.Z").ToFloat(), 4.0f);
    EXPECT_EQ(Eval("CPPVec.LengthOf(p)").ToFloat(), 5.0f);
    // A member write hands the owner the whole changed value.
    Run("p.X = 6.0");
    EXPECT_EQ(owner.stores, 1);
    EXPECT_EQ(owner.value.x, 6.0f);
    EXPECT_EQ(owner.value.z, 4.0f);
    // The owner may keep what it has.
    Run("p.X = 1.0 / 0.0");
    EXPECT_EQ(owner.stores, 2);
    EXPECT_EQ(owner.value.x, 6.0f);
    // Natives taking a reference write the value itself.
    Run("CPPVec.Double(p)");
    EXPECT_EQ(owner.value.y, 6.0f);
    // A plain vector beside it keeps its own value.
    Run("::plain <- CPPVec(); ::plain.X = 2.0");
    EXPECT_EQ(Eval("plain.X").ToFloat(), 2.0f);
    EXPECT_EQ(Eval("CPPVec.LengthOf(plain)").ToFloat(), 2.0f);
    // Views are made by their owner only.
    EXPECT_NE(Caught("local v = p.getclass()()"), "");
}

TEST_F(ValueViewsTest, AViewWithoutItsObjectIsNull)
{
    struct SCase
    {
        const char* what;
        bool alive;
        bool keys;
        const char* view;
    };
    const SCase cases[] = {
        {"a key nothing has", true, true, "q"},
        {"its object gone", false, true, "p"},
        {"the keys removed", true, false, "p"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        owner.alive = c.alive;
        Views().SetKeys(c.keys ? &owner : nullptr);
        owner.stores = 0;
        const std::string view = c.view;
        EXPECT_NE(Caught("local x = " + view + ".X"), "");
        EXPECT_NE(Caught(view + ".X = 1.0"), "");
        EXPECT_EQ(owner.stores, 0);
        // Natives receive a zero value and write nothing anywhere.
        EXPECT_EQ(Eval("CPPVec.LengthOf(" + view + ")").ToFloat(), 0.0f);
        Run(("CPPVec.Double(" + view + ")").c_str());
        EXPECT_EQ(owner.value.x, 1.0f);
    }
}
