// Arbitrary text into the simple-XML reader. A text that parses is written
// back in both forms, and the compact form parses to the same compact form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filesystem/MemoryWriter.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "filesystem/SimpleXMLParser.h"
#include "filesystem/TextView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSimpleXMLParser parser;
    CFileDataSimpleXMLNode::Handle root =
        parser.Parse(MakeString(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (!root)
        return 0;
    CMemoryWriter writer;
    root->WriteIndented(writer, String("  "));
    const String compact = root->ToCompactString();
    CFileDataSimpleXMLNode::Handle again = parser.Parse(compact);
    if (!again || again->ToCompactString() != compact)
        std::abort();
    return 0;
}
