// Reading ".aix" elements: every text form, the missing-attribute rules,
// the tracks and the refusals.
#include <functional>
#include <string>

#include "animatix/AnimatixObject.h"
#include "console/definitions/AnimationVars.h"
#include "filesystem/SimpleXMLParser.h"

#include <gtest/gtest.h>

namespace
{
// EXPECT_TRUE records a failed parse together with the text but does not end the test. The null
// handle still goes back to the caller, so the report names the XML that would not parse.
CFileDataSimpleXMLNode::Handle Parse(const std::string& text)
{
    CSimpleXMLParser parser;
    CFileDataSimpleXMLNode::Handle node = parser.Parse(String(text.c_str()));
    EXPECT_TRUE(node) << text;
    return node;
}

// The object read from "<object ATTRIBUTES>BODY</object>".
CAnimatixObject::Handle Read(const std::string& attributes, const std::string& body = "", bool* ok = nullptr,
                             std::string* why = nullptr)
{
    // The object is returned whatever ReadXml answers, so a caller can still inspect or clear one
    // that was refused. A refusal shows through ok and why alone: a caller that passes neither
    // gets no sign of it from here.
    CAnimatixObject::Handle object(new CAnimatixObject());
    // The attributes are pasted in unescaped, so callers write them as XML with their own quotes.
    // The parsed node is a temporary that lives until ReadXml has returned. TracksAndChildren
    // expects the file name given here on the top object.
    const bool read = object->ReadXml(Parse("<object " + attributes + ">" + body + "</object>"), String("f.aix"), why);
    if (ok != nullptr)
        *ok = read;
    return object;
}

// Compares exactly, with no tolerance. This suits values such as 3, 0.5 or -20, which a float
// holds without rounding; a value like 0.1 would make the result depend on how the reader rounds.
bool Near(const Vec2& a, float x, float y)
{
    return a.x == x && a.y == y;
}
} // namespace

