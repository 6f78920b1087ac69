// stb with TGA alone: the last attempt of a texture file, which must never
// read the bytes as one of the signed kinds (PNG, JPEG, BMP).
#include "platform/image/StbLoader.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace image::stb
{

const SLoader& TgaLoader()
{
    static const SLoader loader = {
        [](const uint8_t* bytes, int size, int* width, int* height, int* channels) {
            return stbi_info_from_memory(bytes, size, width, height, channels);
        },
        [](const uint8_t* bytes, int size, int* width, int* height, int* channels, int wanted) {
            return static_cast<uint8_t*>(stbi_load_from_memory(bytes, size, width, height, channels, wanted));
        },
        []() { return stbi_failure_reason(); },
        [](void* pixels) { stbi_image_free(pixels); },
    };
    return loader;
}

} // namespace image::stb
