/*
 * Turns simple-XML text into a tree of nodes in one forward pass. Parse drives the helpers, which
 * share the text and the cursor m_position. Match, ReadName and ReadValue step over blanks first,
 * so blanks may stand between tokens. Parse keeps the open elements on a stack whose last entry
 * receives text and children.
 */
#include "filesystem/SimpleXMLParser.h"

#include "filesystem/XMLEscape.h"

#include <cstring>
#include <vector>

namespace
{
bool IsNameChar(char c)
{
    // The first character has no rule of its own, so a name may start with a digit. '-', ':' and
    // '.' are not name characters: <a-b> fails at the '-'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '[' ||
           c == ']';
}
} // namespace

void CSimpleXMLParser::SkipSpaces()
{
    const char* text = m_text.GetText();
    const uint32_t length = uint32_t(m_text.Length());
    while (m_position < length)
    {
        const char c = text[m_position];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        ++m_position;
    }
}

bool CSimpleXMLParser::Match(const char* literal)
{
    // The blanks stay skipped even when the literal does not match; Parse relies on this to drop
    // the blanks before a text run.
    SkipSpaces();
    const uint32_t count = uint32_t(std::strlen(literal));
    if (m_position + count > uint32_t(m_text.Length()) ||
        std::memcmp(m_text.GetText() + m_position, literal, count) != 0)
        return false;
    m_position += count;
    return true;
}

bool CSimpleXMLParser::ReadName(String& name)
{
    SkipSpaces();
    const char* text = m_text.GetText();
    const uint32_t length = uint32_t(m_text.Length());
    const uint32_t start = m_position;
    while (m_position < length && IsNameChar(text[m_position]))
        ++m_position;
    if (m_position == start)
        return false;
    name = String(text + start, int32_t(m_position - start));
    return true;
}

bool CSimpleXMLParser::ReadValue(String& value)
{
    SkipSpaces();
    const char* text = m_text.GetText();
    const uint32_t length = uint32_t(m_text.Length());
    if (m_position < length && (text[m_position] == '"' || text[m_position] == '\''))
    {
        // Only the same quote character ends the value, so "it's" keeps its apostrophe, and '<' or
        // '>' may stand inside.
        const char quote = text[m_position];
        const uint32_t start = m_position + 1;
        uint32_t end = start;
        while (end < length && text[end] != quote)
            ++end;
        if (end >= length)
            return false;
        value = String(text + start, int32_t(end - start));
        m_position = end + 1;
        return true;
    }
    // An unquoted value has to consist of name characters: in a=1.5 the value read is 1, and Parse
    // then fails at the '.', where it wants an attribute name.
    return ReadName(value);
}

String CSimpleXMLParser::ReadText()
{
    const char* text = m_text.GetText();
    const uint32_t length = uint32_t(m_text.Length());
    const uint32_t start = m_position;
    while (m_position < length && text[m_position] != '<')
        ++m_position;
    return UnescapeXML(String(text + start, int32_t(m_position - start)));
}

bool CSimpleXMLParser::SkipDeclaration()
{
    const char* text = m_text.GetText();
    const uint32_t length = uint32_t(m_text.Length());
    // The caller has consumed "<?", so the one '?' wanted here is that of "?>". The first '>' ends
    // the declaration, even inside quotes.
    int questionMarks = 0;
    while (m_position < length)
    {
        const char c = text[m_position++];
        if (c == '?')
            ++questionMarks;
        else if (c == '>')
            return questionMarks == 1;
    }
    return false;
}

CFileDataSimpleXMLNode::Handle CSimpleXMLParser::Parse(const String& text)
{
    using Handle = CFileDataSimpleXMLNode::Handle;
    m_text = text;
    m_position = 0;
    Handle root;
    std::vector<Handle> open;
    const uint32_t length = uint32_t(m_text.Length());
    while (m_position < length)
    {
        if (!Match("<"))
        {
            // Match has skipped the blanks, so reaching the end here means that only blanks were
            // left.
            if (m_position >= length)
                break;
            if (open.empty() || !open.back()->GetChildren().Empty())
                return nullptr;
            const String run = ReadText();
            // A declaration can split a text: x<?v?>y arrives as two runs and is joined to xy.
            open.back()->SetTextContent(open.back()->GetTextContent() + run);
            continue;
        }
        if (Match("?"))
        {
            if (!SkipDeclaration())
                return nullptr;
            continue;
        }
        if (Match("/"))
        {
            String name;
            if (!ReadName(name) || open.empty())
                return nullptr;
            open.pop_back();
            if (!Match(">"))
                return nullptr;
            continue;
        }
        String name;
        if (!ReadName(name))
            return nullptr;
        Handle element(new CFileDataSimpleXMLNode(name));
        if (!root)
            root = element;
        if (!open.empty())
            open.back()->AddChild(element);
        for (;;)
        {
            if (Match("/"))
            {
                if (!Match(">"))
                    return nullptr;
                break;
            }
            if (Match(">"))
            {
                open.push_back(element);
                break;
            }
            String attribute;
            if (!ReadName(attribute))
                return nullptr;
            String value;
            if (Match("=") && !ReadValue(value))
                return nullptr;
            element->SetAttribute(attribute, UnescapeXML(value));
        }
    }
    // An element still open at the end of the text fails the whole parse.
    if (!open.empty())
        return nullptr;
    return root;
}
