#pragma once

// How every decoder of this library refuses its bytes: nothing half-made
// comes out, so the image is cleared and the one reason kept. Internal to
// platform/image.

#include "platform/image/Image.h"

#include <string>
#include <utility>

namespace image
{
// Clears image and sets reason to text; returns false, for the decoder to
// return in turn.
inline bool Refuse(SImage& image, std::string& reason, std::string text)
{
    image.Clear();
    reason = std::move(text);
    return false;
}

} // namespace image
