/*
 * Switches an image's storage between borrowed and owned bytes, each setter dropping what the
 * other left.
 */
#include "platform/image/Image.h"

namespace image
{

uint32_t SImage::ByteSize() const
{
    uint64_t total = 0;
    for (const SSubresource& sub : subresources)
        total += sub.size;
    return uint32_t(total);
}

void SImage::SetExternal(const uint8_t* bytes, uint32_t dataBytes)
{
    m_owned.clear();
    m_external = bytes;
    m_dataBytes = dataBytes;
}

void SImage::SetOwned(std::vector<uint8_t> bytes)
{
    m_external = nullptr;
    // Counted first, because the move below empties bytes.
    m_dataBytes = uint32_t(bytes.size());
    m_owned = std::move(bytes);
}

void SImage::Clear()
{
    *this = SImage();
}

} // namespace image
