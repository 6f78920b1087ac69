/*
 * Covers the small XML dialect from text to tree and back. Parse yields a handle that tests false
 * when the text is refused, and Indented and CompactXML turn a tree into its two written forms.
 * The parsing tests fix which shapes are accepted and what the nodes then hold, and the writing
 * tests compare exact output or parse it again to see that attributes and text survive escaping.
 */
#include "filesystem/FileDataSimpleXMLNode.h"
#include "filesystem/SimpleXMLParser.h"
#include "filesystem/XMLEscape.h"

#include "filesystem/MemoryWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Handle = CFileDataSimpleXMLNode::Handle;

// The parser is local and gone on return, so the tree behind the handle has to stand without it.
Handle Parse(const char* text)
{
    CSimpleXMLParser parser;
    return parser.Parse(String(text));
}

std::string Indented(const Handle& node)
{
    CMemoryWriter writer;
    EXPECT_TRUE(node->WriteIndented(writer, String()));
    return writer.Bytes();
}

std::string CompactXML(const Handle& node)
{
    return node->ToCompactString().GetText();
}
} // namespace

TEST(SimpleXMLParse, RefusedTexts)
{
    // Text may come before an element's first child but not after it: "<a><b/>after</a>" fails
    // here while "<a>t<b/></a>" is accepted in ExactOutput. Comments and DOCTYPE are refused
    // outright, and so are names holding "-", ":" or ".".
    const char* refused[] = {
        "",
        "   \r\n\t ",
        "text<a/>",
        "<a><b/>after</a>",
        "</a>",
        "<a>",
        "<a><b></b>",
        "<a></a",
        "<a/ >x",
        "<a / b>",
        "<?xml version='1.0?'?><a/>",
        "<?xml version='1.0'<a/>",
        "<!-- c --><a/>",
        "<!DOCTYPE a><a/>",
        "<a-b/>",
        "<a:b/>",
        "<a.b/>",
        "<a x='1/>",
        "<a x=/>",
        "<>",
    };
    for (const char* text : refused)
        EXPECT_FALSE(Parse(text)) << text;
}

TEST(SimpleXMLParse, AcceptedShapes)
{
    // One element covers each form of attribute: single quotes, double quotes around single ones,
    // no quotes, and a bare name without a value. Brackets are allowed in element names.
    Handle node = Parse("<?xml version=\"1.0\"?>\n<root a='1' b=\"x 'y'\" c=plain d>\n  <bezier[0] />\n</root>");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetName().GetText(), "root");
    EXPECT_STREQ(node->GetAttribute(String("a")).GetText(), "1");
    EXPECT_STREQ(node->GetAttribute(String("b")).GetText(), "x 'y'");
    EXPECT_STREQ(node->GetAttribute(String("c")).GetText(), "plain");
    EXPECT_TRUE(node->HasAttribute(String("d")));
    // An attribute without a value is present and empty, so the fallback is not used; it serves
    // only keys that are absent, such as "zz".
    EXPECT_TRUE(node->GetAttribute(String("d"), String("fallback")).IsEmpty());
    EXPECT_STREQ(node->GetAttribute(String("zz"), String("fallback")).GetText(), "fallback");
    ASSERT_EQ(node->GetChildren().Count(), 1u);
    EXPECT_STREQ(node->GetChildren()[0]->GetName().GetText(), "bezier[0]");
}

TEST(SimpleXMLParse, RepeatedAttributeKeepsFirstPlaceAndLastValue)
{
    Handle node = Parse("<a b='1' c='x' b='2'/>");
    ASSERT_TRUE(node);
    // The second "b" replaces the value without adding an entry to the order, which stays "b",
    // "c".
    ASSERT_EQ(node->GetAttributeOrder().Count(), 2u);
    EXPECT_STREQ(node->GetAttributeOrder()[0].GetText(), "b");
    EXPECT_STREQ(node->GetAttribute(String("b")).GetText(), "2");
}

TEST(SimpleXMLParse, EndTagClosesInnermostWhateverItsName)
{
    // "</c>" closes the open b, then "</a>" closes a. End tag names are not compared, so b still
    // ends up as the child of a.
    Handle node = Parse("<a><b></c></a>");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetName().GetText(), "a");
    ASSERT_EQ(node->GetChildren().Count(), 1u);
    EXPECT_STREQ(node->GetChildren()[0]->GetName().GetText(), "b");
}

TEST(SimpleXMLParse, TextRuns)
{
    Handle node = Parse("<a>  two  </a>");
    ASSERT_TRUE(node);
    // Blanks before the text are dropped, those after it are kept.
    EXPECT_STREQ(node->GetTextContent().GetText(), "two  ");

    // The processing instruction is skipped and the text on both sides of it joins into one run.
    // "&amp;lt;" is decoded once, to "&lt;", and not further to "<".
    node = Parse("<a>x &amp;lt; &quot;<?pi?>y<b/></a>");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetTextContent().GetText(), "x &lt; \"y");
    EXPECT_EQ(node->GetChildren().Count(), 1u);

    node = Parse("<a v='&quot;'/>");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetAttribute(String("v")).GetText(), "\"");
}

TEST(SimpleXMLParse, SecondTopLevelElementIsDropped)
{
    Handle node = Parse("<first/><second><c/></second>");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetName().GetText(), "first");
    EXPECT_TRUE(node->GetChildren().Empty());
}

