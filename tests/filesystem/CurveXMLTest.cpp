/*
 * Checks the XML form of curves in both directions: CCurveXML loads text into a curve object, and
 * WriteXML turns a curve back into compact text. Most tests pass through the two helpers Load and
 * CompactCurveXML and compare nodes, flags or the exact string. Exact strings pin the attribute
 * order and which defaults are left out. The last test reaches the same format through
 * CCurvesManager, which takes a pointer to it and hands out curve indices.
 */
#include "filesystem/CurveXML.h"

#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurveQuaternion.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/SimpleXMLParser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Curve2DHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;

// The first node's handle holds a number with a three-digit exponent, far below the smallest
// normal float, which makes the text a hard case for number parsing.
const char* kPadLookCurve = "<curve use_x_as_time='1'><node position='(0,0)' bezier[1]='(0,1.02295e-043)'/>"
                            "<node position='(0.05,0.02)' bezier='1' smooth='0' bezier[1]='(0.227058,0.00211533)'/>"
                            "<node position='(1,0.75)' bezier[0]='(-0.00531453,-0.549428)'/></curve>";

std::string CompactCurveXML(const ICurve& curve, const char* id = "")
{
    return CCurveXML::WriteXML(curve, String(id))->ToCompactString().GetText();
}

// Returns the loader's verdict; a false result must leave the curve as it was, which
// ReaderFlagsAndRefusals checks.
bool Load(ICurve& curve, const char* text)
{
    return CCurveXML().LoadFromXMLText(curve, String(text));
}
} // namespace

TEST(CurveXML, ShippedTextReadsWithEitherExponentForm)
{
    for (const char* exponent : {"e-043", "e-43"})
    {
        std::string text = kPadLookCurve;
        // Replaces the five characters "e-043"; the first pass puts the same text back, the second
        // shortens the exponent to two digits.
        text.replace(text.find("e-043"), 5, exponent);
        Curve2DHandle curve(new CCurve2D(64));
        ASSERT_TRUE(Load(*curve, text.c_str()));
        EXPECT_TRUE(curve->GetUseXAsTime());
        const auto& nodes = curve->GetNodes();
        ASSERT_EQ(nodes.Count(), 3u);
        // A reader that flushes subnormal numbers to zero would pass the tolerance of a looser
        // comparison, so the sign is checked on its own. The next tolerance allows about one step
        // of the subnormal range.
        EXPECT_GT(nodes[0].handle[1].y, 0.0f);
        EXPECT_NEAR(nodes[0].handle[1].y, 1.02295e-43f, 1e-45f);
        EXPECT_FALSE(nodes[0].bezier);
        EXPECT_TRUE(nodes[1].bezier);
        EXPECT_FALSE(nodes[1].smooth);
        EXPECT_EQ(nodes[2].handle[0], Vec2(-0.00531453f, -0.549428f));
        // With x as time, the times 0 and 1 fall on the first and last node, so the results are
        // their y values.
        EXPECT_FLOAT_EQ(curve->Evaluate(0.0f, Vec2(1, 1)).y, 0.0f);
        EXPECT_FLOAT_EQ(curve->Evaluate(1.0f, Vec2(1, 1)).y, 0.75f);
        // Both spellings end in the same text: the writer uses double quotes and a two-digit
        // exponent whatever was read.
        EXPECT_EQ(CompactCurveXML(*curve),
                  "<curve use_x_as_time=\"1\"><node position=\"(0,0)\" bezier[1]=\"(0,1.02295e-43)\"/>"
                  "<node position=\"(0.05,0.02)\" bezier=\"1\" smooth=\"0\" bezier[1]=\"(0.227058,0.00211533)\"/>"
                  "<node position=\"(1,0.75)\" bezier[0]=\"(-0.00531453,-0.549428)\"/></curve>");
    }
}

