/*
 * Picks one decoder by signature tests and turns its true or false into a kind or None, leaving
 * the reason text to that decoder.
 */
#include "platform/image/ImageFile.h"

#include "platform/image/DdsFile.h"
#include "platform/image/StbCodecs.h"

namespace image
{

EImageKind DecodeImageFile(const uint8_t* bytes, uint32_t size, uint32_t skipMips, const SImageLimits& limits,
                           SImage& image, std::string& reason)
{
    image.Clear();
    // DetectCodec reads bytes without a null test, so null must stop here.
    if (bytes == nullptr || size == 0)
    {
        reason = "empty";
        return EImageKind::None;
    }
    if (IsDdsFile(bytes, size))
        return ReadDds(bytes, size, skipMips, limits, image, reason) ? EImageKind::Dds : EImageKind::None;
    if (DetectCodec(bytes, size) != ECodec::None)
        return DecodeCodecImage(bytes, size, limits, image, reason) ? EImageKind::Codec : EImageKind::None;
    return DecodeTga(bytes, size, limits, image, reason) ? EImageKind::Tga : EImageKind::None;
}

} // namespace image
