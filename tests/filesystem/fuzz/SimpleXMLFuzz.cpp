// Arbitrary text into the simple-XML reader. A text that parses is written
// back in both forms, and the compact form parses to the same compact form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filesystem/FileDataSimpleXMLNode.h"
#include "filesystem/SimpleXMLParser.h"
#include "filesystem/TextView.h"

namespace
{
class CNullWriter : public IByteWriter
{
public:
    bool IsOpen() const override { return true; }
    uint32_t Write(const void*, uint32_t count) override { return count; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSimpleXMLParser parser;
    CFileDataSimpleXMLNode::Handle root =
        parser.Parse(MakeString(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (!root)
        return 0;
    CNullWriter writer;
    root->WriteIndented(writer, String("  "));
    const String compact = root->ToCompactString();
    CFileDataSimpleXMLNode::Handle again = parser.Parse(compact);
    if (!again || again->ToCompactString() != compact)
        std::abort();
    return 0;
}