TEST(CurveXML, WriterAttributes)
{
    Curve2DHandle curve(new CCurve2D(16));
    curve->AddPlainKey({0, 0}, false, -1.0f);
    // The first flag marks a break. Such a node is written with break="1" but without its bezier
    // and smooth flags and without handle[0], so (1,1) does not appear below. The time 0.5 is
    // written, while the -1 of the other keys is left out.
    curve->AddKey({1, 2}, true, true, true, {1, 1}, {2, 2}, 0.5f);
    curve->AddKey({2, 0}, false, true, true, {3, 3}, {4, 4}, -1.0f);
    curve->AddPlainKey({3, 1}, false, -1.0f);
    // The minimum -2 is written but the maximum 1 is not, because 1 is the default; the plain
    // curve below shows that the range 0 to 1 yields no attributes.
    curve->SetValueRange(-2.0f, 1.0f);
    EXPECT_EQ(CompactCurveXML(*curve, "track"),
              "<curve id=\"track\" value_y_min=\"-2\">"
              "<node position=\"(0,0)\" bezier[1]=\"(0,0)\"/>"
              "<node position=\"(1,2)\" position_time=\"0.5\" break=\"1\" bezier[1]=\"(2,2)\"/>"
              "<node position=\"(2,0)\" bezier=\"1\" smooth=\"1\" bezier[0]=\"(3,3)\" bezier[1]=\"(4,4)\"/>"
              "<node position=\"(3,1)\" bezier[0]=\"(0,0)\"/></curve>");

    Curve2DHandle plain(new CCurve2D(16));
    plain->SetValueRange(0.0f, 1.0f);
    EXPECT_EQ(CompactCurveXML(*plain), "<curve/>");
}

TEST(CurveXML, RoundTripKeepsWhatTheSegmentsUse)
{
    Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe> curve(new CCurve3D(16));
    // Seven digits on purpose: the text keeps six, so 0.1234567 comes back as 0.123457.
    curve->AddPlainKey({0.1234567f, 1, 2}, false, 0.0f);
    curve->AddPlainKey({3, 4, 5}, true, 2.5f);
    curve->AddPlainKey({6, 7, 8}, false, 3.0f);
    curve->AddPlainKey({9, 9, 9}, false, 4.0f);
    curve->MakeSmooth(0.5f, false);
    curve->SetUseXAsTime(true);
    const std::string text = CompactCurveXML(*curve);

    Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe> back(new CCurve3D(16));
    const int32_t version = back->GetVersion();
    ASSERT_TRUE(Load(*back, text.c_str()));
    // A whole load counts as one change, however many nodes and attributes it sets.
    EXPECT_EQ(back->GetVersion(), version + 1);
    EXPECT_TRUE(back->GetUseXAsTime());
    ASSERT_EQ(back->GetNodes().Count(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const auto& a = curve->GetNodes()[i];
        const auto& b = back->GetNodes()[i];
        EXPECT_EQ(a.bezier, b.bezier);
        EXPECT_EQ(a.isBreak, b.isBreak);
        EXPECT_EQ(a.positionTime, b.positionTime);
        // Loading also brings each node's station in line with its explicit time.
        EXPECT_EQ(b.station, b.positionTime);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(a.position[c], b.position[c], 1e-6f);
            EXPECT_NEAR(a.handle[1][c], b.handle[1][c], 1e-5f);
            // No segment leads into the first node, so its handle[0] is not compared.
            if (i > 0)
            {
                EXPECT_NEAR(a.handle[0][c], b.handle[0][c], 1e-5f);
            }
        }
    }
    EXPECT_EQ(back->GetNodes()[0].position.x, 0.123457f) << "six significant digits";
    // Rounding happens once: writing the loaded curve again gives the same text.
    EXPECT_EQ(CompactCurveXML(*back), text);

    Ptr<CCurveQuaternion, PtrGuardianMultiThreadsUnsafe> rotation(new CCurveQuaternion(8));
    // A lone node has no neighbouring segment, and neither handle is written.
    rotation->AddPlainKey({0, 0, 0.5f, 0.75f}, false, -1.0f);
    EXPECT_EQ(CompactCurveXML(*rotation), "<curve><node position=\"(0,0,0.5,0.75)\"/></curve>");
}

TEST(CurveXML, ReaderFlagsAndRefusals)
{
    Curve2DHandle curve(new CCurve2D(16));
    // A flag is cleared by "0"; the other values here, 'false', the empty text and 'x', all set
    // it. Elements other than node are skipped, and a node without position or time gets a zero
    // position and time -1.
    ASSERT_TRUE(Load(*curve, "<curve use_x_as_time='false'><node position='(1,2)' break='' /><other/>"
                             "<node bezier='0' smooth='x'/></curve>"));
    EXPECT_TRUE(curve->GetUseXAsTime());
    ASSERT_EQ(curve->GetNodes().Count(), 2u);
    EXPECT_TRUE(curve->GetNodes()[0].isBreak);
    EXPECT_EQ(curve->GetNodes()[1].position, Vec2());
    EXPECT_FALSE(curve->GetNodes()[1].bezier);
    EXPECT_TRUE(curve->GetNodes()[1].smooth);
    EXPECT_EQ(curve->GetNodes()[1].positionTime, -1.0f);

    ASSERT_TRUE(Load(*curve, "<curve use_x_as_time='0' value_y_min='-1' value_y_max='3'/>"));
    EXPECT_FALSE(curve->GetUseXAsTime());
    // Loading into a used curve replaces its content, so the two nodes from before are gone.
    EXPECT_TRUE(curve->IsEmpty());
    EXPECT_FLOAT_EQ(curve->GetValueYMin(), -1.0f);
    EXPECT_FLOAT_EQ(curve->GetValueYMax(), 3.0f);

    curve->AddPlainKey({5, 5}, false, -1.0f);
    const int32_t version = curve->GetVersion();
    // Text that is no XML, a wrong root element and empty text are all refused before the curve is
    // touched: version and node count stay the same.
    EXPECT_FALSE(Load(*curve, "not xml"));
    EXPECT_FALSE(Load(*curve, "<curves><node position='(1,1)'/></curves>"));
    EXPECT_FALSE(Load(*curve, ""));
    EXPECT_EQ(curve->GetVersion(), version);
    EXPECT_EQ(curve->GetNodes().Count(), 1u);
}

