// Writing trees: the write conditions and orders, the round trip through
// the reader, the files' XML and the backup kept on saving.
#include <cstdlib>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"
#include "filesystem/SimpleXMLParser.h"

namespace
{
// The attribute names of an element in their written order.
std::vector<std::string> AttributeNames(const CFileDataSimpleXMLNode& element)
{
    // The reader keeps the order in which attributes stand in the element, so comparing this list
    // with an expected one checks the set of attributes and their order at once.
    std::vector<std::string> names;
    for (const String& name : element.GetAttributeOrder())
        names.emplace_back(name.GetText());
    return names;
}

// The fallback "<absent>" keeps a missing attribute apart from one written with an empty value.
// The table below needs both: external_animatix_force_start is expected as "", timeline_start at 0
// as "<absent>".
std::string Attribute(const CFileDataSimpleXMLNode& element, const char* name)
{
    return element.GetAttribute(String(name), String("<absent>")).GetText();
}

// Sends the object through its own XML text and not just through the element tree, so quoting and
// number formatting are part of the trip. The copy comes back as a plain handle, and the caller
// clears it.
CAnimatixObject::Handle Reread(const CAnimatixObject& object)
{
    CSimpleXMLParser parser;
    CAnimatixObject::Handle copy(new CAnimatixObject());
    // EXPECT is used because a googletest ASSERT cannot stand in a function that returns a value.
    // After a failed read the caller still gets the copy, in whatever state it was left.
    EXPECT_TRUE(copy->ReadXml(parser.Parse(object.WriteXml()->ToCompactString()), object.fileName));
    return copy;
}
} // namespace

// Pins the smallest element the writer produces, so a new attribute that is written
// unconditionally, or a changed default, shows up here.
TEST(AnimatixWrite, ADefaultObjectWritesOnlyWhatIsAlwaysWritten)
{
    STreeHold object(CAnimatixObject::Handle(new CAnimatixObject(String("a"))));
    const CFileDataSimpleXMLNode::Handle element = object->WriteXml();
    EXPECT_EQ(std::string(element->GetName().GetText()), "object");
    // The vectors are compared element by element, so a right set of attributes in another order
    // fails too.
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"id", "timeline_length", "order",
                                                                  "text_font_auto_scale", "uv_mask", "sound1_delta"}));
    EXPECT_EQ(Attribute(*element, "timeline_length"), "10");
    EXPECT_EQ(Attribute(*element, "order"), "-1");
    // text_max_lines is not written at its constructed -1, so it reads back 0.
    CAnimatixObject::Handle copy = Reread(*object.root);
    EXPECT_EQ(copy->text_max_lines, 0);
    EXPECT_EQ(copy->timelineLength, 10.0f);
    // Unlike the object above, the copy is not in an STreeHold, so the test clears it by hand.
    copy->Clear();
}

