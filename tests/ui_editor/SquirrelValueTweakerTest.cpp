// The tweakables window: rows by record type, replacing and removing rows,
// hiding the empty window, and edits reaching the script's callback on a
// real VM with the value's arguments.
#include "EditorKit.h"

#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIControlVector.h"
#include "ui/editor/SquirrelValueTweaker.h"

#include <gtest/gtest.h>

namespace
{
// Each test adds records to the tweaker, edits the controls it builds for them and reads the
// outcome from two places: the stored records and the script array got. The constructor defines cb
// in the VM and takes a handle to it, and the records built here carry that handle. An edit
// reaches cb, which appends one string to got, and EvalText reads it back. Rows are addressed by
// index, so the tests depend on the order AddTweak leaves them in.
class TweakerTest : public EditorTest
{
protected:
    // Runs several frames in a row, so that work one frame leaves for the next is done before a
    // test asks for focus.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            UIFrame();
    }
    TweakerTest()
    {
        // One call appends one string, so got.len() counts calls. Arguments are joined by single
        // spaces: a vector arriving as 1, 5 and 3 is logged as "1 5 3".
        Run("got <- []\n"
            "function cb(...) { local s = \"\"; for (local k = 0; k < vargc; k++) s += (k ? \" \" : \"\") + vargv[k];"
            " got.append(s) }");
        // The lookup has to follow Run, which is what puts cb into the root table.
        callback = CScriptObject::GetRootTable().GetValue("cb");
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < tweaker.GetCount(); ++i)
            names.push_back(tweaker.GetRecord(i).name.GetText());
        return names;
    }
    // Declared before the tweaker, so it is destroyed after it and outlives the records that use
    // it.
    CScriptObject callback;
    CSquirrelValueTweaker tweaker;
};

TEST_F(TweakerTest, ATweakOfAKnownNameReplacesItsRowAtTheEnd)
{
    EXPECT_FALSE(tweaker.GetWindow());
    // The argument types choose the kind of record: 1.5f makes a float, and int32_t(3) below makes
    // an integer.
    tweaker.AddTweak(STweakValue("speed", callback, 1.5f));
    ASSERT_TRUE(tweaker.GetWindow());
    EXPECT_TRUE(tweaker.GetWindow()->IsShown());
    EXPECT_EQ(String(tweaker.GetWindow()->GetCaption()), String("Squirrel tweakables"));
    EXPECT_EQ(tweaker.GetWindow()->GetStyleFlags(), 123);
    tweaker.AddTweak(STweakValue("count", callback, int32_t(3)));
    tweaker.AddTweak(STweakValue("speed", callback, 2.5f));
    // "speed" was row 0. Its second tweak drops that row and appends a new one, which leaves two
    // rows with "count" first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"count", "speed"}));
    EXPECT_FLOAT_EQ(tweaker.FindTweak(String("speed"))->GetFloat(), 2.5f);
    // One control per row in the content, captioned with the name.
    const Ptr<CUIContainer> content = tweaker.GetWindow()->GetContent();
    EXPECT_EQ(content->GetChildMap().Count(), 2u);
    EXPECT_EQ(String(tweaker.GetControl(1)->GetHint()), String("speed"));
    EXPECT_EQ(tweaker.FindTweak(String("none")), nullptr);
}

TEST_F(TweakerTest, RemovingHidesTheEmptyWindowOnlyWhenAsked)
{
    // Runs before any window exists: the hide request has to cope with that and must not create
    // one.
    tweaker.RemoveTweak(String("nothing yet"), true);
    EXPECT_FALSE(tweaker.GetWindow());
    tweaker.AddTweak(STweakValue("a", callback, int32_t(1)));
    tweaker.AddTweak(STweakValue("b", callback, int32_t(2)));
    tweaker.RemoveTweak(String("a"), true);
    EXPECT_TRUE(tweaker.GetWindow()->IsShown()) << "a row is left";
    tweaker.RemoveTweak(String("b"), false);
    EXPECT_EQ(tweaker.GetCount(), 0u);
    EXPECT_TRUE(tweaker.GetWindow()->IsShown());
    // No row matched, and still the empty window goes.
    tweaker.RemoveTweak(String("b"), true);
    EXPECT_FALSE(tweaker.GetWindow()->IsShown());
    tweaker.AddTweak(STweakValue("c", callback, int32_t(3)));
    EXPECT_TRUE(tweaker.GetWindow()->IsShown());
}

