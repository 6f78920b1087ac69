// Arbitrary text into the key/value and ini readers, and the pairs read
// written back as a key/value text.

#include <cstddef>
#include <cstdint>

#include "filesystem/MemoryWriter.h"
#include "filesystem/KeyValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    KeyValueMap pairs;
    if (ReadKeyValueText(text, uint32_t(size), pairs))
    {
        CMemoryWriter writer;
        WriteKeyValueText(writer, pairs);
    }
    TDynArray<SIniSection> sections;
    ReadIniText(text, uint32_t(size), sections);
    return 0;
}
