// The node and skeleton rows without an animation subsystem behind them
// (the state's neutral default): nothing is made, values are neutral and
// null instances refuse their methods. The rows over the real nodes are
// tested with the program's adapter (tests/program/animnodes).
#include "ScriptApiFixture.h"

TEST_F(ScriptApiTest, AnimNodeRowsAnswerNeutrallyWithoutAnimation)
{
    struct SCase
    {
        const char* expression;
        const char* expected;
    };
    const SCase cases[] = {
        {"::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeBlend(::CAnimAnimatedSkeleton.Null()))", "true"},
        {"::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeSelect(null))", "true"},
        {"::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeAnimation(null, \"walk\", true))", "true"},
        {"::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeOverride(null, null, null))", "true"},
        {"::CAnimNode.GetAnimationLengthStatic(\"data/anims/walk\")", "0"},
        {"::CAnimNode.GetPosition(null)", "0"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(std::string(Eval(c.expression).ToStringConverted().GetText()), c.expected) << c.expression;
    // SetupEvents without a node does nothing; methods of null instances
    // raise the instance error.
    EXPECT_EQ(ErrorOf("::CAnimNodeAnimation.SetupEvents(null, 1, 2, \"walk\", {}, null)"), "");
    EXPECT_EQ(ErrorOf("::CAnimAnimatedSkeleton.Null().GetBlendTreeRoot()"), "Invalid Instance Type");
    EXPECT_EQ(ErrorOf("::CAnimatixObject.Null().GetSpeedCurve()"), "Invalid Instance Type");
}
