// The forms manager's hint on the manual real clock through the frame
// driver: where it is placed and when its timer restarts, the text prepared
// (placeholders, markup, lines split and wrapped, the not sign), nothing
// before the delay, the fade-in, an at-cursor hint hidden by a move past its
// limit, and the box: the menu skin's "hint" style, its fill and outline,
// or the default skin before the menus exist.
#include "support/ui/UITestKit.h"

#include "console/definitions/UserInterfaceVars.h"

#include <cmath>

namespace
{
// The fake markup parser: "<...>" goes, one format word per character kept.
class CMarkupAnimatix : public CFakeUIAnimatix
{
public:
    UniString ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format) override
    {
        std::u16string out;
        bool inTag = false;
        for (const char16_t* c = text.GetText(); *c != 0; ++c)
        {
            if (*c == u'<' || *c == u'>')
                inTag = *c == u'<';
            else if (!inTag)
                out.push_back(*c);
        }
        for (size_t i = 0; i < out.size(); ++i)
            format.PushBack(0);
        return UniString(out.c_str());
    }
};

std::string Narrow(const UniString& text)
{
    return String(text).GetText();
}
} // namespace

class UIFormsManagerHint : public UITest
{
protected:
    UIFormsManagerHint()
    {
        services.animatix = &markup;
        FreshManager();
    }
    void FreshManager()
    {
        forms = std::make_unique<CUIFormsManager>(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
        forms->MakeCurrent();
        forms->Init();
    }
    // The alpha of the hint's text in the last frame; -1 when none was drawn.
    int HintAlpha() const
    {
        for (const SUIText& text : Texts())
            if (text.text == shown)
                return int(text.colour >> 24);
        return -1;
    }
    void Show(const char* text, float delay, Vec2 position)
    {
        shown = text;
        forms->ShowHint(UniString(text), delay, position);
    }
    CMarkupAnimatix markup;
    std::string shown;
};

TEST_F(UIFormsManagerHint, PlacedAtTheCursorOrAPointAndTheTimerKeptWithinTwoPixels)
{
    struct SCase
    {
        const char* name;
        Vec2 first;
        Vec2 second;       // the same text placed again 1 s later
        bool restarted;
        Vec2 position;     // where it stands after the second
    };
    const SCase cases[] = {
        {"a point", Vec2(100, 50), Vec2(102, 48), false, Vec2(100, 50)},
        {"a point 3 pixels away", Vec2(100, 50), Vec2(100, 53), true, Vec2(100, 53)},
        {"at the cursor", Vec2(-9999, -9999), Vec2(-9999, 0), false, Vec2(40, 30)},
        {"at the cursor, then a point", Vec2(-9999, -9999), Vec2(200, 30), true, Vec2(200, 30)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshManager();
        input.mouse = Vec2(40, 30);
        Show("Tip", 0.5f, c.first);
        EXPECT_EQ(forms->IsHintAtCursor(), c.first.x < -999.0f);
        UIFrame(1.0f);
        Show("Tip", 0.5f, c.second);
        EXPECT_EQ(forms->GetHintPosition(), c.position);
        // A restarted timer shows nothing until the delay has passed again.
        UIFrame(0.25f);
        EXPECT_EQ(HintAlpha() < 0, c.restarted);
    }
    Show("", -1.0f, Vec2(-9999, -9999));
    EXPECT_EQ(forms->GetHintPosition(), Vec2(-1000, -1000)) << "an empty text hides it";
}

TEST_F(UIFormsManagerHint, TheTextIsPreparedLineByLine)
{
    menus.placeholders["[use]"] = "E";
    const std::u16string longWords(30, u'w');
    struct SCase
    {
        const char* name;
        std::u16string text;
        std::string prepared;
    };
    const SCase cases[] = {
        {"placeholders and markup", u"Press <b>[use]</b> now", "Press E now"},
        {"an empty line kept", u"one\n\ntwo", "one\n\ntwo"},
        {"the not sign holds words and shows as a blank", u"one\u00ACtwo three", "one two three"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        forms->ShowHint(UniString(c.text.c_str()), 0.0f, Vec2(10, 10));
        EXPECT_EQ(Narrow(forms->GetHintText()), c.prepared);
    }
    // Wrapped at 0.56 of the viewport height (720: 403 pixels) in the
    // default skin's font ("generic", 6 pixels a character).
    std::u16string words;
    for (int i = 0; i < 20; ++i)
        words += u"abcdefghi ";
    forms->ShowHint(UniString(words.c_str()), 0.0f, Vec2(10, 10));
    const std::string text = Narrow(forms->GetHintText());
    size_t start = 0, lines = 0;
    for (size_t end; start <= text.size(); start = end + 1, ++lines)
    {
        end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        EXPECT_LE(CUITestKit::TextWidth(std::u16string(text.begin() + long(start), text.begin() + long(end)), 10),
                  0.56f * 720.0f);
    }
    EXPECT_EQ(lines, 4u) << text;  // six words of 60 pixels a line
    EXPECT_EQ(forms->GetHintFont(), String("generic")) << "no menu skin yet: the default skin's font";
}

TEST_F(UIFormsManagerHint, NothingBeforeTheDelayThenAFadeInOverAFifthOfASecond)
{
    Show("Tip", 0.5f, Vec2(100, 50));
    const std::pair<float, int> frames[] = {
        {0.25f, -1},   // t 0.25
        {0.25f, -1},   // t 0.5: not past the start yet
        {0.05f, 64},   // t 0.55: a quarter of the way
        {0.05f, 128},  // t 0.6: half
        {0.15f, 255},  // t 0.75: full from t 0.7 on
    };
    for (const auto& [dt, alpha] : frames)
    {
        UIFrame(dt);
        EXPECT_NEAR(HintAlpha(), alpha, 1) << "at " << clocks.realTime;
    }
}

TEST_F(UIFormsManagerHint, AnAtCursorHintGoesOnceThePointerIsMoreThanSixPixelsAway)
{
    const std::pair<Vec2, bool> moves[] = {
        {Vec2(3, 3), true},    // 6: kept
        {Vec2(0, 6), true},
        {Vec2(4, 3), false},   // 7: gone
    };
    for (const auto& [offset, kept] : moves)
    {
        input.mouse = Vec2(200, 200);
        Show("Tip", 0.0f, Vec2(-9999, -9999));
        QueueMove(Vec2(200, 200) + offset);
        UIFrame(0.5f);
        EXPECT_EQ(HintAlpha() >= 0, kept) << offset.x << "," << offset.y;
        EXPECT_EQ(forms->GetHintText().IsEmpty(), !kept);
    }
}

TEST_F(UIFormsManagerHint, TheBoxIsTheHintStyleOrAFilledOutlinedBox)
{
    WriteTexture("hint_piece");
    resources->BuildTextureIndex();
    auto menuSkin = [this] {
        Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
        skin->colours = testSkin->colours;
        skin->lineHeight = 10.0f;
        skin->fonts[4] = String("tobrin_20");
        return skin;
    };
    Ptr<CUIWindowSkin> styled = menuSkin();
    styled->AddStyle(String("hint"), CUIWindowSkin::STYLE_STRETCH).AddPart(String("hint_piece"));
    Ptr<CUIWindowSkin> plain = menuSkin();
    const uint32_t inside = uint32_t(ui_color_window_inside.GetInt());
    const uint32_t primary = uint32_t(ui_color_primary.GetInt());
    struct SCase
    {
        const char* name;
        Ptr<CUIWindowSkin> skin;
        float k;           // the skin's line height
        float lineHeight;  // the hint font's
        uint32_t fill;     // 0: the style draws instead
        uint32_t outline;
    };
    const SCase cases[] = {
        {"the hint style", styled, 10.0f, 20.0f, 0, 0},
        {"fill and outline", plain, 10.0f, 20.0f, TestSkinColor("WindowHint"), TestSkinColor("Primary")},
        {"no menu skin: the default skin", Ptr<CUIWindowSkin>(), 5.0f, 10.0f, inside, primary},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        menus.skin = c.skin;
        input.mouse = Vec2(100, 100);
        Show("Tip", 0.0f, Vec2(-9999, -9999));
        UIFrame(0.5f);
        // At the cursor the box starts 2K right of and below it.
        const Vec2 box(100 + 2 * c.k, 100 + 2 * c.k);
        const float textWidth = CUITestKit::TextWidth(u"Tip", int(c.lineHeight));
        const Vec2 size(textWidth + 4 * c.k, c.lineHeight + 2 * c.k);
        if (c.fill != 0)
        {
            const auto fills = Draws().FilledRects(c.fill);
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0].min, box);
            EXPECT_EQ(fills[0].Size(), size);
            EXPECT_EQ(Draws().Outlines(c.outline).size(), 1u);
        }
        else
        {
            int boxes = 0;
            for (const SUIRectDraw& quad : Draws().TexturedQuads())
                boxes += quad.min == box && quad.Size() == size ? 1 : 0;
            EXPECT_EQ(boxes, 1);
            EXPECT_TRUE(Draws().FilledRects(TestSkinColor("WindowHint")).empty());
        }
        ASSERT_GE(HintAlpha(), 0);
        const std::vector<SUIText> texts = Texts();
        EXPECT_EQ(texts.back().position.x, box.x + 2 * c.k);
        Show("", -1.0f, Vec2(-9999, -9999));
    }
}
