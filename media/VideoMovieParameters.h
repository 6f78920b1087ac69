#pragma once

// The play request of a video slot as the player's play command carries it
// (284 bytes, little-endian), and the links of the video player to the sound
// engine and the front end.

#include "core/Vec3.h"

#include <cstdint>
#include <string>

struct SMovieParameters
{
    // The movie's data path, zero-terminated.
    char name[256] = {};
    Vec3 soundPosition;
    float stereoDepth = 0.0f;
    uint8_t loop = 0;
    uint8_t holdLastFrame = 0;
    uint8_t alphaPlane = 0;
    uint8_t fullOpacity = 0;
    uint8_t notifyFrontEnd = 0;
    uint8_t singleFile = 0;
    uint8_t playSound = 0;
    uint8_t pad = 0;
    // 0 fit inside, 1 fit the width, 2 fit the height, 3 stretch over the
    // screen, 4 cover; anything else pixel for pixel.
    int32_t scaleMode = 0;
};
static_assert(sizeof(SMovieParameters) == 284, "the play command's record");

// The sounds of playing segments (the sound engine's video sounds). Any
// thread; the default plays nothing.
class IVideoSounds
{
public:
    virtual ~IVideoSounds() = default;
    // The sound's id, 0 when it cannot play (the movie then runs on its own
    // frame clock).
    virtual uint32_t PlayVideoSound(const char* name, const Vec3& position, int32_t slot) { return 0; }
    virtual void StopVideoSound(uint32_t id) {}
    virtual void PauseVideoSound(uint32_t id) {}
    virtual void ResumeVideoSound(uint32_t id) {}
};

// The front end's movie-title notification: a movie asked to mark itself as
// seen names its resolved path (main thread).
class IVideoTitleNotify
{
public:
    virtual ~IVideoTitleNotify() = default;
    virtual void OnMovieTitle(const std::string& resolvedName) {}
};