// Each row changes one field of a freshly constructed object and states the exact text of one
// attribute afterwards. Pairs of rows show where a condition turns: size_margin is written for
// (0,-0.5) but not for (1e-8,0), whereas inside_viewport_margin is left out at (-1,0).
TEST(AnimatixWrite, EachConditionAndForm)
{
    struct SCase
    {
        // Takes the object by reference and changes it in place; fields it doesn't touch keep
        // their constructed values.
        std::function<void(CAnimatixObject&)> set;
        // Not always the field that was set. Some attributes depend on another field:
        // sprite_random_diff appears as "0" once sprite_random_pool is 2, and
        // link_uv_right_bottom_to_size_factor appears as "1" once its switch is on.
        const char* attribute;
        // The literal text, formatting included. A colour fills eight places with leading blanks,
        // so 0x0000FF00 gives "    FF00"; the value 7 in timeline_keep_final_visible comes out as
        // "1"; a sprite loses its folder and extension, "ui\a.dds" becoming "a".
        const char* written;
    } cases[] = {
        {[](CAnimatixObject& o) { o.timelineStart = 1.5f; }, "timeline_start", "1.5"},
        {[](CAnimatixObject& o) { o.timelineStart = 0.0f; }, "timeline_start", "<absent>"},
        {[](CAnimatixObject& o) { o.reversed = true; }, "timeline_reversedp", "1"},
        {[](CAnimatixObject& o) { o.timeline_loops_repeat = -1; }, "timeline_loops_repeat", "<absent>"},
        {[](CAnimatixObject& o) { o.timeline_loop_start_random_pos = Vec2(0.25f, 2.0f); },
         "timeline_loop_start_random_pos", "(0.25,2)"},
        {[](CAnimatixObject& o) { o.timeline_keep_final_visible = 7; }, "timeline_keep_final_visible", "1"},
        {[](CAnimatixObject& o) { o.base_position_horizontal = String("left"); }, "base_position_horizontal", "left"},
        {[](CAnimatixObject& o) { o.inside_viewport_margin = Vec2(-1.0f, 0.0f); }, "inside_viewport_margin",
         "<absent>"},
        {[](CAnimatixObject& o) { o.size_margin = Vec2(0.0f, -0.5f); }, "size_margin", "(0,-0.5)"},
        {[](CAnimatixObject& o) { o.size_margin = Vec2(1e-8f, 0.0f); }, "size_margin", "<absent>"},
        {[](CAnimatixObject& o) { o.sprite = String("ui\\a.dds"); }, "sprite", "a"},
        {[](CAnimatixObject& o) { o.sprite_render = false; }, "sprite_render", "0"},
        {[](CAnimatixObject& o) { o.sprite_random_pool = 1; }, "sprite_random_repeat", "<absent>"},
        {[](CAnimatixObject& o) { o.sprite_random_pool = 2; }, "sprite_random_diff", "0"},
        {[](CAnimatixObject& o) { o.external_animatix = String("x"); }, "external_animatix_force_start", ""},
        {[](CAnimatixObject& o) { o.external_animatix = String("x"); }, "external_animatix_random_repeat", "0"},
        {[](CAnimatixObject& o) { o.text = UniString(" \t"); }, "text", "<absent>"},
        {[](CAnimatixObject& o) { o.text = UniString(" x "); }, "text", " x "},
        {[](CAnimatixObject& o) { o.text_font_auto_scale = -1.0f; }, "text_font_auto_scale", "<absent>"},
        {[](CAnimatixObject& o) { o.text_max_lines = 3; }, "text_max_lines", "3"},
        {[](CAnimatixObject& o) { o.text_align = -2; }, "text_align", "<absent>"},
        {[](CAnimatixObject& o) { o.startColor = 0x0000FF00u; }, "color[0]", "    FF00"},
        {[](CAnimatixObject& o) { o.endColor = 0x12ABCDEFu; }, "color[1]", "12ABCDEF"},
        {[](CAnimatixObject& o) { o.visible = false; }, "visible", "0"},
        {[](CAnimatixObject& o) { o.rotation_relative_to_anchor = false; }, "rotation_relative_to_anchor", "0"},
        {[](CAnimatixObject& o) { o.link_uv_right_bottom_to_left_top_factor = Vec2(2, 3); },
         "link_uv_right_bottom_to_left_top_factor", "<absent>"},
        {[](CAnimatixObject& o) { o.link_uv_right_bottom_to_size = true; }, "link_uv_right_bottom_to_size_factor",
         "1"},
        {[](CAnimatixObject& o) { o.refr_scale = -1.0f; }, "refr_scale", "<absent>"},
        {[](CAnimatixObject& o) { o.distortion_frequency = 0.5f; }, "distortion_frequency", "0.5"},
        {[](CAnimatixObject& o) { o.sound1_delta = -1.0f; }, "sound1_delta", "-1"},
        {[](CAnimatixObject& o) { o.sound0_delta = 0.0f; }, "sound0_delta", "<absent>"},
    };
    for (const SCase& c : cases)
    {
        // A new object for each row keeps one row's setting from making another row's attribute
        // appear.
        STreeHold object(CAnimatixObject::Handle(new CAnimatixObject()));
        c.set(*object.root);
        // The attribute name is added to the message because every row fails on this same line.
        EXPECT_EQ(Attribute(*object->WriteXml(), c.attribute), c.written) << c.attribute;
    }
}

// The fields and curves are set in a different order from the one expected in the file, which
// shows that the writer follows its own fixed order and not the order of the calls.
TEST(AnimatixWrite, AttributesCurvesAndChildrenInTheirOrder)
{
    STreeHold root(CAnimatixObject::Handle(new CAnimatixObject(String("root"))));
    root->sound1 = String("s");
    root->atlas = String("a.tai");
    root->timelineStart = 2.0f;
    root->uv_mask = 1;
    root->SetAlpha(0.5f);
    root->SetPosition(0.1f, 0.2f);
    // Two different factors also switch scale_two_dimensions on. Nothing else in this test sets
    // it, yet the attribute is expected below.
    root->SetScaleXY(2.0f, 3.0f);
    root->SetTextureUVs(0.0f, 0.0f, 1.0f, 1.0f);
    // A single key is enough for the speed curve to be written.
    root->GetSpeedCurve()->AddPlainKey(Vec2(0.0f, 1.0f), false, -1.0f);
    root->CreateItem("first");
    root->CreateItem("second");
    const CFileDataSimpleXMLNode::Handle element = root->WriteXml();
    const std::vector<std::string> names = AttributeNames(*element);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "timeline_start", "timeline_length", "order", "atlas",
                                               "text_font_auto_scale", "scale_two_dimensions", "uv_mask", "sound1",
                                               "sound1_delta"}));
    // Curves and child objects are siblings in the element. Objects get the suffix " object", so
    // one list checks both kinds and shows that the curves come before the objects.
    std::vector<std::string> children;
    for (const CFileDataSimpleXMLNode::Handle& child : element->GetChildren())
        children.push_back(child->GetName() == String("curve") ? child->GetAttribute(String("id")).GetText()
                                                               : child->GetAttribute(String("id")).GetText() +
                                                                     std::string(" object"));
    // The neutral texture coordinates are left out; scale_y goes with
    // two-dimensional scale.
    EXPECT_EQ(children, (std::vector<std::string>{"position", "speed", "scale", "scale_y", "alpha", "first object",
                                                  "second object"}));
    // Only the flag changes. Of the seven children above, scale_y drops out, leaving four curves
    // and two objects.
    root->scale_two_dimensions = false;
    EXPECT_EQ(root->WriteXml()->GetChildren().Count(), 6u) << "scale_y is not written without it";
}

