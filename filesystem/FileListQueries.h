#pragma once

// The twenty searches of the file-list cache, in the order its header must
// hold them: the file system compares a cache's folders with these, and the
// build's packing tool writes the cache from them, so both read this one
// table.

#include <cstdint>

struct SFileListQueryDefinition
{
    // Relative to the program folder, "\"-separated, with a trailing "\".
    const char* folder;
    // "*." and an extension: a search matches a file by that extension.
    const char* mask;
    bool recursive;
};

inline constexpr SFileListQueryDefinition kFileListQueries[] = {
    {"data\\shaders\\", "*.hlsl", false},
    {"data\\", "*.tga", true},
    {"data\\", "*.jpg", true},
    {"data\\", "*.dds", true},
    {"data\\", "*.png", true},
    {"data\\", "*.gnf", true},
    {"data\\", "*.jpgimage", true},
    {"data\\", "*.xbi", true},
    {"data\\", "*.anim", true},
    {"data\\scripts\\main\\", "*.nut", true},
    {"data\\scripts\\gameplay\\base_templates\\", "*.nut", true},
    {"data\\scripts\\gameplay\\base_templates\\", "*.ai", true},
    {"data\\textures\\ui\\hud\\", "*.tga", true},
    {"data\\textures\\ui\\hud\\", "*.jpg", true},
    {"data\\textures\\ui\\hud\\", "*.dds", true},
    {"data\\textures\\ui\\hud\\", "*.png", true},
    {"data\\textures\\ui\\hud\\", "*.gnf", true},
    {"data\\textures\\ui\\hud\\", "*.jpgimage", true},
    {"data\\textures\\ui\\hud\\", "*.xbi", true},
    {"data\\textures\\ui\\hud\\", "*.anim", true},
};

inline constexpr uint32_t kFileListQueryCount = sizeof(kFileListQueries) / sizeof(kFileListQueries[0]);
static_assert(kFileListQueryCount == 20);
