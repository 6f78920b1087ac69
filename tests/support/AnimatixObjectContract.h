#pragma once
// What scripts rely on of a 2D animation object's accessors (the methods of
// CAnimatixObject), as a typed test suite: the fake player's objects pass
// it now, and the 2D animation player's objects are instantiated against it
// when they come. A traits type gives how to build a tree and read what the
// accessors do not show:
//   using Object = ...;                       derived from IScriptAnimatixObject
//   static std::unique_ptr<Object> MakeRoot(const char* name);
//   static Object& AddChild(Object& parent, const char* name);
//   static uint32_t ChildCount(Object& object);
//   static std::vector<std::pair<float, float>> Keys(Object& object, EAnimatixCurve curve);
//                                             (position, first value) per key
//   static void SetTimeline(Object& object, const SAnimatixTimeline& timeline);

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/curves/Curve2D.h"
#include "script/api/ScriptAnimatixObject.h"

enum class EAnimatixCurve
{
    Alpha,
    AlphaTest,
    Rotation,
    Scale,
    ScaleY,
    ColourPosition,
};

struct SAnimatixTimeline
{
    float length = 10.0f;
    float start = 0.0f;
    float time = 0.0f;
    bool reversed = false;
    bool loop = false;
    int32_t loopsRepeat = 0;
    int32_t loopsDone = 0;
};

template <class Traits>
class AnimatixObjectContract : public ::testing::Test
{
protected:
    using Object = typename Traits::Object;
    using Keys = std::vector<std::pair<float, float>>;

    // root > hud > bar, root > menu.
    void SetUp() override
    {
        root = Traits::MakeRoot("root");
        hud = &Traits::AddChild(*root, "hud");
        bar = &Traits::AddChild(*hud, "bar");
        menu = &Traits::AddChild(*root, "menu");
    }
    static std::string Text(const String& text) { return text.GetText(); }

    std::unique_ptr<Object> root;
    Object* hud = nullptr;
    Object* bar = nullptr;
    Object* menu = nullptr;
};

TYPED_TEST_SUITE_P(AnimatixObjectContract);

TYPED_TEST_P(AnimatixObjectContract, NamesAndAncestors)
{
    EXPECT_EQ(this->Text(this->bar->GetFullName()), "root.hud.bar");
    EXPECT_EQ(this->Text(this->root->GetFullName()), "root");
    EXPECT_EQ(this->bar->GetParent(0), this->hud);
    EXPECT_EQ(this->bar->GetParent(-3), this->hud);
    EXPECT_EQ(this->bar->GetParent(1), this->root.get());
    EXPECT_EQ(this->bar->GetParent(2), nullptr);
    EXPECT_EQ(this->Text(this->bar->GetParentName(1)), "root");
    EXPECT_EQ(this->Text(this->bar->GetParentName(5)), "");
    EXPECT_EQ(this->root->FindItem("bar"), this->bar);
    EXPECT_EQ(this->root->FindItem("nothing"), nullptr);
}

TYPED_TEST_P(AnimatixObjectContract, CurveSettersLeaveTheirKeys)
{
    using K = typename TestFixture::Keys;
    typename TypeParam::Object& o = *this->bar;
    o.SetColorWithAlpha(int32_t(0x80FF8040u));
    EXPECT_EQ(uint32_t(o.GetStartColor()), 0x00FF8040u);
    const K alpha = TypeParam::Keys(o, EAnimatixCurve::Alpha);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_NEAR(alpha[0].second, 0.50196f, 1e-5f);
    o.SetRotation(3.14159265f);
    const K rotation = TypeParam::Keys(o, EAnimatixCurve::Rotation);
    ASSERT_EQ(rotation.size(), 1u);
    EXPECT_NEAR(rotation[0].second, 0.5f, 1e-5f);
    // BlendAlpha leaves exactly its two keys, whatever the curve held.
    o.SetAlphaTest2(0.1f, 0.9f);
    o.BlendAlpha(0.2f, 1.0f);
    EXPECT_EQ(TypeParam::Keys(o, EAnimatixCurve::Alpha), (K{{0.0f, 0.2f}, {1.0f, 1.0f}}));
    EXPECT_EQ(TypeParam::Keys(o, EAnimatixCurve::AlphaTest), (K{{0.0f, 0.1f}, {1.0f, 0.9f}}));
    o.SetScaleXY(2.0f, 3.0f);
    EXPECT_EQ(TypeParam::Keys(o, EAnimatixCurve::ScaleY), (K{{0.0f, 3.0f}}));
    o.SetScale(4.0f);
    EXPECT_EQ(TypeParam::Keys(o, EAnimatixCurve::Scale), (K{{0.0f, 4.0f}}));
}

