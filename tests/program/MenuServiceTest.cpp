// The program's menu service on its own: the scripts' QMenu face keeps the
// loading level name's contract and answers not initialised (the scripts'
// LoadMap runs inline meanwhile), the UI's and the texts' key placeholders
// follow the key bindings, and the save system's notice waits for the next
// page.
#include "program/MenuService.h"

#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "support/ScriptServiceContracts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Wide(const UniString& text) { return std::u16string(text.GetText(), size_t(text.Length())); }

class MenuServiceTest : public testing::Test
{
protected:
    MenuServiceTest() : menus(Links())
    {
        bindings.SetDevices(&mouse, &pad);
        bindings.RegisterKeysAndActions();
    }
    SMenuServiceLinks Links()
    {
        SMenuServiceLinks links;
        links.bindings = &bindings;
        links.mouse = &mouse;
        links.pad = &pad;
        return links;
    }

    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
    CMenuService menus;
};
} // namespace

TEST_F(MenuServiceTest, TheScriptsFaceKeepsTheLevelNameAndAnswersInitialised)
{
    ExpectLoadingLevelNameContract(menus.GetScriptSide());
    menus.Initialize(false);
    EXPECT_TRUE(menus.GetManager().IsInitialized());
    // The scripts leave their loads' steps to the loading thread.
    EXPECT_TRUE(menus.GetScriptSide().IsInitialized());
}

// Both faces replace a bound command's placeholder by the key's name and
// leave an unknown one; rebinding shows at once.
TEST_F(MenuServiceTest, KeyPlaceholdersFollowTheBindings)
{
    const UniString text(u"Jump: $KEY_JUMP$, $KEY_NOTHING$");
    ASSERT_TRUE(bindings.Bind(String("space"), String("+jump"), true));
    const std::u16string ui = Wide(menus.GetUISide().ReplaceKeyPlaceholders(text));
    EXPECT_EQ(ui, Wide(menus.GetAnimatixSide().ReplaceKeyPlaceholders(text)));
    EXPECT_EQ(ui.find(u"$KEY_JUMP$"), std::u16string::npos);
    EXPECT_NE(ui.find(u"SPACE"), std::u16string::npos) << std::string(ui.begin(), ui.end());
    EXPECT_NE(ui.find(u"$KEY_NOTHING$"), std::u16string::npos);

    ASSERT_TRUE(bindings.Bind(String("space"), String(), true));
    ASSERT_TRUE(bindings.Bind(String("e"), String("+jump"), true));
    const std::u16string rebound = Wide(menus.GetUISide().ReplaceKeyPlaceholders(text));
    EXPECT_EQ(rebound.find(u"SPACE"), std::u16string::npos);
    EXPECT_NE(rebound, ui);
}

TEST_F(MenuServiceTest, TheSaveSystemsNoticeWaitsForTheNextPage)
{
    // Kept as its key: the language tables may not be read yet.
    menus.SetPendingNotice(String("UI_info_restart_required"));
    EXPECT_STREQ(menus.GetManager().GetPendingNoticeKey().GetText(), "UI_info_restart_required");
}
