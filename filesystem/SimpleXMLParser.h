#pragma once

// Reader of the simple-XML text form (see FileDataSimpleXMLNode.h).
//
// Rules a caller may rely on: leading blanks of a text run are skipped and
// trailing ones kept; an end tag closes the innermost open element whatever
// its name; text may not follow an element's first child; declarations
// ("<?" ... "?>" with exactly one '?' before the '>') are skipped wherever an
// element may start; a second top-level element is parsed and dropped; a
// repeated attribute keeps its first place and takes the last value; an
// attribute without '=' has the empty value.

#include "filesystem/FileDataSimpleXMLNode.h"

#include "core/String.h"

#include <cstdint>

class CSimpleXMLParser
{
public:
    // The root element of text, or null on any syntax error, on an empty or
    // all-blank text. A failed parse releases whatever it built. Reentrant:
    // a parser object serves one call at a time.
    CFileDataSimpleXMLNode::Handle Parse(const String& text);

private:
    void SkipSpaces();
    bool Match(const char* literal);
    bool ReadName(String& name);
    bool ReadValue(String& value);
    String ReadText();
    bool SkipDeclaration();

    String m_text;
    uint32_t m_position = 0;
};
