/*
 * Splits path text into components and compares, shortens and joins paths by them. Build does the
 * splitting for the constructor and both setters, so paths that differ just in separator style or
 * doubled separators compare equal. The two functions at the end work on plain text instead.
 */
#include "filesystem/Path.h"

#include <cstring>
#include <string>

#include "filesystem/TextView.h"

CPath::CPath(const String& text)
{
    Set(CText(text));
}

bool CPath::Set(const char* text)
{
    return Build(text, true);
}

bool CPath::SetKeepCase(const char* text)
{
    return Build(text, false);
}

// The old components go first, so a refused text leaves an empty path. Null gives an empty path
// too, but counts as success.
bool CPath::Build(const char* text, bool lowerCase)
{
    m_components.clear();
    if (text == nullptr)
        return true;
    size_t length = strnlen(text, kMaxLength);
    if (length >= kMaxLength)
        return false;

    // Declared outside the block because text points into it until the loop ends.
    CStringBuffer lowered;
    if (lowerCase)
    {
        lowered = CStringBuffer(text, int32_t(length)).ToLower();
        text = lowered.GetText();
    }
    size_t start = 0;
    // Runs one step past the last character, so the end of the text closes the last component.
    // "\a//b" gives "a" and "b": a separator with nothing before it adds no component.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && text[i] != '\\' && text[i] != '/')
            continue;
        if (i > start)
            m_components.push_back(String(text + start, int32_t(i - start)));
        start = i + 1;
    }
    return true;
}

bool CPath::operator==(const CPath& other) const
{
    return m_components == other.m_components;
}

bool CPath::operator<(const CPath& other) const
{
    // Paths with fewer components come first, then the first differing component decides by
    // identity. That serves ordered containers; do not expect alphabetical order.
    if (m_components.size() != other.m_components.size())
        return m_components.size() < other.m_components.size();
    for (size_t i = 0; i < m_components.size(); ++i)
    {
        if (m_components[i] != other.m_components[i])
            return IdentityLess(m_components[i], other.m_components[i]);
    }
    return false;
}

// A path begins with itself, and every path begins with the empty one.
bool CPath::BeginsWith(const CPath& other) const
{
    if (other.m_components.size() > m_components.size())
        return false;
    for (size_t i = 0; i < other.m_components.size(); ++i)
    {
        if (m_components[i] != other.m_components[i])
            return false;
    }
    return true;
}

// A path of one component, like an empty one, has the empty path as its parent.
CPath CPath::GetParent() const
{
    CPath parent;
    if (m_components.size() > 1)
        parent.m_components.assign(m_components.begin(), m_components.end() - 1);
    return parent;
}

String CPath::ToString() const
{
    if (m_components.size() == 1)
        return m_components[0];
    std::string text;
    for (size_t i = 0; i < m_components.size(); ++i)
    {
        if (i > 0)
            text.push_back('\\');
        text.append(View(m_components[i]));
    }
    return MakeString(text);
}

String NormalisePath(const String& path)
{
    // Doubled and trailing separators stay, unlike in a CPath.
    return String(path.GetBuffer().ToLower().Replace("/", 1, "\\", 1));
}

String ExtractFileName(const String& path)
{
    std::string_view name = View(path);
    size_t slash = name.rfind('/');
    if (slash == std::string_view::npos)
        slash = name.rfind('\\');
    if (slash != std::string_view::npos)
        name = name.substr(slash + 1);
    if (name.empty())
        return String();
    // Only the last extension goes: "a.b.txt" gives "a.b", and ".cfg" gives an empty name.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return MakeString(name);
}