TEST_F(TweakerTest, EachRecordGetsItsControlAndEditsCallBackWithTheValue)
{
    struct SCase
    {
        STweakValue record;
        const char* className;
        // Sets the control's value as a user edit would.
        std::function<void(CUIControl&)> edit;
        const char* called;
    };
    // Each vector case changes one component of this value, so the other two in the logged text
    // show that the whole vector is passed.
    const Vec3 v(1.0f, 2.0f, 3.0f);
    const std::vector<SCase> cases = {
        {STweakValue("int", callback, int32_t(3)), "CUIControlLineEdit",
         [](CUIControl& c) { c.SetValueFromInt(7); }, "7"},
        {STweakValue("int range", callback, int32_t(2), int32_t(0), int32_t(5)), "CUIControlLineEditWithSlider",
         [](CUIControl& c) { c.SetValueFromInt(4); }, "4"},
        {STweakValue("float", callback, 1.5f), "CUIControlLineEdit",
         [](CUIControl& c) { c.SetValueFromFloat(0.25f); }, "0.25"},
        {STweakValue("float range", callback, 0.5f, 0.0f, 1.0f), "CUIControlLineEditWithSlider",
         [](CUIControl& c) { c.SetValueFromFloat(0.75f); }, "0.75"},
        {STweakValue("vector", callback, v), "CUIControlVector",
         [](CUIControl& c) {
             auto& vector = static_cast<CUIControlVector&>(c);
             // The component is written straight into the array, so the edit has to be announced
             // by calling OnValueChanged.
             vector.values[1] = 5.0f;
             vector.OnValueChanged();
         },
         "1 5 3"},
        {STweakValue("vector range", callback, v, -1.0f, 4.0f), "CUIControlVector",
         [](CUIControl& c) {
             auto& vector = static_cast<CUIControlVector&>(c);
             // -1 is the lower bound of this range and must come through unchanged.
             vector.values[2] = -1.0f;
             vector.OnValueChanged();
         },
         "1 2 -1"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.record.name.GetText());
        // Emptied before AddTweak, so the single entry expected below also proves that adding a
        // row does not call the script.
        Run("got = []");
        tweaker.AddTweak(test.record);
        // The names are all different, so each add appends and the last index is the new row.
        const Ptr<CUIControl>& control = tweaker.GetControl(tweaker.GetCount() - 1);
        EXPECT_STREQ(control->GetClassName(), test.className);
        EXPECT_EQ(String(control->GetHint()), test.record.name);
        test.edit(*control);
        EXPECT_EQ(EvalText("got.len()"), "1");
        EXPECT_EQ(EvalText("got[0]"), test.called);
    }
    // The edit is stored in the record as well as reported: this one started at 3.
    EXPECT_EQ(tweaker.FindTweak(String("int"))->GetInt(), 7);
    EXPECT_FLOAT_EQ(tweaker.FindTweak(String("float range"))->GetFloat(), 0.75f);
    EXPECT_FLOAT_EQ(tweaker.FindTweak(String("vector"))->GetVector().y, 5.0f);
    // A bounded vector's components keep to the range.
    const auto* ranged = static_cast<const CUIControlVector*>(tweaker.GetControl(5).Get());
    ASSERT_EQ(ranged->GetSliders().Count(), 3u);
    EXPECT_FLOAT_EQ(ranged->GetEdits()[0]->maximum, 4.0f);
    EXPECT_EQ(static_cast<const CUIControlVector*>(tweaker.GetControl(4).Get())->GetSliders().Count(), 0u);
}

TEST_F(TweakerTest, AValueTypedIntoTheRowReachesTheCallback)
{
    tweaker.AddTweak(STweakValue("count", callback, int32_t(3)));
    const Ptr<CUIWindow>& window = tweaker.GetWindow();
    window->SetSkin(testSkin);
    window->Activate(true, true);
    Settle();
    auto* edit = static_cast<CUIControlLineEdit*>(tweaker.GetControl(0).Get());
    ASSERT_TRUE(edit->GrabFocus());
    // The end lies past the one-character text, so all of it is selected and typing gives 42
    // rather than 342.
    edit->SetSelection(0, 10);
    QueueChar('4');
    QueueChar('2');
    // Character 13 is Enter, which commits the typed text.
    QueueChar(13);
    UIFrame();
    // The length check turns a missing call into an empty string instead of a script error from
    // top() on an empty array.
    EXPECT_EQ(EvalText("got.len() ? got.top() : \"\""), "42");
    EXPECT_EQ(tweaker.FindTweak(String("count"))->GetInt(), 42);
}
} // namespace
