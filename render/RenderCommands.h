#pragma once

// Ids and payload sizes of the render command stream (played at the start
// of the render job that draws the frame) and of the release stream (played
// at its end). A chunk is {u32 id, u32 payload size, payload}, little-endian.
// Playback moves to the end of every chunk by its size field, so a handler
// that reads less, an unknown id or a payload shorter than its id needs
// never desynchronises the stream.

#include <cstdint>

// X(name, id, payload size; 0 for a variable one)
#define RENDER_COMMANDS(X)                          \
    X(RC_TEXTURE_LOAD, 1, 2)                        \
    X(RC_GEOMETRY_LOAD, 2, 2)                       \
    X(RC_CONSTANT_BUFFER_CREATE, 3, 6)              \
    X(RC_DEBUG_MARKER, 4, 1032)                     \
    X(RC_SCREENSHOT, 5, 28)                         \
    X(RC_STEREO, 6, 8)                              \
    X(RC_SCREENSHOT_VIEW, 7, 112)                   \
    X(RC_VIDEO_REGISTER, 8, 12)                     \
    X(RC_VIDEO_DELETE, 9, 4)                        \
    X(RC_VIDEO_PLAY, 10, 288)                       \
    X(RC_VIDEO_STOP, 11, 8)                         \
    X(RC_VIDEO_PAUSE, 12, 4)                        \
    X(RC_VIDEO_RESUME, 13, 4)                       \
    X(RC_VIDEO_SEEK, 14, 8)                         \
    X(RC_VIDEO_OPACITY, 15, 8)                      \
    X(RC_TEXTURE_REMAP, 16, 4)                      \
    X(RC_CONSTANT_DATA, 17, 0)                      \
    X(RC_ANISOTROPY, 18, 0)                         \
    X(RC_GAMMA, 19, 4)

enum ERenderCommandId : uint32_t
{
#define RENDER_COMMAND_ID(name, id, size) name = id,
    RENDER_COMMANDS(RENDER_COMMAND_ID)
#undef RENDER_COMMAND_ID
};

constexpr uint32_t kRenderCommandSizes[] = {
    0,
#define RENDER_COMMAND_SIZE(name, id, size) size,
    RENDER_COMMANDS(RENDER_COMMAND_SIZE)
#undef RENDER_COMMAND_SIZE
};
constexpr uint32_t kRenderCommandCount = sizeof(kRenderCommandSizes) / sizeof(kRenderCommandSizes[0]) - 1;
static_assert(kRenderCommandCount == 19 && RC_GAMMA == kRenderCommandCount, "ids 1..19, one row each");

// The fixed head of command 17: u16 constant buffer handle, u32 byte count.
constexpr uint32_t kConstantDataHeader = 6;
constexpr uint32_t kVideoPlayRequestBytes = 284;
constexpr uint32_t kScreenshotViewBytes = 112;
constexpr uint32_t kDebugMarkerTextBytes = 1024;

#define RENDER_RELEASES(X)              \
    X(RR_TEXTURE, 1)                    \
    X(RR_CONSTANT_BUFFER, 2)            \
    X(RR_GEOMETRY, 3)                   \
    X(RR_SHADER, 4)

enum ERenderReleaseId : uint32_t
{
#define RENDER_RELEASE_ID(name, id) name = id,
    RENDER_RELEASES(RENDER_RELEASE_ID)
#undef RENDER_RELEASE_ID
};
constexpr uint32_t kRenderReleaseCount = 4;
constexpr uint32_t kRenderReleasePayload = 2;   // every release carries one u16 handle
