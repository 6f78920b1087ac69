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

#include "platform/gpu/GpuHandles.h"

#include <cstdint>

namespace gpu
{
class CDevice;
}

// What the renderer offers the video player for its plane textures and its
// draws: the device, and the steps of one textured screen quad. Render side
// only (the render job, or the main thread while no job runs).
class IRenderVideoServices
{
public:
    virtual ~IRenderVideoServices() = default;
    // The device that makes and fills the plane textures.
    virtual gpu::CDevice& GetVideoDevice() = 0;
    // Clears the bound colour targets to the colour.
    virtual void ClearVideoTargets(const float colour[4]) = 0;
    // Binds the video shader of three planes, or of four with the alpha
    // plane ("video", "video//ALPHA_PLANE"); false when it is not loaded.
    virtual bool BindVideoShader(bool alphaPlane) = 0;
    // A plane's view on pixel texture slot 0..3 (a none view unbinds).
    virtual void SetVideoPlane(uint32_t slot, gpu::ShaderResourceViewHandle view) = 0;
    // Blend state of the renderer's state table, with depth-stencil state 2
    // and rasterizer state 2.
    virtual void SetVideoStates(uint32_t blendState) = 0;
    // One quad in normalised device units {left, top, right, bottom} with
    // texture coordinates (0, 0) to (1, 1), tinted by the colour.
    virtual void DrawVideoQuad(const float rect[4], const float colour[4]) = 0;
    // The horizontal stereo shift of a picture at depth; 0 without stereo.
    virtual float GetStereoParallax(float depth, float threshold) = 0;
    // Puts the frame's viewport back after a full-screen video.
    virtual void RestoreViewport() = 0;
};

class IRenderVideoPlayer
{
public:
    virtual ~IRenderVideoPlayer() = default;

    // The renderer hands over its services when it is made and takes them
    // back (null) when it goes; the player draws nothing without them.
    virtual void AttachRenderer(IRenderVideoServices* services) {}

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
