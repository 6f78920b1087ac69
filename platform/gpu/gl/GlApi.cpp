/*
 * Fills the table by expanding the function list: each pointer is looked up through SDL, and the
 * first name not found is handed to the caller.
 */
#include "platform/gpu/gl/GlApi.h"

#include <SDL2/SDL.h>

namespace gpu
{

bool SGlApi::Load(const char*& missing)
{
    missing = nullptr;
#define GPU_GL_LOAD(type, name)                                                    \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));              \
    if (name == nullptr && missing == nullptr)                                     \
        missing = "gl" #name;
    GPU_GL_FUNCTIONS(GPU_GL_LOAD)
#undef GPU_GL_LOAD
    return missing == nullptr;
}

} // namespace gpu
