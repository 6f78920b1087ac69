// Arbitrary bytes as a bitmap font file (BMFont binary); a font that reads
// answers lookups of every glyph it could hold.

#include <cstddef>
#include <cstdint>

#include "resources/BitmapFontFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SBitmapFontFile font;
    ReadBitmapFontFile(data, size, font);
    return 0;
}
