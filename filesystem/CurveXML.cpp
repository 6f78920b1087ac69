/*
 * Converts curves to simple-XML elements and back. WriteXML and ReadXML find the curve's concrete
 * class by dynamic_cast and pass it to the shared templates WriteCurve and ReadCurve, which treat
 * nodes alike for each value type through the FormatValue and ParseValue overloads. 2D curves add
 * a value range, and a colour curve nests an alpha and a colour curve. Attributes left out by the
 * writer are those the reader fills with the same defaults, so the two sides must change together.
 */
#include "filesystem/CurveXML.h"

#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurveQuaternion.h"
#include "filesystem/SimpleXMLParser.h"

#include <cstdlib>

namespace
{
using Element = CFileDataSimpleXMLNode;
using ElementHandle = CFileDataSimpleXMLNode::Handle;

String FormatNumber(float value)
{
    return String::Format("%g", double(value));
}

// strtod stops at the first character that does not fit and gives 0 when there is no number, so
// malformed text raises no error.
float ParseNumber(const String& text)
{
    return float(std::strtod(text.GetText(), nullptr));
}

String FormatValue(const Vec2& v)
{
    return String::FromVec2(v);
}
String FormatValue(const Vec3& v)
{
    return String::FromVec3(v);
}
String FormatValue(const Vec4& v)
{
    return String::FromVec4(v);
}

// Components the text does not supply stay 0.
void ParseValue(const String& text, Vec2& v)
{
    v = text.ToVec2();
}
void ParseValue(const String& text, Vec3& v)
{
    v = text.ToVec3();
}
void ParseValue(const String& text, Vec4& v)
{
    v = text.ToVec4();
}

// Only the exact text "0" or a missing attribute means off; "false" or "00" would read as on.
bool ReadFlag(const Element& element, const char* name)
{
    return element.GetAttribute(String(name), String("0")) != String("0");
}

template <typename CurveType>
ElementHandle WriteCurve(const CurveType& curve, const String& id)
{
    ElementHandle element(new Element(String("curve")));
    if (!id.IsEmpty())
        element->SetAttribute(String("id"), id);
    if (curve.GetUseXAsTime())
        element->SetAttribute(String("use_x_as_time"), String("1"));
    const auto& nodes = curve.GetNodes();
    for (uint32_t i = 0; i < nodes.Count(); ++i)
    {
        const auto& node = nodes[i];
        ElementHandle child(new Element(String("node")));
        child->SetAttribute(String("position"), FormatValue(node.position));
        // A positionTime of -1 marks a node without a time of its own; the attribute is left out,
        // and the reader then leaves the new node's time as constructed.
        if (node.positionTime != -1.0f)
            child->SetAttribute(String("position_time"), FormatNumber(node.positionTime));
        if (node.isBreak)
        {
            child->SetAttribute(String("break"), String("1"));
        }
        else if (node.bezier)
        {
            child->SetAttribute(String("bezier"), String("1"));
            child->SetAttribute(String("smooth"), String(node.smooth ? "1" : "0"));
        }
        // Handles are written only where a neighbouring Bezier node calls for them. With three
        // nodes of which only the middle one is Bezier, node 0 writes "bezier[1]", node 1 writes
        // "bezier[1]" and node 2 writes "bezier[0]".
        if (i > 0 && nodes[i - 1].bezier)
            child->SetAttribute(String("bezier[0]"), FormatValue(node.handle[0]));
        if (node.bezier || (i + 1 < nodes.Count() && nodes[i + 1].bezier))
            child->SetAttribute(String("bezier[1]"), FormatValue(node.handle[1]));
        element->AddChild(child);
    }
    return element;
}

template <typename CurveType>
bool ReadCurve(CurveType& curve, const ElementHandle& element)
{
    if (!element || element->GetName() != String("curve"))
        return false;
    // Nodes are gathered here first and put into the curve in one call at the end, so a refused
    // element leaves the curve as it was.
    typename CurveType::NodeArray nodes;
    const String nodeName("node");
    for (const ElementHandle& child : element->GetChildren())
    {
        if (child->GetName() != nodeName)
            continue;
        typename CurveType::SNode node;
        ParseValue(child->GetAttribute(String("position")), node.position);
        node.isBreak = ReadFlag(*child, "break");
        node.bezier = ReadFlag(*child, "bezier");
        node.smooth = ReadFlag(*child, "smooth");
        if (child->HasAttribute(String("position_time")))
        {
            node.positionTime = ParseNumber(child->GetAttribute(String("position_time")));
            // The station is set along with the time, so a node with an explicit time starts with
            // both equal.
            node.station = node.positionTime;
        }
        if (child->HasAttribute(String("bezier[0]")))
            ParseValue(child->GetAttribute(String("bezier[0]")), node.handle[0]);
        if (child->HasAttribute(String("bezier[1]")))
            ParseValue(child->GetAttribute(String("bezier[1]")), node.handle[1]);
        nodes.PushBack(node);
    }
    curve.ReplaceNodes(nodes, ReadFlag(*element, "use_x_as_time"));
    return true;
}

bool ReadCurve2D(CCurve2D& curve, const ElementHandle& element)
{
    if (!ReadCurve(curve, element))
        return false;
    // The defaults 0 and 1 match the values the writer omits. A text without these attributes
    // therefore resets the range instead of keeping the curve's earlier one.
    curve.SetValueRange(ParseNumber(element->GetAttribute(String("value_y_min"), String("0"))),
                        ParseNumber(element->GetAttribute(String("value_y_max"), String("1"))));
    return true;
}

bool ReadColor(CCurveColor& curve, const ElementHandle& element)
{
    if (!element || element->GetName() != String("curve_color"))
        return false;
    // Clearing comes before the children are read, so a failure further down does not bring the
    // old nodes back.
    curve.ClearNodes();
    for (const ElementHandle& child : element->GetChildren())
    {
        if (child->GetName() != String("curve"))
            continue;
        const String id = child->GetAttribute(String("id"));
        // A child curve with an id other than "color" or "alpha" leaves this true and is passed
        // over without failing the read.
        bool read = true;
        if (id == String("color"))
            read = ReadCurve(*curve.GetColorCurve(), child);
        else if (id == String("alpha"))
            read = ReadCurve2D(*curve.GetAlphaCurve(), child);
        if (!read)
            return false;
    }
    // Both inner curves are switched to x as time after reading, whatever their own
    // "use_x_as_time" attributes said.
    curve.GetAlphaCurve()->SetUseXAsTime(true);
    curve.GetColorCurve()->SetUseXAsTime(true);
    return true;
}
} // namespace

