/*
 * Keeps one XML element's attributes and children and writes its subtree as text in two forms.
 * Attributes are held twice, in a map for lookups and in an array for the order of first setting,
 * so the two must change together; both writers walk the array and fetch each value from the map.
 * The indented form streams into an IByteWriter, while the compact form fills a fixed buffer and
 * reports when it is full, upon which ToCompactString starts over with a larger one. Clearing and
 * writing recurse through the children, so a tree must hold no cycle.
 */
#include "filesystem/FileDataSimpleXMLNode.h"

#include "filesystem/XMLEscape.h"

#include <cstring>
#include <vector>

namespace
{
void WriteText(IByteWriter& writer, const char* text)
{
    writer.Write(text, uint32_t(std::strlen(text)));
}

void WriteText(IByteWriter& writer, const String& text)
{
    writer.Write(text.GetText(), uint32_t(text.Length()));
}
} // namespace

void CFileDataSimpleXMLNode::Clear()
{
    m_attributes.Clear();
    m_attributeOrder.Clear();
    // Children are cleared before their handles are dropped, so a child that someone else still
    // holds loses its attributes and children as well.
    for (Handle& child : m_children)
        child->Clear();
    m_children.Clear();
}

void CFileDataSimpleXMLNode::SetAttribute(const String& name, const String& value)
{
    auto result = m_attributes.Insert(name);
    // Only a new name joins the order; pushing a replaced one again would write the attribute
    // twice. Setting a=1, b=2, a=3 leaves the order a, b with a at 3.
    if (!result.existed)
        m_attributeOrder.PushBack(name);
    result->value = value;
}

String CFileDataSimpleXMLNode::GetAttribute(const String& name, const String& fallback) const
{
    if (const auto* pair = m_attributes.Find(name))
        return pair->value;
    return fallback;
}

bool CFileDataSimpleXMLNode::AddChild(const Handle& child)
{
    if (!child)
        return false;
    // Compares identity, not content: two separate elements with equal names and texts may both be
    // children.
    for (const Handle& existing : m_children)
        if (existing.Get() == child.Get())
            return false;
    m_children.PushBack(child);
    return true;
}

bool CFileDataSimpleXMLNode::WriteIndented(IByteWriter& writer, const String& indent) const
{
    WriteText(writer, indent);
    WriteText(writer, "<");
    WriteText(writer, m_name);
    for (const String& name : m_attributeOrder)
    {
        WriteText(writer, " ");
        WriteText(writer, name);
        WriteText(writer, "=\"");
        WriteText(writer, EscapeXML(GetAttribute(name)));
        WriteText(writer, "\"");
    }
    if (m_text.IsEmpty() && m_children.Empty())
    {
        WriteText(writer, " />\n");
        return true;
    }
    WriteText(writer, ">\n");
    if (!m_text.IsEmpty())
    {
        WriteText(writer, indent);
        WriteText(writer, "  ");
        WriteText(writer, EscapeXML(m_text));
        WriteText(writer, "\n");
    }
    const String deeper = indent + "  ";
    for (const Handle& child : m_children)
        child->WriteIndented(writer, deeper);
    WriteText(writer, indent);
    WriteText(writer, "</");
    WriteText(writer, m_name);
    WriteText(writer, ">\n");
    return true;
}

bool CFileDataSimpleXMLNode::WriteCompact(char* buffer, uint32_t size, uint32_t& position, bool start, bool text,
                                          bool end) const
{
    if (start)
    {
        if (!AppendEscapedText(buffer, size, position, "<", -1, false) ||
            !AppendEscapedText(buffer, size, position, m_name.GetText(), m_name.Length(), false))
            return false;
        for (const String& name : m_attributeOrder)
        {
            const String value = GetAttribute(name);
            if (!AppendEscapedText(buffer, size, position, " ", -1, false) ||
                !AppendEscapedText(buffer, size, position, name.GetText(), name.Length(), false) ||
                !AppendEscapedText(buffer, size, position, "=\"", -1, false) ||
                !AppendEscapedText(buffer, size, position, value.GetText(), value.Length(), true) ||
                !AppendEscapedText(buffer, size, position, "\"", -1, false))
                return false;
        }
        // The short form needs end as well: without it the start tag must stay open for whatever
        // is appended next.
        if (end && m_text.IsEmpty() && m_children.Empty())
            return AppendEscapedText(buffer, size, position, "/>", -1, false);
        if (!AppendEscapedText(buffer, size, position, ">", -1, false))
            return false;
    }
    if (text && !m_text.IsEmpty() &&
        !AppendEscapedText(buffer, size, position, m_text.GetText(), m_text.Length(), true))
        return false;
    for (const Handle& child : m_children)
        if (!child->WriteCompact(buffer, size, position, true, true, true))
            return false;
    if (!end)
        return true;
    return AppendEscapedText(buffer, size, position, "</", -1, false) &&
           AppendEscapedText(buffer, size, position, m_name.GetText(), m_name.Length(), false) &&
           AppendEscapedText(buffer, size, position, ">", -1, false);
}

String CFileDataSimpleXMLNode::ToCompactString() const
{
    // Most trees fit the first buffer; a larger one is written again into a
    // buffer twice the size rather than cut, so a caller never stores a
    // truncated and unreadable tree.
    uint32_t size = 65535;
    for (;;)
    {
        std::vector<char> buffer(size);
        uint32_t position = 0;
        if (WriteCompact(buffer.data(), size, position, true, true, true))
            return String(buffer.data(), int32_t(position));
        // The sizes run 65535, 131070 and so on up to 2147450880, the last one tried, which still
        // fits the int32_t length of a String. A tree too large even for that gives the empty
        // String.
        if (size > 0x3FFFFFFFu)
            return String();
        size *= 2;
    }
}
