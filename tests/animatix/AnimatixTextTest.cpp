// The text of 2D animation objects: building, the script setters, the
// display-time rule, the tags, the font size search, wrapping and the
// layout cache.
#include <algorithm>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"
#include "console/definitions/SystemVars.h"

namespace
{
// Brings texts to a standard string, which the test macros can compare and print unit by unit.
std::u16string Units(const UniString& text)
{
    return ToUnits(text);
}

struct STextRig : CAnimatixRig
{
    STextRig()
        : root(MakeObject("root"))
    {
        // Each Run adds 0.01, so the label stays far inside this timeline however often a test
        // updates it.
        root->timelineLength = 1000.0f;
        label = AddObject(*root.root, "label");
        label->base_size_type = 2;
        // Type 2 is pixels, so the label is 400 by 60; the font size search takes its shares from
        // this height of 60.
        label->base_size = Vec2(400, 60);
        localization.SetString(String("greeting"), UniString("Hello"));
        // Holds a key token inside a translated text, so the tests can see that tokens are
        // replaced after the translation is looked up.
        localization.SetString(String("jump"), UniString("Jump $KEY$"));
    }
    // Moves the clock on before each update, so no two updates of a rig share a time.
    void Run() { root->Update(false, time += 0.01f, canvas, nullptr); }

    float time = 0.0f;
    CAnimatixObject::CState canvas = ScreenCanvas();
    STreeHold root;
    CAnimatixObject* label = nullptr;
};

// Restores a console variable's text when the test ends.
struct SVarHold
{
    // The old text is stored in the initializer list, before the body overwrites the variable.
    SVarHold(CVar& var, const char* value) : var(var), old(var.GetString()) { var.SetString(String(value)); }
    // Runs on every way out of the scope, also when a fatal check returns from the test early.
    ~SVarHold() { var.SetString(old); }
    CVar& var;
    String old;
};
} // namespace

TEST(AnimatixText, BuildText)
{
    // BuildText takes no rig, yet it needs this one alive: its translations come from the strings
    // the constructor has set.
    STextRig rig;
    const struct
    {
        const char* in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"LOC:greeting", u"Hello"},
        {"dropped LOC:greeting", u"Hello"},
        {"LOC:missing", u"missing"},
        {"LOC:jump", u"Jump <BTN3>   </BTN>"},
        {"Press $KEY$", u"Press <BTN3>   </BTN>"},
    };
    // Text before "LOC:" is thrown away, and a key without a translation gives the key itself.
    // "LOC:jump" passes through both steps: first the translation "Jump $KEY$", then the button
    // tag in place of the token.
    for (const auto& c : cases)
        EXPECT_EQ(Units(BuildText(UniString(c.in))), c.out) << c.in;
}

TEST(AnimatixText, SetTextAndPrintf)
{
    STextRig rig;
    CAnimatixObject& o = *rig.label;
    const struct
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and get the label as
        // their argument.
        void (*run)(CAnimatixObject&);
        std::u16string text;
    } cases[] = {
        {"block cut", [](CAnimatixObject& x) { x.SetText("a%[[b %1]]%c"); }, u"ac"},
        {"first block only", [](CAnimatixObject& x) { x.SetText("a%[[b]]%c%[[d]]%e"); }, u"ac%[[d]]%e"},
        {"block without end", [](CAnimatixObject& x) { x.SetText("a%[[b"); }, u"a%[[b"},
        {"end before the block", [](CAnimatixObject& x) { x.SetText("a]]%b%[[c"); }, u"a]]%b%[[c"},
        {"key", [](CAnimatixObject& x) { x.SetText("LOC:greeting"); }, u"Hello"},
        {"missing key", [](CAnimatixObject& x) { x.SetText("LOC:nope"); }, u"nope"},
        {"printf keeps the block", [](CAnimatixObject& x) { x.SetTextPrintf1("a%[[b %1]]%c", "X"); }, u"ab Xc"},
        {"printf of keys", [](CAnimatixObject& x) { x.SetTextPrintf1("LOC:greeting", "x"); }, u"Hello"},
        {"printf argument built", [](CAnimatixObject& x) { x.SetTextPrintf1("%1!", "LOC:greeting"); }, u"Hello!"},
        {"printf two", [](CAnimatixObject& x) { x.SetTextPrintf2("%2-%1-%2", "a", "b"); }, u"b-a-b"},
        {"printf three", [](CAnimatixObject& x) { x.SetTextPrintf3("%1%2%3%4", "a", "b", "c"); }, u"abc%4"},
    };
    // The cases share one label. This works because each setter replaces the whole text, so
    // nothing of the case before remains.
    for (const auto& c : cases)
    {
        // "%[[" and "]]%" enclose an optional block. SetText drops the first block with its
        // content; the printf forms drop just the marks and fill in the numbers, so "a%[[b %1]]%c"
        // gives "ac" or "ab Xc". A number without an argument, such as %4, stays in the text.
        c.run(o);
        EXPECT_EQ(Units(o.text), c.text) << c.what;
    }
}

