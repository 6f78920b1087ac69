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
    // stb's own functions have exactly the loader's signatures.
    static const SLoader loader = {&stbi_info_from_memory, &stbi_load_from_memory, &stbi_failure_reason,
                                   &stbi_image_free};
    return loader;
}

} // namespace image::stb
