// Agent events reach the scripts' "AgentEvent" through the world's helper.
#include "script/ScriptCall.h"
#include "support/ScriptRecorder.h"
#include "world/AgentEvents.h"

#include <gtest/gtest.h>

// BeginAgentEventById fills a CScriptCall with the function name, the agent's id and the event
// code, and returns it so that more arguments can be chained. A call not made through Call() goes
// out when the object is destroyed, hence the inner scope. The later tests use Call() to see the
// failure.
TEST(AgentEvents, TheCallCarriesTheAgentTheCodeAndMore)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    {
        CScriptCall call;
        BeginAgentEventById(call, 7, 6).PushString("spotted").PushFloat(1.5f);
    }
    // The temporary dies at the end of this statement, which sends the call. The id exceeds the
    // signed 32-bit maximum and must not turn negative.
    BeginAgentEventById(*std::make_unique<CScriptCall>(), 4000000000u, 28);
    const std::vector<SRecordedCall> calls = scripts.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "AgentEvent");
    EXPECT_EQ(calls[0].self, "root");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"7", "6", "spotted", "1.5"}));
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"4000000000", "28"}));
}

TEST(AgentEvents, WithoutScriptsNothingHappens)
{
    CScriptCall call;
    BeginAgentEventById(call, 1, 2).PushInt(3);
    EXPECT_FALSE(call.Call());
}

TEST(AgentEvents, AMissingFunctionFailsQuietly)
{
    // Nothing is recorded under "AgentEvent", so the function does not exist.
    CScriptRecorder scripts;
    CScriptCall call;
    BeginAgentEventById(call, 1, 2);
    EXPECT_FALSE(call.Call());
    EXPECT_TRUE(scripts.Calls().empty());
}