TEST(AnimatixText, DisplayTime)
{
    STextRig rig;
    // The expected values fit a base of 2 plus 0.2 for each word of up to three letters and 0.5
    // for the longer words used here: 2 + 0.2 + 0.2 + 0.5 = 2.9.
    EXPECT_FLOAT_EQ(GetLocStringDefaultTime("ab abc abcdef"), 2.9f);
    EXPECT_FLOAT_EQ(GetLocStringDefaultTime(""), 2.0f);
    // Empty pieces between blanks add nothing; tags are dropped.
    EXPECT_FLOAT_EQ(GetLocStringDefaultTime("ab  <BTN>x</BTN>"), 2.4f);
    // The unit U+00AC parts words like a blank: two words of two letters give 2.4, where a single
    // word of five would give 2.5.
    EXPECT_FLOAT_EQ(GetLocStringDefaultTime(UniString(u"ab\u00ACcd")), 2.4f);
    EXPECT_FLOAT_EQ(GetLocStringDefaultTime("LOC:greeting"), 2.5f);
}

TEST(AnimatixText, ParseTextTags)
{
    const uint32_t colour = 0xFFABCDEFu;
    // The top byte of an attribute holds the tag's value, so the colour's own alpha has to be
    // masked out before the two are joined.
    const uint32_t rgb = colour & 0xFFFFFFu;
    const struct
    {
        const char* what;
        std::u16string in, out;
        // Values of the attributes, empty when none were made.
        std::vector<uint32_t> values;
        // True once a complete opening tag with a value of up to 32 is seen, even if its closing
        // tag is missing. <BTN32> reaches 33 and no longer counts as a button.
        bool buttons;
    } cases[] = {
        {"button", u"a<BTN>b</BTN>c", u"abc", {0, 1, 0}, true},
        {"button 31", u"<BTN31>x</BTN>", u"x", {32}, true},
        {"button 32 is a run value", u"<BTN32>x</BTN>", u"x", {33}, false},
        {"run", u"<I>ab</I>", u"ab", {33, 33}, false},
        {"run 2", u"x<I2>y</I>", u"xy", {0, 35}, false},
        {"adjacent", u"<BTN>a</BTN><BTN2>b</BTN>", u"ab", {1, 3}, true},
        {"both kinds", u"<I>a</I><BTN>b</BTN>", u"ab", {33, 1}, true},
        {"empty enclosure", u"a<BTN></BTN>b", u"ab", {0, 0}, true},
        {"unterminated", u"<BTN>a", u"<BTN>a", {}, true},
        {"no end of the opening tag", u"a<BTN", u"a<BTN", {}, false},
        {"closing inside the opening tag", u"<I</I>x>", u"<I</I>x>", {}, false},
        {"inverted", u"</BTN>a<BTN>", u"</BTN>a<BTN>", {}, true},
        {"second unterminated", u"<BTN>a</BTN><BTN>b", u"a<BTN>b", {1, 0, 0, 0, 0, 0, 0}, true},
        {"wide units", u"\u4E2D<I>\u6587</I>", u"\u4E2D\u6587", {0, 33}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> attributes;
        bool buttons = false;
        const std::u16string out = Units(ParseTextTags(FromUnits(c.in), colour, attributes, buttons));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(buttons, c.buttons);
        // Fatal, because the loop below uses the index in both lists.
        ASSERT_EQ(attributes.size(), c.values.size());
        // Value 1 becomes 0x01ABCDEF; a unit outside of tags is 0 throughout, without the colour.
        for (size_t i = 0; i < attributes.size(); ++i)
            EXPECT_EQ(attributes[i], c.values[i] == 0 ? 0u : (c.values[i] << 24) | rgb) << i;
    }
}

// The tag rule read literally: the first tag from the start of the text is
// cut, again and again. The sweep must give the same text and attributes
// for nested, joined and broken tags alike.
namespace
{
std::u16string CutLiterally(std::u16string t, std::vector<uint32_t>& attributes, bool& buttons)
{
    const struct
    {
        std::u16string prefix, closing;
        uint32_t base;
    } kinds[] = {{u"<BTN", u"</BTN>", 1}, {u"<I", u"</I>", 33}};
    for (const auto& kind : kinds)
        for (;;)
        {
            // The search starts at the front again after every cut, because removing a tag can
            // join the units around it into a new one.
            const size_t c = t.find(kind.prefix);
            const size_t gt = c == std::u16string::npos ? c : t.find(u'>', c + kind.prefix.size());
            if (gt == std::u16string::npos)
                break;
            uint32_t number = 0;
            // Stops at the first unit that is no digit. The cap keeps the product far below the
            // 32-bit limit, however many digits follow.
            for (size_t i = c + kind.prefix.size(); i < gt && t[i] >= u'0' && t[i] <= u'9'; ++i)
                number = std::min<uint32_t>(number * 10 + uint32_t(t[i] - u'0'), 1000000u);
            const uint32_t value = kind.base + number;
            buttons = buttons || value <= 32;
            const size_t e = gt + 1, d = t.find(kind.closing, e);
            // Ends this kind altogether: if the first tag cannot be closed, the later ones are not
            // tried, even if they could be.
            if (d == std::u16string::npos)
                break;
            // True at the first cut, when the list is still empty. After that, text and list lose
            // the same units and stay equally long.
            if (attributes.size() != t.size())
                attributes.assign(t.size(), 0);
            // The closing tag goes first because it lies behind the opening one; in the other
            // order, d would no longer point at it.
            t.erase(d, kind.closing.size());
            attributes.erase(attributes.begin() + std::ptrdiff_t(d),
                             attributes.begin() + std::ptrdiff_t(d + kind.closing.size()));
            t.erase(c, e - c);
            attributes.erase(attributes.begin() + std::ptrdiff_t(c), attributes.begin() + std::ptrdiff_t(e));
            // After both cuts the enclosed units start at c and number d - e. For
            // "a<BTN>b</BTN>c", c is 1, e is 6 and d is 7, so the single unit at index 1 is
            // filled. Values from an earlier cut are overwritten.
            std::fill(attributes.begin() + std::ptrdiff_t(c), attributes.begin() + std::ptrdiff_t(c + d - e),
                      (value << 24) | 0x123456u);
        }
    return t;
}
} // namespace

TEST(AnimatixText, ParseTextTagsCutsAsTheFirstTagFromTheStartAgainAndAgain)
{
    // Many pieces are fragments of tags, so that random texts form new tags when a cut brings
    // their parts together.
    const std::u16string pieces[] = {u"<BTN", u"<BTN2>", u"</BTN>", u"<I", u"<I7>", u"</I>", u">", u"<", u"<B",
                                     u"TN>", u"</B", u"</", u"I>", u"x", u"yz", u"\u00AC"};
    // In the first text, the outer opening tag pairs with the first closing tag, not with its own.
    // The second cut then takes <BTN2> with the last one, so a gets 2 while b and c get 3.
    const std::u16string fixed[] = {
        u"<BTN1>a<BTN2>b</BTN>c</BTN>", u"<B<BTN>x</BTN>TN3>y</BTN>", u"<BTN>x</B</BTN>TN>", u"<<I>I</I>>a</I>",
        u"<I</I>x</I>", u"<BTN<BTN>>a</BTN></BTN>", u"<I>a<BTN>b</I>c</BTN>",
        // Units before a join become part of the next tag once it is cut.
        u"<<<I>I>I</I>I>x</I>y</I>", u"<B<B<BTN>TN>TN>a</BTN>b</BTN>c</BTN>",
    };
    std::vector<std::u16string> texts(std::begin(fixed), std::end(fixed));
    // Every text of up to eight pieces a small generator reaches.
    uint32_t seed = 12345;
    for (int n = 0; n < 4000; ++n)
    {
        std::u16string text;
        const int count = 1 + int(seed % 8);
        for (int i = 0; i < count; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            // Picks by the upper bits, since the low bits of such a generator repeat after a few
            // steps.
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        texts.push_back(text);
    }
    for (const std::u16string& text : texts)
    {
        std::vector<uint32_t> expected, attributes;
        bool expectedButtons = false, buttons = false;
        const std::u16string literal = CutLiterally(text, expected, expectedButtons);
        // The colour's lower three bytes must equal those CutLiterally writes; its alpha FF is
        // dropped.
        const std::u16string swept = Units(ParseTextTags(FromUnits(text), 0xFF123456u, attributes, buttons));
        ASSERT_EQ(swept, literal) << std::string(text.begin(), text.end());
        ASSERT_EQ(attributes, expected) << std::string(text.begin(), text.end());
        ASSERT_EQ(buttons, expectedButtons) << std::string(text.begin(), text.end());
    }
}

TEST(AnimatixText, FontSizeSearch)
{
    const struct
    {
        // A share of the label's height of 60: 0.5 aims at a line height of 30, and 0.25 at 15.
        float scale;
        // The limits for the size; with the low one above the high one no search takes place and
        // the plain font name is kept.
        int32_t low, high;
        const char* font;
    } cases[] = {
        {0.5f, 10, 40, "f30"},  // upwards: the largest line height within 30
        {0.5f, 10, 28, "f28"},  // stopped by the maximum
        {0.25f, 10, 40, "f16"}, // downwards: the smallest still taller than 15
        {0.25f, 20, 40, "f20"}, // stopped by the minimum
        {0.5f, 40, 10, "f"},    // no range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.font);
        STextRig rig;
        rig.label->text = UniString("text");
        rig.label->text_font = String("f");
        rig.label->text_font_auto_scale = c.scale;
        rig.label->text_font_auto_scale_type = 1;
        rig.label->text_font_auto_scale_min = c.low;
        rig.label->text_font_auto_scale_max = c.high;
        rig.Run();
        // The chosen size is appended to the font name, so "f16" is the font f at size 16.
        EXPECT_EQ(std::string(rig.label->state.sizedFont.GetText()), c.font);
    }
}

TEST(AnimatixText, Wrapping)
{
    // "generic": every unit 10 pixels wide, a line 20 high.
    const struct
    {
        const char* what;
        bool anywhere;
        // The label's width in pixels; at 10 per unit, 100 holds ten units.
        float width;
        std::u16string text, shown;
    } cases[] = {
        {"two of three words", false, 100, u"aaa bbb ccc", u"aaa bbb\nccc"},
        {"line breaks kept", false, 100, u"aa\nbb cc", u"aa\nbb cc"},
        {"a wide word alone", false, 100, u"aaaaaaaaaaaaaaa b", u"aaaaaaaaaaaaaaa\nb"},
        {"anywhere", true, 50, u"abcdefg", u"abcde\nfg"},
        {"anywhere keeps buttons whole", true, 50, u"ab<BTN>xyzw</BTN>cd", u"ab\nxyzwc\nd"},
        {"anywhere, a wide unit alone", true, 30, u"<BTN>xyzw</BTN>a", u"xyzw\na"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case and destroyed with it, so the setting does not leak into the
        // next case or the last part of this test.
        SVarHold anywhere(s_language_sentence_split_anywhere, c.anywhere ? "1" : "");
        STextRig rig;
        rig.label->text = FromUnits(c.text);
        rig.label->text_auto_split = true;
        rig.label->base_size = Vec2(c.width, 60);
        rig.Run();
        // Between words the break takes the place of the blank; anywhere else it is added. In
        // "ab", "xyzw", "cd" the button would reach 60 of 50 pixels, so it moves down whole and c
        // just fits behind it.
        EXPECT_EQ(Units(rig.label->state.displayText), c.shown);
        const auto& attributes = rig.label->state.charAttributes;
        if (!attributes.empty())
        {
            // An added break needs an entry too, or the attributes behind it would belong to the
            // wrong units.
            EXPECT_EQ(attributes.size(), c.shown.size());
        }
    }
    // 3000 pixels wrap at 2040: twenty words of nine units a line.
    STextRig rig;
    std::u16string words;
    for (int i = 0; i < 30; ++i)
        words += (i > 0 ? u" " : u"") + std::u16string(9, u'w');
    rig.label->text = FromUnits(words);
    rig.label->text_auto_split = true;
    rig.label->base_size = Vec2(3000, 60);
    rig.Run();
    const std::u16string shown = Units(rig.label->state.displayText);
    // Twenty words with 19 blanks are 199 units or 1990 pixels; one word more would make 2090 and
    // pass 2040. The break therefore stands at index 199, and the other ten words fill the second
    // line.
    EXPECT_EQ(shown.find(u'\n'), size_t(20 * 9 + 19));
    EXPECT_EQ(rig.label->state.lineCount, 2);
}

TEST(AnimatixText, LayoutOnlyWhenAnInputChanges)
{
    STextRig rig;
    rig.label->text = UniString("hello");
    rig.Run();
    // The first layout has version 0, so the number tells how often the text was laid out again.
    EXPECT_EQ(rig.label->state.textVersion, 0);
    // A copy of the count of measurements, taken after the first layout, to show that idle updates
    // do not measure at all.
    const int measured = rig.fonts.measures;
    rig.Run();
    rig.Run();
    EXPECT_EQ(rig.label->state.textVersion, 0);
    EXPECT_EQ(rig.fonts.measures, measured);
    // The alignment alone, with the text unchanged, is enough for a new layout.
    rig.label->text_align = 2;
    rig.Run();
    EXPECT_EQ(rig.label->state.textVersion, 1);
    rig.label->text = UniString("other");
    rig.Run();
    EXPECT_EQ(rig.label->state.textVersion, 2);
    // The text's rectangle in the dynamic-content texture: 5 units of 10.
    EXPECT_FLOAT_EQ(rig.label->state.textRect[2], 50.0f / 2048.0f);
    // The sprite slot shows just the part of the texture that the text covers, so both values have
    // to agree.
    EXPECT_FLOAT_EQ(rig.label->state.spriteSlot.uvMax.x, 50.0f / 2048.0f);
}

TEST(AnimatixText, ButtonRoomAndParentCopies)
{
    STextRig rig;
    rig.label->text = UniString("<BTN>   </BTN>go");
    CAnimatixObject* copy = AddObject(*rig.label, "copy");
    copy->sprite_from_parent = true;
    rig.Run();
    // The three blanks inside the tag are replaced by four units of U+00AC as room for the icon.
    // The shown text has four blanks in their place.
    EXPECT_EQ(Units(rig.label->state.text), u"<BTN>\u00AC\u00AC\u00AC\u00AC</BTN>go");
    EXPECT_EQ(Units(rig.label->state.displayText), u"    go");
    EXPECT_TRUE(rig.label->state.hasButtonIcons);
    // The child shows the parent's layout: same version, text and texture.
    EXPECT_EQ(copy->state.textVersion, rig.label->state.textVersion);
    EXPECT_EQ(Units(copy->state.displayText), u"    go");
    EXPECT_EQ(copy->state.spriteSlot.texture, rig.manager->GetDynamicTexture());
    EXPECT_EQ(copy->state.charAttributes, rig.label->state.charAttributes);
    // Copied once per version: a change of the copy's fields stays until
    // the parent lays out again.
    copy->state.lineCount = 99;
    rig.Run();
    // The parent's version did not change, so nothing was copied over the marker value.
    EXPECT_EQ(copy->state.lineCount, 99);
    rig.label->text = UniString("new");
    rig.Run();
    EXPECT_EQ(Units(copy->state.displayText), u"new");
    EXPECT_EQ(copy->state.lineCount, rig.label->state.lineCount);
}