// Every row reads its own new object, so rows do not influence each other and one attribute text
// can stand in several rows, as the empty one does.
TEST(AnimatixRead, AttributeTextGivesTheMembersValue)
{
    using Check = std::function<bool(const CAnimatixObject&)>;
    struct SCase
    {
        // Also serves as the failure message, so rows that share a text cannot be told apart by
        // it.
        const char* attributes;
        // Runs after the whole element is read, so it can compare a member with its "Original"
        // twin: "2.5" for timeline_start has to arrive in both timelineStart and
        // timelineStartOriginal.
        Check check;
    } cases[] = {
        // Absent attributes whose missing text differs from the constructed value.
        {"", [](const CAnimatixObject& o) { return o.timelineLength == 0.0f && o.timelineLengthOriginal == 0.0f; }},
        {"", [](const CAnimatixObject& o) { return o.text_max_lines == 0; }},
        // Absent and kept: the constructed value stays.
        {"", [](const CAnimatixObject& o) { return Near(o.base_size, 1, 1) && o.sound1_delta == -1.0f; }},
        {"", [](const CAnimatixObject& o) { return o.distortion_animation_speed == 1.0f && o.text_align == 0; }},
        {"", [](const CAnimatixObject& o) { return Near(o.timeline_loop_start_random_pos, 0, -1); }},
        {"", [](const CAnimatixObject& o) { return o.sprite_render && o.visible && o.rotation_relative_to_anchor; }},
        {"", [](const CAnimatixObject& o) { return o.text_font == String("generic") && o.specular_power == 10.0f; }},
        {"", [](const CAnimatixObject& o) { return o.link_uv_right_bottom_to_size_factor == 1.0f; }},
        // Floats and ints; text that is no number gives 0.
        {"timeline_start=\"2.5\"",
         [](const CAnimatixObject& o) { return o.timelineStart == 2.5f && o.timelineStartOriginal == 2.5f; }},
        {"timeline_length=\"abc\"", [](const CAnimatixObject& o) { return o.timelineLength == 0.0f; }},
        {"timeline_length=\"-2\"", [](const CAnimatixObject& o) { return o.timelineLengthOriginal == -2.0f; }},
        {"timeline_loops_repeat=\"3x\"", [](const CAnimatixObject& o) { return o.timeline_loops_repeat == 3; }},
        {"text_max_lines=\"4\"", [](const CAnimatixObject& o) { return o.text_max_lines == 4; }},
        {"order=\"5\"", [](const CAnimatixObject& o) { return o.order == -1; }},
        // Flags: "not 0" and "exactly 1".
        {"visible=\"\"", [](const CAnimatixObject& o) { return o.visible && o.visibleOriginal; }},
        {"visible=\"false\"", [](const CAnimatixObject& o) { return o.visible; }},
        {"visible=\"0\"", [](const CAnimatixObject& o) { return !o.visible && !o.visibleOriginal; }},
        {"timeline_reversedp=\"1\"", [](const CAnimatixObject& o) { return o.reversed && o.reversedOriginal; }},
        {"sprite_from_parent=\"true\"", [](const CAnimatixObject& o) { return !o.sprite_from_parent; }},
        {"sprite_from_parent=\"1\"", [](const CAnimatixObject& o) { return o.sprite_from_parent; }},
        {"timeline_keep_final_visible=\"yes\"", [](const CAnimatixObject& o) { return o.timeline_keep_final_visible == 1; }},
        // Colours, with or without "#" and blanks; no digit gives 0.
        {"color[0]=\"#FF00FF00\"", [](const CAnimatixObject& o) { return o.startColor == 0xFF00FF00u; }},
        {"color[0]=\"ff00ff00\"", [](const CAnimatixObject& o) { return o.startColor == 0xFF00FF00u; }},
        {"color[0]=\"  #ff00ff00\"", [](const CAnimatixObject& o) { return o.startColor == 0xFF00FF00u; }},
        {"color[1]=\"\"", [](const CAnimatixObject& o) { return o.endColor == 0u; }},
        {"color[1]=\"#zz\"", [](const CAnimatixObject& o) { return o.endColor == 0u; }},
        {"desaturation_color=\"80\"", [](const CAnimatixObject& o) { return o.desaturation_color == 0x80u; }},
        // Pairs fill what scans; a malformed one keeps the rest.
        {"base_size=\"(3,4)\"", [](const CAnimatixObject& o) { return Near(o.base_size, 3, 4); }},
        {"base_size=\"(3\"", [](const CAnimatixObject& o) { return Near(o.base_size, 3, 1); }},
        {"base_size=\"junk\"", [](const CAnimatixObject& o) { return Near(o.base_size, 1, 1); }},
        {"size_margin=\"(0.5,-2e1)\"", [](const CAnimatixObject& o) { return Near(o.size_margin, 0.5f, -20); }},
        // File titles.
        {"sprite=\"ui\\hud\\a_button.dds\"", [](const CAnimatixObject& o) { return o.sprite == String("a_button"); }},
        {"sprite_mask=\"a/b\\c.dds\"", [](const CAnimatixObject& o) { return o.sprite_mask == String("b\\c"); }},
        {"sprite_normal=\"plain\"", [](const CAnimatixObject& o) { return o.sprite_normal == String("plain"); }},
        {"sprite_base_mask=\"x\\y.dds\"", [](const CAnimatixObject& o) { return o.sprite_base_mask == String("x\\y.dds"); }},
        // Attributes read only after the flag before them.
        {"link_uv_right_bottom_to_left_top_factor=\"(2,3)\"",
         [](const CAnimatixObject& o) { return Near(o.link_uv_right_bottom_to_left_top_factor, 0, 0); }},
        {"link_uv_right_bottom_to_left_top=\"1\" link_uv_right_bottom_to_left_top_factor=\"(2,3)\"",
         [](const CAnimatixObject& o) { return Near(o.link_uv_right_bottom_to_left_top_factor, 2, 3); }},
        {"link_uv_right_bottom_to_left_top=\"1\"",
         [](const CAnimatixObject& o) { return Near(o.link_uv_right_bottom_to_left_top_factor, 0, 0); }},
        {"link_uv_right_bottom_to_size=\"1\"",
         [](const CAnimatixObject& o) { return o.link_uv_right_bottom_to_size_factor == 0.0f; }},
        {"link_uv_right_bottom_to_size_factor=\"4\"",
         [](const CAnimatixObject& o) { return o.link_uv_right_bottom_to_size_factor == 1.0f; }},
        // Texts: blanks only become empty; other bytes are kept.
        {"text=\" \t \"", [](const CAnimatixObject& o) { return o.text.IsEmpty(); }},
        {"text=\" caf\xe9 \"", [](const CAnimatixObject& o) { return o.text == UniString(u" caf\u00e9 "); }},
        {"external_animatix=\"hud\\x.aix\"",
         [](const CAnimatixObject& o) { return o.external_animatix == String("hud\\x.aix"); }},
        {"atlas=\"ui\\ui.hat\"", [](const CAnimatixObject& o) { return o.atlas == String("ui\\ui.hat"); }},
    };
    for (const SCase& c : cases)
    {
        bool ok = false;
        CAnimatixObject::Handle object = Read(c.attributes, "", &ok);
        // Malformed values do not refuse the element: "abc", "#zz" and "junk" still have to read
        // successfully and just leave 0 or the earlier value in the member.
        EXPECT_TRUE(ok) << c.attributes;
        EXPECT_TRUE(c.check(*object)) << c.attributes;
        object->Clear();
    }
}