bool CCurveXML::LoadFromXMLText(ICurve& curve, const String& text) const
{
    CSimpleXMLParser parser;
    const ElementHandle root = parser.Parse(text);
    return root && ReadXML(curve, root);
}

CFileDataSimpleXMLNode::Handle CCurveXML::WriteXML(const ICurve& curve, const String& id)
{
    // The order of the casts matters where one class could answer to several: CCurve2D is tried
    // before the plain Vec2 curve so that its value range is not lost.
    if (const auto* color = dynamic_cast<const CCurveColor*>(&curve))
    {
        ElementHandle element(new Element(String("curve_color")));
        if (!id.IsEmpty())
            element->SetAttribute(String("id"), id);
        element->AddChild(WriteXML(*color->GetAlphaCurve(), String("alpha")));
        element->AddChild(WriteXML(*color->GetColorCurve(), String("color")));
        return element;
    }
    if (const auto* curve2D = dynamic_cast<const CCurve2D*>(&curve))
    {
        ElementHandle element = WriteCurve(*curve2D, id);
        if (curve2D->GetValueYMin() != 0.0f)
            element->SetAttribute(String("value_y_min"), FormatNumber(curve2D->GetValueYMin()));
        if (curve2D->GetValueYMax() != 1.0f)
            element->SetAttribute(String("value_y_max"), FormatNumber(curve2D->GetValueYMax()));
        return element;
    }
    if (const auto* plain2D = dynamic_cast<const CCurve<Vec2, CalculateVec<Vec2>>*>(&curve))
        return WriteCurve(*plain2D, id);
    if (const auto* curve3D = dynamic_cast<const CCurve<Vec3, CalculateVec<Vec3>>*>(&curve))
        return WriteCurve(*curve3D, id);
    if (const auto* curve4D = dynamic_cast<const CCurve<Vec4, CalculateVec<Vec4>>*>(&curve))
        return WriteCurve(*curve4D, id);
    // A rotation curve is stored as Vec4 like a 4D curve and yields the same kind of element. The
    // text does not tell them apart; the class of the curve passed to ReadXML decides.
    if (const auto* rotation = dynamic_cast<const CCurve<Vec4, CalculateQuaternion>*>(&curve))
        return WriteCurve(*rotation, id);
    return ElementHandle();
}

// Tries the classes in the same order as WriteXML, so a curve is read by the counterpart of the
// branch that wrote it; an unlisted class gives false.
bool CCurveXML::ReadXML(ICurve& curve, const CFileDataSimpleXMLNode::Handle& element)
{
    if (auto* color = dynamic_cast<CCurveColor*>(&curve))
        return ReadColor(*color, element);
    if (auto* curve2D = dynamic_cast<CCurve2D*>(&curve))
        return ReadCurve2D(*curve2D, element);
    if (auto* plain2D = dynamic_cast<CCurve<Vec2, CalculateVec<Vec2>>*>(&curve))
        return ReadCurve(*plain2D, element);
    if (auto* curve3D = dynamic_cast<CCurve<Vec3, CalculateVec<Vec3>>*>(&curve))
        return ReadCurve(*curve3D, element);
    if (auto* curve4D = dynamic_cast<CCurve<Vec4, CalculateVec<Vec4>>*>(&curve))
        return ReadCurve(*curve4D, element);
    if (auto* rotation = dynamic_cast<CCurve<Vec4, CalculateQuaternion>*>(&curve))
        return ReadCurve(*rotation, element);
    return false;
}