TEST(CurveXML, ColorCurve)
{
    Ptr<CCurveColor, PtrGuardianMultiThreadsUnsafe> curve(new CCurveColor(16));
    // A colour key carries its time in the first component and red, green and blue after it, so
    // this is (1, 0.5, 0.25) at time 0.
    curve->GetColorCurve()->AddKey({0, 1, 0.5f, 0.25f}, false, false, false, {}, {}, -1.0f);
    curve->GetAlphaCurve()->AddPlainKey({0, 0.75f}, false, -1.0f);
    const std::string text = CompactCurveXML(*curve, "fade");
    EXPECT_EQ(text, "<curve_color id=\"fade\"><curve id=\"alpha\" use_x_as_time=\"1\"><node position=\"(0,0.75)\"/>"
                    "</curve><curve id=\"color\" use_x_as_time=\"1\"><node position=\"(0,1,0.5,0.25)\"/></curve>"
                    "</curve_color>");

    Ptr<CCurveColor, PtrGuardianMultiThreadsUnsafe> back(new CCurveColor(16));
    ASSERT_TRUE(Load(*back, text.c_str()));
    // Time 0.3 lies past the single key of each part, whose value holds. The first three
    // components come from the colour curve and the fourth from the alpha curve.
    EXPECT_EQ(back->GetColor(0.3f), Vec4(1, 0.5f, 0.25f, 0.75f));

    Ptr<CCurveColor, PtrGuardianMultiThreadsUnsafe> skipped(new CCurveColor(16));
    // Each child must have both the right element name and a known id: 'curves' fails the first
    // test and 'other' the second, so the alpha part alone is read. Its use_x_as_time='0' has no
    // effect, as the parts of a colour curve stay on x as time.
    ASSERT_TRUE(Load(*skipped, "<curve_color><curves id='color'><node position='(0,1,1,1)'/></curves>"
                               "<curve id='other'><node position='(0,1)'/></curve>"
                               "<curve id='alpha' use_x_as_time='0'><node position='(0,0.5)'/></curve>"
                               "</curve_color>"));
    EXPECT_TRUE(skipped->GetColorCurve()->IsEmpty());
    EXPECT_EQ(skipped->GetAlphaCurve()->GetNodes().Count(), 1u);
    EXPECT_TRUE(skipped->GetAlphaCurve()->GetUseXAsTime());

    EXPECT_FALSE(Load(*skipped, "<curve><node position='(0,1)'/></curve>"));
    EXPECT_EQ(skipped->GetAlphaCurve()->GetNodes().Count(), 1u);
}

TEST(CurveXML, ManagerTextCacheReadsTheXMLForm)
{
    // Declared before the manager that points to it, so it is destroyed after it.
    CCurveXML format;
    CCurvesManager manager(&format);
    // A refused text takes up no index; the next curve still gets 0.
    EXPECT_EQ(manager.CreateCurve2D(String("<node/>")), -1);
    EXPECT_EQ(manager.CreateCurve2D(String(kPadLookCurve)), 0);
    EXPECT_EQ(manager.CreateCurve2D(String(kPadLookCurve)), 1);
    // The same text is given a fresh index each time, but both indices lead to one shared curve
    // object.
    EXPECT_EQ(manager.GetCurve(0).Get(), manager.GetCurve(1).Get());
    EXPECT_FLOAT_EQ(manager.GetValue2D(0, 1.0f).y, 0.75f);
    const int32_t colour = manager.CreateCurveColor(String("<curve_color/>"));
    // Curves of different kinds draw from the same index sequence.
    EXPECT_EQ(colour, 2);
    EXPECT_FALSE(manager.GetCurve2DFromXML(String("<curve_color/>")));
}
