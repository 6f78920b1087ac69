// The binding table binds every row to the engine: no row is left to a
// placeholder, and the registration counts none.
#include "ScriptApiFixture.h"

#include <string>

#include "script/api/ScriptApi.h"

TEST(ScriptApiBindingTable, NoRowIsAPlaceholder)
{
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
    {
        const SScriptApiRow& row = kScriptApiRows[i];
        EXPECT_NE(row.target, EScriptApiTarget::Placeholder)
            << row.className << "." << row.name << " is still a placeholder";
    }
}

TEST_F(ScriptApiTest, TheRegistrationCountsNoPlaceholder)
{
    EXPECT_EQ(m_api.GetCounts().placeholders, 0u);
}