TEST(SimpleXMLNode, AddChildRefusesTheSameElementTwice)
{
    Handle parent(new CFileDataSimpleXMLNode(String("p")));
    Handle child(new CFileDataSimpleXMLNode(String("c")));
    EXPECT_TRUE(parent->AddChild(child));
    EXPECT_FALSE(parent->AddChild(child));
    // A different node with the same name is accepted: the refusal goes by object, not by name.
    EXPECT_TRUE(parent->AddChild(Handle(new CFileDataSimpleXMLNode(String("c")))));
    EXPECT_EQ(parent->GetChildren().Count(), 2u);
    parent->Clear();
    EXPECT_TRUE(parent->GetChildren().Empty());
    EXPECT_STREQ(parent->GetName().GetText(), "p");
}

TEST(SimpleXMLWrite, ExactOutput)
{
    struct Case
    {
        const char* input;
        const char* indented;
        const char* compact;
    };
    // The indented form gives text and each child a line of their own, two spaces deeper per
    // level, and puts a space before "/>"; the compact form adds neither. "< d/>" also shows that
    // a blank before the name is accepted.
    const Case cases[] = {
        {"<a/>", "<a />\n", "<a/>"},
        {"<a x='1' y='2'/>", "<a x=\"1\" y=\"2\" />\n", "<a x=\"1\" y=\"2\"/>"},
        {"<a>hi</a>", "<a>\n  hi\n</a>\n", "<a>hi</a>"},
        {"<a k='v'><b><c/></b>< d/></a>", "<a k=\"v\">\n  <b>\n    <c />\n  </b>\n  <d />\n</a>\n",
         "<a k=\"v\"><b><c/></b><d/></a>"},
        {"<a>t<b/></a>", "<a>\n  t\n  <b />\n</a>\n", "<a>t<b/></a>"},
    };
    for (const Case& c : cases)
    {
        Handle node = Parse(c.input);
        ASSERT_TRUE(node) << c.input;
        EXPECT_EQ(Indented(node), c.indented) << c.input;
        EXPECT_EQ(CompactXML(node), c.compact) << c.input;
    }
}

TEST(SimpleXMLWrite, SpecialCharactersRoundTrip)
{
    // The text already contains entities, so a writer that left "&amp;" alone would read back as
    // "&". Escaping every "&" gives "&amp;amp;", which decodes to the original.
    const String special("a&b\"c'd<e>f &amp; &lt;");
    Handle node(new CFileDataSimpleXMLNode(String("n")));
    node->SetAttribute(String("v"), special);
    node->SetTextContent(special);

    const std::string compact = CompactXML(node);
    EXPECT_EQ(compact, "<n v=\"a&amp;b&quot;c&apos;d&lt;e&gt;f &amp;amp; &amp;lt;\">"
                       "a&amp;b&quot;c&apos;d&lt;e&gt;f &amp;amp; &amp;lt;</n>");
    for (const std::string& text : {compact, Indented(node)})
    {
        Handle back = Parse(text.c_str());
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->GetAttribute(String("v")), special);
        // The indented form ends the text with a line break before the closing tag, and parsing
        // keeps it as trailing text, hence the Trim.
        EXPECT_STREQ(back->GetTextContent().Trim().GetText(), special.GetText());
    }
}

TEST(SimpleXMLWrite, LargeTreeIsNeverCut)
{
    Handle root(new CFileDataSimpleXMLNode(String("root")));
    // Each child takes 17 characters plus its digits, so the whole text comes to about 104,000,
    // well past the 65534 tested below.
    for (int i = 0; i < 5000; ++i)
    {
        Handle child(new CFileDataSimpleXMLNode(String("child")));
        child->SetAttribute(String("index"), String::FromInt(i));
        root->AddChild(child);
    }
    const String text = root->ToCompactString();
    EXPECT_GT(text.Length(), 65534);
    // Checking the last child and the closing tag catches a cut at the end that the length alone
    // would miss.
    EXPECT_TRUE(std::string(text.GetText()).ends_with("<child index=\"4999\"/></root>"));
    Handle back = Parse(text.GetText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetChildren().Count(), 5000u);
}

TEST(SimpleXMLWrite, WriteCompactStopsAtFirstPieceThatDoesNotFit)
{
    Handle node = Parse("<abc x='12345'/>");
    ASSERT_TRUE(node);
    char buffer[12];
    uint32_t position = 0;
    // "<abc x=" with its opening quote takes 8 of the 12 bytes, and the value needs 5 more. It is
    // left out whole rather than cut, and position stays at 8.
    EXPECT_FALSE(node->WriteCompact(buffer, sizeof(buffer), position, true, true, true));
    EXPECT_EQ(std::string(buffer, position), "<abc x=\"");
}

TEST(XMLEscape, EntitiesBothWays)
{
    EXPECT_STREQ(EscapeXML(String("<&>\"'")).GetText(), "&lt;&amp;&gt;&quot;&apos;");
    EXPECT_STREQ(UnescapeXML(String("&lt;&amp;&gt;&quot;&apos;")).GetText(), "<&>\"'");
    EXPECT_STREQ(UnescapeXML(String("&amp;lt;")).GetText(), "&lt;");
    // Unknown names and numeric references are not decoded and stay as they are.
    EXPECT_STREQ(UnescapeXML(String("&copy; &#60;")).GetText(), "&copy; &#60;");
    // Each "&" starts at most one entity; what comes of one starts none.
    EXPECT_STREQ(UnescapeXML(String("a&&lt;b&")).GetText(), "a&<b&");
    // The inner "&amp;" becomes "&", and "&gt" without its semicolon remains plain text.
    EXPECT_STREQ(UnescapeXML(String("&am&amp;p;&gt")).GetText(), "&am&p;&gt");
    EXPECT_STREQ(UnescapeXML(String("plain")).GetText(), "plain");
}
