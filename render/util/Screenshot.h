#pragma once

// The pieces of a screenshot that need no device: the request's words, the
// frame flags, the per-sample projection, the targets' formats and blend
// presets, and the PNG file's name and number. The renderer's TakeScreenshot
// (Renderer_screenshot.cpp) runs them. No state; any thread.

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CFileSystem;

// Render command 5's payload: seven 32-bit words.
struct SScreenshotRequest
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t grid = 1;       // sub-pixel cells per side
    uint32_t flags = 0;      // SCREENSHOT_*
    float cameraOffset[3] = {};
};
static_assert(sizeof(SScreenshotRequest) == 28, "render command 5 carries seven words");

enum EScreenshotFlag : uint32_t
{
    SCREENSHOT_PNG = 1,              // a PNG file with 16 samples per cell
    SCREENSHOT_RELEASE = 2,          // frees the save image; the other words are ignored
    SCREENSHOT_WEAPON = 4,           // include weapon translucents
    SCREENSHOT_OVERLAY = 8,          // include overlay, HUD and the post-processing extras
    SCREENSHOT_ONE_SAMPLE = 16,      // with SCREENSHOT_PNG: one sample per cell, as the frame is drawn
};

// Render command 7's payload: the frame's 25 post-processing words in three
// groups (14, 6, 5) and 12 bytes the renderer ignores.
constexpr uint32_t kPostProcessWords = 25;
struct SScreenshotPostProcess
{
    uint32_t words[kPostProcessWords] = {};
    uint8_t unused[12] = {};
};
static_assert(sizeof(SScreenshotPostProcess) == 112, "render command 7 carries 112 bytes");
// The words the requester clears in its copy: the screen-blur strength (word
// 11 of the first group) and the radial-blur switch (the first byte of the
// third group).
constexpr uint32_t kScreenBlurWord = 11;
constexpr uint32_t kRadialBlurWord = 20;

// The save image the save system reads: 512 x 256, 8-bit RGBA, rows top down.
constexpr uint32_t kSaveImageWidth = 512;
constexpr uint32_t kSaveImageHeight = 256;
constexpr uint32_t kSaveImageBytes = kSaveImageWidth * kSaveImageHeight * 4;

// The targets a picture is made with: the sum of the samples in half floats
// (R16G16B16A16_FLOAT) and the save image in 8-bit RGBA.
constexpr uint8_t kScreenshotAccumulationFormat = 22;
constexpr uint8_t kSaveImageFormat = 13;
// Blend presets of the accumulation: a cell's first sample replaces, the
// others add.
constexpr uint32_t kScreenshotBlendFirst = 1;
constexpr uint32_t kScreenshotBlendAdd = 9;

constexpr uint32_t kScreenshotSampleCount = 16;
// Sample positions within a pixel, in the order they are used.
extern const float kScreenshotSamples[kScreenshotSampleCount][2];

// The frame function's flags for a request: every pass, the weapon when
// asked, overlay and HUD when asked; never the console.
uint32_t ScreenshotFrameFlags(uint32_t requestFlags);

// The projection of one sample. Without PNG and with one cell, a centred
// perspective of aspect w : h; otherwise an off-centre frustum moved by the
// sample's position within cell (row, column) of the n x n grid. fov is the
// vertical field of view in radians; zn, zf the near and far planes.
Matrix44 ScreenshotProjection(float fov, float zn, float zf, uint32_t w, uint32_t h, uint32_t n, uint32_t row,
                              uint32_t column, uint32_t sample, bool png);

// trunc(100 x value + 0.5): centimetres when world units are metres.
int32_t ScreenshotCoordinate(float value);
// folder + "/screen_NN X Y Z.png" ("%.2d" is a minimum width).
String ScreenshotFileName(const String& folder, uint32_t number, const Vec3& position);
// The first number from 0 upwards that no "screen_NN*.png" in folder uses.
uint32_t NextScreenshotNumber(CFileSystem& files, const String& folder);