// Loads a tree, saves it, loads the saved file and compares the two. The text holds bytes above
// 0x7F, which must become characters on reading and the same single bytes again on writing.
TEST(AnimatixWrite, ReadWriteReadGivesTheSameTree)
{
    CAnimatixRig rig;
    // The outer element is called "anything", so loading also shows that the root's element name
    // need not be "object". The nested objects, the curve with its own value range and the
    // backslash in the sprite exercise the reader beyond flat attributes.
    rig.AddFile("animatix\\tree.aix",
                "<?xml version=\"1.0\"?>\n"
                "<anything id=\"root\" text=\"\xe9t\xe9 \xff\" sprite=\"a\\b.dds\" timeline_length=\"3\" "
                "timeline_reversedp=\"1\" color[0]=\"#80FF0000\" base_size=\"(2,0.5)\" visible=\"0\">\n"
                "  <curve id=\"rotation\" value_y_min=\"-1\" value_y_max=\"2\"><node position=\"(0,0)\" />"
                "<node position=\"(1,0.25)\" /></curve>\n"
                "  <object id=\"k\u00e9y\" external_animatix=\"x\" sound0=\"snd_\xe4\">"
                "<object text_max_lines=\"2\" /></object>\n"
                "</anything>\n");
    // The path is given without ".aix", although the file was added with it; the saved file below
    // is loaded by its full name.
    const CAnimatixObject::Handle prototype = rig.manager->PreLoad(rig.DataPath("animatix\\tree"));
    ASSERT_TRUE(prototype);
    const String saved = rig.DiskFile("saved.aix");
    ASSERT_TRUE(prototype->SaveToFile(saved));
    STreeHold reread(rig.manager->PreLoad(saved));
    ASSERT_TRUE(reread.root);
    // The two trees were loaded from different paths. Giving them the same file name first leaves
    // the comparison to the content of the trees.
    reread->fileName = prototype->fileName;
    EXPECT_TRUE(prototype->IsEqual(*reread.root));
    // Each byte became the character of the same number: 0xE9 is U+00E9 and 0xFF is U+00FF.
    EXPECT_EQ(reread->text, UniString(u"\u00e9t\u00e9 \u00ff"));
    const std::string text = rig.ReadDisk("saved.aix");
    EXPECT_NE(text.find("\xe9t\xe9 \xff"), std::string::npos) << "bytes come back unchanged";
    // The written file is well-formed XML to other readers too (the colour
    // attributes' names, "color[0]" and "color[1]", are outside XML's name
    // rules, so this tree leaves them at their default).
    prototype->startColor = 0xFFFFFFFFu;
    // This saves over the file written above, now without a colour attribute.
    ASSERT_TRUE(prototype->SaveToFile(saved));
    // The shell's "command -v" succeeds only when the tool is found, so a machine without xmllint
    // skips this check and does not fail it.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
    {
        const std::string command = "xmllint --noout " + std::string(saved.GetText());
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

// Two objects with different ids take turns at one path, so the id found in a file tells which
// save it came from.
TEST(AnimatixWrite, SavingKeepsTheOldFileAsBackup)
{
    CAnimatixRig rig;
    const String path = rig.DiskFile("menu.aix");
    STreeHold first(CAnimatixObject::Handle(new CAnimatixObject(String("first"))));
    STreeHold second(CAnimatixObject::Handle(new CAnimatixObject(String("second"))));
    ASSERT_TRUE(first->SaveToFile(path));
    // The first save has no older file to keep, so reading the backup gives nothing.
    EXPECT_TRUE(rig.ReadDisk("menu.aix.backup").empty());
    ASSERT_TRUE(second->SaveToFile(path));
    EXPECT_NE(rig.ReadDisk("menu.aix").find("second"), std::string::npos);
    EXPECT_NE(rig.ReadDisk("menu.aix.backup").find("first"), std::string::npos);
    // A third save replaces the older backup.
    ASSERT_TRUE(first->SaveToFile(path));
    // The backup is now "second", the content just replaced, and no longer "first". One backup is
    // kept, one save behind the file.
    EXPECT_NE(rig.ReadDisk("menu.aix.backup").find("second"), std::string::npos);
    EXPECT_NE(rig.ReadDisk("menu.aix").find("first"), std::string::npos);
}