// The curve getters give the object's own curves: one curve per track for
// the object's life, empty until something keys it, and what a setter or
// the script's AddNode does to it shows in the other.
TYPED_TEST_P(AnimatixObjectContract, CurveGettersGiveTheObjectsCurves)
{
    typename TypeParam::Object& o = *this->bar;
    using Getter = CCurve2D* (IScriptAnimatixObject::*)();
    const Getter getters[] = {&IScriptAnimatixObject::GetAlphaCurve, &IScriptAnimatixObject::GetColorCurve,
                              &IScriptAnimatixObject::GetPositionCurve, &IScriptAnimatixObject::GetRotationCurve,
                              &IScriptAnimatixObject::GetSpeedCurve};
    std::vector<CCurve2D*> curves;
    for (Getter getter : getters)
    {
        CCurve2D* curve = (o.*getter)();
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ((o.*getter)(), curve) << "the same curve every call";
        EXPECT_TRUE(curve->IsEmpty());
        for (CCurve2D* other : curves)
            EXPECT_NE(other, curve) << "one curve per track";
        curves.push_back(curve);
    }
    o.SetAlpha(0.3f);
    ASSERT_EQ(o.GetAlphaCurve()->GetNodes().Count(), 1u);
    EXPECT_FLOAT_EQ(o.GetAlphaCurve()->GetNodes()[0].position.y, 0.3f);
    o.SetColorPosition(0.7f);
    ASSERT_EQ(o.GetColorCurve()->GetNodes().Count(), 1u);
    EXPECT_FLOAT_EQ(o.GetColorCurve()->GetNodes()[0].position.y, 0.7f);
    o.SetRotation(3.14159265f);
    EXPECT_NEAR(o.GetRotationCurve()->GetNodes()[0].position.y, 0.5f, 1e-5f);
    // A second key on the position curve: GetPosition no longer answers it.
    o.SetPosition(4.0f, 5.0f);
    EXPECT_EQ(o.GetPosition().x, 4.0f);
    o.GetPositionCurve()->AddPlainKey(Vec2(6.0f, 7.0f), false, -1.0f);
    EXPECT_EQ(o.GetPosition().x, 0.0f);
    EXPECT_TRUE(o.GetSpeedCurve()->IsEmpty());
}

TYPED_TEST_P(AnimatixObjectContract, PositionOnlyFromASingleKey)
{
    typename TypeParam::Object& o = *this->bar;
    o.SetPosition(3.0f, 4.0f);
    const Vec3 p = o.GetPosition();
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TYPED_TEST_P(AnimatixObjectContract, TimelineEnds)
{
    struct SCase
    {
        SAnimatixTimeline timeline;
        bool final;
    } cases[] = {
        {{2.0f, 1.0f, 3.5f, false, false, 0, 0}, true},
        {{2.0f, 1.0f, 2.5f, false, false, 0, 0}, false},
        {{2.0f, 1.0f, 0.5f, true, false, 0, 0}, true},
        {{2.0f, 1.0f, 0.5f, false, false, 0, 0}, false},
        {{2.0f, 0.0f, 99.0f, false, true, 0, 5}, false},
        {{2.0f, 0.0f, 0.0f, false, true, 2, 1}, false},
        {{2.0f, 0.0f, 0.0f, false, true, 2, 2}, true},
    };
    for (const auto& c : cases)
    {
        TypeParam::SetTimeline(*this->bar, c.timeline);
        EXPECT_EQ(this->bar->IsFinal(), c.final) << c.timeline.time << (c.timeline.loop ? " loop" : "");
    }
}

TYPED_TEST_P(AnimatixObjectContract, ChildrenAreCreatedAndDeleted)
{
    typename TypeParam::Object& r = *this->root;
    IScriptAnimatixObject* first = r.CreateItem("first");
    IScriptAnimatixObject* last = r.CreateItem("last");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(this->Text(first->GetFullName()), "root.first");
    EXPECT_EQ(TypeParam::ChildCount(r), 4u);
    // A middle child, the last one, a foreign one and null.
    EXPECT_TRUE(r.DeleteChild(first));
    EXPECT_EQ(r.FindItem("first"), nullptr);
    EXPECT_EQ(r.FindItem("last"), last);
    EXPECT_TRUE(r.DeleteChild(last));
    EXPECT_FALSE(r.DeleteChild(this->bar)) << "a grandchild is no child";
    EXPECT_FALSE(r.DeleteChild(nullptr));
    EXPECT_EQ(TypeParam::ChildCount(r), 2u);
    EXPECT_EQ(r.FindItem("menu"), this->menu);
    r.DeleteChildren();
    EXPECT_EQ(TypeParam::ChildCount(r), 0u);
    EXPECT_EQ(r.FindItem("hud"), nullptr);
}

REGISTER_TYPED_TEST_SUITE_P(AnimatixObjectContract, NamesAndAncestors, CurveSettersLeaveTheirKeys,
                            CurveGettersGiveTheObjectsCurves,
                            PositionOnlyFromASingleKey, TimelineEnds, ChildrenAreCreatedAndDeleted);
