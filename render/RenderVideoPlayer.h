#pragma once

// The video player's render side as the renderer reaches it: one handler per
// video command of the command stream (ids 8..15), the per-frame flip on
// the main thread, the two draws the frame uses, and the texture release
// and re-creation around a device reset. The video player implements it;
// the default ignores every id and draws nothing.
//
// Threads: the command handlers, the draws and the texture calls run on the
// render side (the render job, or the main thread while no job runs);
// FrameFlip runs on the main thread inside the frame submission, while no
// job runs and both stream locks are held.

#include <cstdint>

class IRenderVideoPlayer
{
public:
    virtual ~IRenderVideoPlayer() = default;

    // Command 8: the main side's new instance (its address) under its id.
    virtual void RegisterInstance(uint32_t id, uint64_t instance) {}
    // Command 9: stops, deletes and forgets the instance.
    virtual void DeleteInstance(uint32_t id) {}
    // Command 10: the 284-byte play request.
    virtual void PlayInstance(uint32_t id, const uint8_t* request) {}
    // Command 11: stops after the fade.
    virtual void StopInstance(uint32_t id, float fadeSeconds) {}
    virtual void PauseInstance(uint32_t id) {}
    virtual void ResumeInstance(uint32_t id) {}
    // Command 14: read and not used.
    virtual void SeekInstance(uint32_t id, float seconds) {}
    virtual void SetInstanceOpacity(uint32_t id, float opacity) {}

    virtual void FrameFlip() {}
    // The full-screen movie over the HUD region; false when there is none.
    virtual bool DrawFullscreen(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                                uint32_t screenHeight, float dt, bool dim, uint32_t eye)
    {
        return false;
    }
    // One instance into its own target; false for an unknown id.
    virtual bool DrawInstance(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t screenWidth, uint32_t screenHeight, float dt, bool dim)
    {
        return false;
    }
    virtual void ReleaseAllTextures() {}
    virtual void RecreateAllTextures() {}
};
