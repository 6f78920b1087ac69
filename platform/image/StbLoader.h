#pragma once

// The two stb builds the codecs read through: one with PNG, JPEG and BMP
// (StbCodecs.cpp), one with TGA alone (StbTga.cpp). stb's loader tries every
// format compiled into it, so the TGA attempt has a build of its own and
// never reads a picture of another kind. Internal to platform/image.

#include <cstdint>

namespace image::stb
{

struct SLoader
{
    // stb's info, load (with the wanted channel count), failure text and free.
    int (*info)(const uint8_t* bytes, int size, int* width, int* height, int* channels);
    uint8_t* (*load)(const uint8_t* bytes, int size, int* width, int* height, int* channels, int wanted);
    const char* (*failure)();
    void (*release)(void* pixels);
};

const SLoader& TgaLoader();

} // namespace image::stb
