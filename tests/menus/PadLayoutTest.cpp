// The pad picture's captions, read back from the font manager's text
// records (text, position, colour, font size) on the headless UI kit, and
// the pad options page's rows following the pad over the menu harness.

#include "support/menus/MenuHarness.h"
#include "support/ui/UITestKit.h"

#include "console/definitions/SystemVars.h"
#include "core/StringTranslator.h"
#include "menus/options/GameMenuOptionsControlsPad.h"
#include "menus/options/PadLayout.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pad_layout_test
{

// Its size is less than the closest anchors are apart at kSize.
constexpr int kFontSize = 28;
// With this position and size the centre of the picture is (400, 300), the point that the caption
// anchors are measured from.
const Vec2 kPosition(100.0f, 100.0f);
const Vec2 kSize(600.0f, 400.0f);
// The top byte is the alpha, 0xC0 or 192. It is below full so that the fade test can tell a scaled
// alpha from a replaced one.
constexpr uint32_t kPrimary = 0xC0405060u;

// A caption key's short text: its name without the common prefix, at most
// seven characters, which fit 0.18 of the screen in the 28 font.
std::string Short(const std::string& key)
{
    // The prefix is removed only at the start of the key. For example
    // "UI_option_controls_key_pad_unused" becomes "pad_unused" and then "pad_unu"; a key without
    // the prefix is just cut to seven characters.
    const std::string prefix = "UI_option_controls_key_";
    return (key.rfind(prefix, 0) == 0 ? key.substr(prefix.size()) : key).substr(0, 7);
}

// Short captions, one long one where a test asks for it.
class CShortTexts : public IStringTranslator
{
public:
    // An override is looked up by the full key and returned uncut, which lets a test put in a
    // caption that is too wide.
    UniString Translate(const String& key) const override
    {
        const std::string text = key.GetText();
        const auto found = overrides.find(text);
        if (found != overrides.end())
            return UniString(found->second.c_str());
        return UniString(Short(text).c_str());
    }
    std::map<std::string, std::string> overrides;
};

// Puts the short texts in place of the global translator for one test. The destructor's body runs
// before the members are destroyed, so the old translator is back before texts goes away.
class PadLayoutTest : public UITest
{
protected:
    PadLayoutTest() { m_previous = SetStringTranslator(&texts); }
    ~PadLayoutTest() override
    {
        // The layout variables are global, so a test that swaps captions would otherwise change
        // the order the next one sees.
        for (CVar* variable : {&s_pad_layout_triggers, &s_pad_layout_buttons, &s_pad_layout_sticks})
            variable->SetString(String("0"));
        SetStringTranslator(m_previous);
    }
    // Builds a new control for each call, so it picks up the layout variables and overrides set
    // just before. Callers compare the result with exactly one set of captions, so every draw gets
    // a frame of its own.
    std::vector<SUIText> Draw(bool thirdWeapon = true)
    {
        Ptr<CPadLayout> pad(new CPadLayout(kPrimary, String("tobrin_28"), thirdWeapon));
        NextFrame();
        pad->Render(kPosition, kSize, Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
        return Texts();
    }
    std::vector<std::string> Captions(bool thirdWeapon = true)
    {
        // Keeps the drawing order, which the tests match index by index with kPadCaptions.
        std::vector<std::string> out;
        for (const SUIText& text : Draw(thirdWeapon))
            out.push_back(text.text);
        return out;
    }

    CShortTexts texts;

private:
    const IStringTranslator* m_previous = nullptr;
};

// The default captions in table order.
std::vector<std::string> DefaultCaptions()
{
    // This is the order with all three layout variables at "0" and the third weapon shown; other
    // cases are written as changes to it.
    std::vector<std::string> out;
    for (const SPadCaption& caption : kPadCaptions)
        out.push_back(Short(caption.key));
    return out;
}

TEST_F(PadLayoutTest, CaptionsStandAtTheirAnchorsInThePrimaryColour)
{
    const std::vector<SUIText> drawn = Draw();
    ASSERT_EQ(drawn.size(), size_t(kPadCaptionCount));
    const Vec2 centre = kPosition + kSize * 0.5f;
    // The distance from an anchor to its text's y is taken from the first caption instead of being
    // fixed here; the loop then requires the same distance of the others.
    const float offset = drawn[0].position.y - (centre.y + kPadCaptions[0].y * kSize.y);
    for (int32_t i = 0; i < kPadCaptionCount; ++i)
    {
        SCOPED_TRACE(drawn[size_t(i)].text);
        const SPadCaption& caption = kPadCaptions[size_t(i)];
        const SUIText& text = drawn[size_t(i)];
        const float anchorX = centre.x + caption.x * kSize.x;
        // Widening byte by byte is enough because the captions are plain ASCII.
        const float width = TextWidth(std::u16string(text.text.begin(), text.text.end()), text.size);
        // A caption either starts at its anchor or ends there. With the anchor at 550 and a width
        // of 90, the first kind is placed at x 550 and the second at 460.
        EXPECT_NEAR(caption.startsAtAnchor ? text.position.x : text.position.x + width, anchorX, 0.01f);
        EXPECT_NEAR(text.position.y - (centre.y + caption.y * kSize.y), offset, 0.01f);
        EXPECT_EQ(text.colour, kPrimary);
        EXPECT_EQ(text.size, kFontSize);
        EXPECT_EQ(text.layer, 41);
    }
}

// Only the value 1 swaps a pair; 2 and -1 leave the default order. The three pairs share no index,
// so with all variables at 1 the swaps do not affect each other.
TEST_F(PadLayoutTest, EachLayoutVariableSwapsItsPair)
{
    struct Row
    {
        const char* triggers;
        const char* buttons;
        const char* sticks;
        // Indices into kPadCaptions whose captions change places.
        std::vector<std::pair<int, int>> swapped;
    };
    const Row rows[] = {
        {"0", "0", "0", {}},
        {"1", "0", "0", {{0, 8}}},
        {"0", "1", "0", {{1, 9}}},
        {"0", "0", "1", {{7, 11}}},
        {"2", "2", "-1", {}},
        {"1", "1", "1", {{0, 8}, {1, 9}, {7, 11}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.triggers) + row.buttons + row.sticks);
        s_pad_layout_triggers.SetString(String(row.triggers));
        s_pad_layout_buttons.SetString(String(row.buttons));
        s_pad_layout_sticks.SetString(String(row.sticks));
        std::vector<std::string> expected = DefaultCaptions();
        // The anchors stay where they are and the captions move between them, so swapping the
        // expected texts by index is enough.
        for (const auto& [a, b] : row.swapped)
            std::swap(expected[size_t(a)], expected[size_t(b)]);
        EXPECT_EQ(Captions(), expected);
    }
}

TEST_F(PadLayoutTest, WithoutTheThirdWeaponItsAnchorShowsTheUnusedControl)
{
    std::vector<std::string> expected = DefaultCaptions();
    // Only this entry changes: the other captions keep their anchors and their order.
    expected[size_t(kPadThirdWeaponCaption)] = Short("UI_option_controls_key_pad_unused");
    EXPECT_EQ(Captions(false), expected);
}

TEST_F(PadLayoutTest, ATooWideCaptionStepsDownAndStillEndsAtItsAnchor)
{
    // Ten characters of the 28 font are 150 pixels, above 0.18 x 720.
    texts.overrides["UI_option_controls_key_flashlight"] = "FLASHLIGHT";
    const std::vector<SUIText> drawn = Draw();
    ASSERT_EQ(drawn.size(), size_t(kPadCaptionCount));
    // Index 14 is the flashlight caption in table order; the text check below guards against a
    // change of that order.
    const SUIText& text = drawn[14];
    ASSERT_EQ(text.text, "FLASHLIGHT");
    EXPECT_LT(text.size, kFontSize);
    const float width = TextWidth(u"FLASHLIGHT", text.size);
    // The limit is 0.18 * 720 = 129.6 pixels, with one pixel of slack.
    EXPECT_LE(width, 0.18f * ScreenHeight() + 1.0f);
    const float anchorX = kPosition.x + kSize.x * 0.5f + kPadCaptions[14].x * kSize.x;
    // The width is measured at the reduced size, so the shorter text has to start further right to
    // keep its end on the anchor.
    EXPECT_NEAR(text.position.x + width, anchorX, 0.01f);
    // The step down is made for each caption alone; the neighbour keeps the full size.
    EXPECT_EQ(drawn[13].size, kFontSize);
}

// At each window height the menu skin is made for, the control as tall as
// its picture is there (0.3 of the screen, 1.5 times as wide) with the
// skin's font of that height, the sample language's captions: no caption's
// box (its width by its font's size) meets another's.
TEST_F(PadLayoutTest, NoCaptionRunsIntoAnotherAtTheSkinsWindowHeights)
{
    // Replaces the whole map, so these captions are drawn at full length and not cut to seven
    // characters.
    texts.overrides = {{"UI_option_controls_key_attack1", "Attack"},
                       {"UI_option_controls_key_attack2", "Secondary attack"},
                       {"UI_option_controls_key_sprint", "Sprint"},
                       {"UI_option_controls_key_weapons", "Weapons"},
                       {"UI_option_controls_key_pad_menu", "Menu"},
                       {"UI_option_controls_key_weapon3", "Weapon 3"},
                       {"UI_option_controls_key_weapon2", "Weapon 2"},
                       {"UI_option_controls_key_jump_or_use", "Jump / use"},
                       {"UI_option_controls_key_weapon1", "Weapon 1"},
                       {"UI_option_controls_key_pad_look", "Look"},
                       {"UI_option_controls_key_pda", "PDA"},
                       {"UI_option_controls_key_pad_move", "Move"},
                       {"UI_option_controls_key_objectives", "Objectives"},
                       {"UI_option_controls_key_mode_prev", "Previous weapon mode"},
                       {"UI_option_controls_key_flashlight", "Flashlight"},
                       {"UI_option_controls_key_mode_next", "Next weapon mode"}};
    const std::pair<float, const char*> heights[] = {{720.0f, "tobrin_15"}, {768.0f, "tobrin_16"},
                                                     {1080.0f, "tobrin_23"}};
    for (const auto& [height, font] : heights)
    {
        SCOPED_TRACE(height);
        Ptr<CPadLayout> pad(new CPadLayout(kPrimary, String(font), true));
        NextFrame();
        // At height 720 this gives 324 by 216 pixels, and at 1080 it gives 486 by 324.
        const Vec2 size(0.45f * height, 0.3f * height);
        pad->Render(Vec2(400.0f, 100.0f), size, Vec4(0.0f, 0.0f, 1920.0f, 1080.0f));
        const std::vector<SUIText> drawn = Texts();
        ASSERT_EQ(drawn.size(), size_t(kPadCaptionCount));
        // Starting j after i visits each pair once and never compares a caption with itself.
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j)
            {
                const SUIText& a = drawn[i];
                const SUIText& b = drawn[j];
                const float aWidth = TextWidth(std::u16string(a.text.begin(), a.text.end()), a.size);
                const float bWidth = TextWidth(std::u16string(b.text.begin(), b.text.end()), b.size);
                // Two boxes are apart when one ends before the other begins on at least one axis;
                // boxes that just touch count as apart. The drawn size is used, so a caption that
                // stepped down is measured as it appears.
                const bool apart = a.position.x + aWidth <= b.position.x || b.position.x + bWidth <= a.position.x ||
                                   a.position.y + float(a.size) <= b.position.y ||
                                   b.position.y + float(b.size) <= a.position.y;
                EXPECT_TRUE(apart) << a.text << " (" << a.size << ") and " << b.text << " (" << b.size << ")";
            }
    }
}

TEST_F(PadLayoutTest, CaptionsFadeWithTheWindow)
{
    const std::pair<float, uint32_t> rows[] = {{1.0f, 0xC0u}, {0.5f, 0x60u}, {0.25f, 0x30u}, {0.0f, 0x00u}};
    for (const auto& [opacity, alpha] : rows)
    {
        SCOPED_TRACE(opacity);
        SUIAnimatixObject frame;
        frame.visible = true;
        frame.alpha = opacity;
        frame.centre = Vec2(640.0f, 360.0f);
        frame.size = Vec2(800.0f, 500.0f);
        // The window takes its opacity from this animation frame, which it finds by the name given
        // to SetFrameName below.
        animatix.frames["pad_frame"]["window"] = frame;
        Ptr<CUIWindow> window(new CUIWindow(UniString(), -1, -1));
        window->SetFrameName(String("pad_frame"));
        Ptr<CUIContainerOrder> content(new CUIContainerOrder(true, 0.0f, -1));
        content->Append(Ptr<CUIItem>(new CPadLayout(kPrimary, String("tobrin_28"), true)), UniString(), -1, true);
        window->SetContent(Ptr<CUIContainer>(content.Get()));
        window->Show(true, true);
        NextFrame();
        window->Render(Vec2(), Vec2(), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
        std::vector<uint32_t> alphas;
        // The size filter keeps the captions and leaves out text the window draws in another size.
        for (const SUIText& text : Texts())
            if (text.size == kFontSize)
                alphas.push_back(text.colour >> 24);
        // The count is checked along with the values: even at opacity 0 each caption is still
        // recorded, with alpha 0.
        EXPECT_EQ(alphas, std::vector<uint32_t>(size_t(kPadCaptionCount), alpha));
        // Hides this window and runs a frame before the next pass shows a new one under the same
        // frame name.
        window->Show(false, false);
        UIFrame();
    }
}

TEST(PadOptionsPage, RowsFollowThePadFromFrameToFrame)
{
    CMenuHarness harness(CMenuHarness::EAnswer::AtOnce);
    harness.Start();
    // The script's answer has to be in place before the page is built, because the picture is
    // checked for the third weapon as soon as the page is open.
    harness.Run("::q_World.qm_User.IsKatanaEnabled <- function() { return false; };");
    harness.SetStack({"main", "options", "options/controls"});
    harness.manager->ShowMenu(String("options/controls/pad"), 0);
    harness.Settle();
    auto* page = dynamic_cast<CGameMenuOptionsControlsPad*>(harness.manager->GetOpenPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetPadLayout()->ShowsThirdWeapon());
    ASSERT_EQ(page->GetVariableCount(), 3u);

    // A row counts as disabled only when its own flag and its control both say so; a missing row
    // or control gives false.
    auto rowStates = [&] {
        std::vector<bool> out;
        for (CVar* variable : {&s_pad_layout_triggers, &s_pad_layout_buttons, &s_pad_layout_sticks})
        {
            const auto* info = page->FindVariable(variable);
            out.push_back(info != nullptr && info->disabled && info->control && info->control->IsDisabled());
        }
        return out;
    };
    // Going from unplugged to plugged in and back on one page tests both directions of the change.
    const std::pair<bool, bool> frames[] = {{false, true}, {true, false}, {false, true}};
    for (const auto& [connected, disabled] : frames)
    {
        harness.manager->SetPadConnected(connected);
        // Nothing else runs after the pad changes, so drawing the page must itself bring the rows
        // up to date.
        page->Render(Vec2(), Vec2(), Vec4());
        EXPECT_EQ(rowStates(), std::vector<bool>(3, disabled)) << connected;
    }
}

} // namespace pad_layout_test
