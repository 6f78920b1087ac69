// The remote console's vocabulary, kept though nothing reads it: 27 texts,
// "value" twice as one body.

#include "support/ConstantListChecks.h"

#include "globals/RemoteConsoleNames.h"

#include <gtest/gtest.h>

namespace
{
TEST(RemoteConsoleNamesTest, TwentySevenTextsWithValueTwiceAsOneBody)
{
    ExpectConstantListFacts(RemoteConsoleNames, {"remote console", 27, "<?xml version=\"1.0\"?>", "p_cnt_set",
                                                 {"quarnel_remote", "1", "profilers_set_enabled"}, {"value"}});
    RemoteConsoleNames.Build();
    EXPECT_EQ(RemoteConsoleNames.Get(ERemoteConsoleName::Value).GetText(),
              RemoteConsoleNames.Get(ERemoteConsoleName::CounterValue).GetText());
    RemoteConsoleNames.Release();
}
} // namespace
