#pragma once

// Enumeration of the GL back-end: one adapter (the GL renderer string),
// SDL's displays as outputs and SDL's modes as display modes, with the rules
// that make a Linux display usable by the renderer's mode filter (at least
// 1024 pixels wide, at least 50 Hz):
// - a refresh rate of 0 (Xvfb, the offscreen driver) is reported as 60/1;
// - when no mode passes the filter (the offscreen driver has one 0 x 0
//   mode), the desktop size is added at 60/1, or the fallback window size
//   when the desktop is narrower than the filter's minimum.
// Memory: the dedicated video memory a memory-information extension
// reports; without one (llvmpipe), the system's RAM as shared memory.
//
// The rules are plain functions on SDL's answers, so tests feed them
// synthetic machines; QuerySdlDisplays asks SDL (video started).

#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gpu
{

struct SGlDisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t hertz = 0;   // 0: unknown
};

struct SGlDisplay
{
    std::string name;     // SDL's display name; may be empty
    Rect bounds;
    std::vector<SGlDisplayMode> modes;
};

// The smallest mode the renderer accepts.
constexpr uint32_t kGlMinimumModeWidth = 1024;
constexpr uint32_t kGlMinimumModeHertz = 50;

std::vector<SGlDisplay> QuerySdlDisplays();

// The output record of display index: its name ("DISPLAY<index + 1>" when
// SDL gives none) and bounds.
OutputDesc MakeGlOutput(const SGlDisplay& display, uint32_t index);

// The display's modes in SDL's order, with the rules above; fallback is the
// window size used when the desktop is too narrow.
std::vector<ModeDesc> MakeGlModes(const SGlDisplay& display, uint32_t fallbackWidth, uint32_t fallbackHeight);

// rendererName: GL's renderer string. dedicatedBytes: from an extension, 0
// when none answered; systemBytes: the machine's RAM.
AdapterDesc MakeGlAdapter(std::string_view rendererName, uint64_t dedicatedBytes, uint64_t systemBytes);

// "MemTotal:" of /proc/meminfo text in bytes; 0 when missing or malformed.
uint64_t ParseMemTotal(std::string_view meminfo);
// The machine's RAM from /proc/meminfo; 0 when it cannot be read.
uint64_t ReadSystemMemory();

} // namespace gpu
