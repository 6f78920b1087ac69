#include "ScriptTestFixture.h"

TEST_F(ScriptTest, StartOpensVmWithLibraries)
{
    EXPECT_NE(vm, nullptr);
    EXPECT_EQ(Eval("typeof blob").ToStringConverted(), String("class"));
    EXPECT_EQ(Eval("typeof file").ToStringConverted(), String("class"));
    EXPECT_EQ(Eval("typeof loadfileVirtual").ToStringConverted(), String("function"));
    EXPECT_EQ(Eval("typeof format").ToStringConverted(), String("function"));
    EXPECT_EQ(Eval("typeof sqrt").ToStringConverted(), String("function"));
    EXPECT_EQ(Eval("\"system\" in getroottable()").ToBool(), false);
    EXPECT_EQ(Eval("EPhysicsLayer.EPL_Player").ToInteger(), 256);
}
