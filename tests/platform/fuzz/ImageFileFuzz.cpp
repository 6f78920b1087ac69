// Fuzz target of the texture-image layer: any bytes are read as DDS, a
// codec picture or TGA, or refused with a reason; what is read lies inside
// its bytes and agrees with its own description. The first byte picks the
// top levels to skip.
#include "platform/image/ImageFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 24)
        return 0;
    // Small limits keep decoded pictures small.
    const image::SImageLimits limits{512};
    image::SImage read;
    std::string reason;
    const image::EImageKind kind =
        image::DecodeImageFile(data + 1, uint32_t(size - 1), data[0] % 16, limits, read, reason);
    if (kind == image::EImageKind::None)
    {
        if (reason.empty() || !read.subresources.empty())
            std::abort();
        return 0;
    }
    if (read.width == 0 || read.width > 512 || read.height > 512 ||
        read.subresources.size() != size_t(read.mipCount) * read.arraySize)
        std::abort();
    volatile uint8_t sum = 0;
    for (const image::SSubresource& sub : read.subresources)
    {
        if (uint64_t(sub.offset) + sub.size > read.DataBytes())
            std::abort();
        // Touch the first and last byte of every level.
        if (sub.size != 0)
            sum = sum + read.Data()[sub.offset] + read.Data()[sub.offset + sub.size - 1];
    }
    return 0;
}
