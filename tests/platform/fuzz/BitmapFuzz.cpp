// Fuzz target of the picture-file reader: any bytes are read or refused,
// never read past the buffer, and a read picture holds width x height pixels.
#include "platform/win/BitmapFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    win::SBitmapPixels pixels;
    std::string reason;
    if (win::ReadBitmapFile(data, size, pixels, reason) &&
        pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height))
        std::abort();
    return 0;
}
