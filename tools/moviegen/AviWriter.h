#pragma once

// Writes an AVI file of one H.264 video stream: "RIFF" "AVI ", the header
// list (main header, one stream list with its stream header and bitmap
// format), an "INFO" list naming the tool, a "JUNK" pad, the "movi" list with
// one "00dc" chunk per packet (padded to an even size) and an "idx1" index.
// The layout switches break single rules of that layout, for readers' tests.

#include <cstdint>
#include <string>
#include <vector>

namespace moviegen
{

struct SAviLayout
{
    // The INFO list; without it the file is not a playable segment.
    bool info = true;
    // A chunk of this code in place of "JUNK" (empty: "JUNK"); no pad when
    // junk is false.
    bool junk = true;
    std::string junkCode = "JUNK";
    // An audio stream list: 0 none, 1 before the video stream, 2 after it.
    int audioStream = 0;
    // Payload sizes of the main header, the stream header and the format
    // (56, 56 and 40 by the layout; more is padded with zeros, less cut).
    uint32_t mainHeaderBytes = 56;
    uint32_t streamHeaderBytes = 56;
    uint32_t formatBytes = 40;
    // The main header's total frame count (-1: the packet count).
    int64_t totalFrames = -1;
    // Write no chunk into "movi".
    bool emptyMovi = false;
    // The code of every chunk in "movi".
    std::string chunkCode = "00dc";
    // The stream header's rate and scale (frames per second = rate / scale).
    uint32_t rate = 25;
    uint32_t scale = 1;
};

// The file's bytes for the packets of a width x height stream. tool names
// the writer in the INFO list ("ISFT").
std::vector<uint8_t> WriteAvi(const std::vector<std::vector<uint8_t>>& packets, uint32_t width, uint32_t height,
                              const SAviLayout& layout, const std::string& tool = "corv moviegen");

// Writes bytes to path; false when the file cannot be written whole.
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace moviegen