TEST(AnimatixRead, AtlasesOffIgnoreTheAtlasAttribute)
{
    // The variable has to be off while the element is read, because that is when the attribute is
    // taken or skipped.
    a_atlas_enabled.SetInt(0);
    CAnimatixObject::Handle object = Read("atlas=\"ui.hat\"");
    // Turned on again before the check, so the switch is off for this one read. The variable is
    // shared by the tests of the process, and the atlas row of the table above needs it on.
    a_atlas_enabled.SetInt(1);
    EXPECT_TRUE(object->atlas.IsEmpty());
}

TEST(AnimatixRead, TracksAndChildren)
{
    // Two curves hold one key at the neutral value, (0.5,0.5) for the position and (1,1) for the
    // right bottom corner, and must vanish. The left top corner at (0.25,0) differs from its
    // neutral value and must stay. The three objects cover an id with an order, no attributes at
    // all, and an id alone.
    const std::string body = "<curve id=\"position\"><node position=\"(0.5,0.5)\" /></curve>"
                             "<curve id=\"uv_right_bottom\"><node position=\"(1,1)\" /></curve>"
                             "<curve id=\"uv_left_top\"><node position=\"(0.25,0)\" /></curve>"
                             "<curve id=\"scale_y\"><node position=\"(0,2)\" /><node position=\"(1,3)\" /></curve>"
                             "<curve id=\"alpha\" />"
                             "<object id=\"a\" order=\"7\" /><object /><object id=\"c\" />";
    bool ok = false;
    CAnimatixObject::Handle object = Read("id=\"root\"", body, &ok);
    // Fatal, because the lines below follow pointers that a refused read need not have filled.
    ASSERT_TRUE(ok);
    EXPECT_FALSE(object->position) << "the neutral position is not kept";
    EXPECT_FALSE(object->uv_right_bottom);
    ASSERT_TRUE(object->uv_left_top);
    ASSERT_TRUE(object->scale_y) << "read even without two-dimensional scale";
    EXPECT_EQ(object->scale_y->GetNodes().Count(), 2u);
    EXPECT_FALSE(object->alpha) << "a curve without keys leaves the track null";
    // childOrder holds the keys for GetChild in document order, so index 1 is the object without
    // attributes.
    ASSERT_EQ(object->childOrder.size(), 3u);
    // Without an id attribute, the object gets "#" and its uid as its id, so a child with uid 12
    // would be called "#12".
    CAnimatixObject* second = object->GetChild(object->childOrder[1]);
    EXPECT_EQ(std::string(second->id.GetText()), "#" + std::to_string(second->uid));
    // The file says 7, yet the first child gets 0 and the second 1: the position among the
    // siblings decides.
    EXPECT_EQ(object->GetChild(object->childOrder[0])->order, 0) << "order comes from the document, not the file";
    EXPECT_EQ(second->order, 1);
    EXPECT_EQ(object->fileName, String("f.aix"));
    // Just the object that was read directly carries the file name; its children stay without one.
    EXPECT_TRUE(second->fileName.IsEmpty());
    object->Clear();
}

TEST(AnimatixRead, RefusesWhatIsNoTree)
{
    struct SCase
    {
        // An empty body stands for the text nested too deeply, which is built at run time and so
        // cannot be written in the table.
        const char* body;
        // A part of the expected message, so the full message may say more around it.
        const char* why;
    } cases[] = {
        {"<thing />", "unexpected element \"thing\""},
        {"<object><sprite /></object>", "unexpected element \"sprite\""},
        {"<curve id=\"wobble\"><node position=\"(0,1)\" /></curve>", "names no track"},
        {"<curve><node position=\"(0,1)\" /></curve>", "names no track"},
        {"", "nested deeper than 64 levels"},
    };
    // The loop wraps 63 times for a limit of 64, and Read adds the top element, which makes
    // exactly 64 levels. One more wrap gives 65, the smallest depth that must be refused.
    std::string deepest, tooDeep;
    for (uint32_t i = 1; i < CAnimatixObject::kMaxDepth; ++i)
        deepest = "<object>" + deepest + "</object>";
    tooDeep = "<object>" + deepest + "</object>";
    bool ok = false;
    Read("", deepest, &ok)->Clear();
    EXPECT_TRUE(ok) << "64 levels with the top one";
    for (const SCase& c : cases)
    {
        // Starts as true, so the check below passes only if the read has reported a refusal.
        bool ok = true;
        std::string why;
        CAnimatixObject::Handle object = Read("", *c.body != 0 ? c.body : tooDeep, &ok, &why);
        EXPECT_FALSE(ok) << c.body;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // A refused read can stop after some children were made, so the object is cleared here as
        // after a successful read.
        object->Clear();
    }
}
