#pragma once
// Clips for the video tests: AVI files in a file system's memory, with
// synthetic chunks (chunk i holds bytes of value i mod 256) or real H.264
// pictures encoded by the moviegen library, and the decompress thread that
// reads them.

#include "filesystem/FileSystem.h"
#include "media/VideoPlayerDecompressThread.h"
#include "tools/moviegen/AviWriter.h"
#include "tools/moviegen/MovieEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Chunk i of sizes[i] bytes, each of value i mod 256.
std::vector<std::vector<uint8_t>> NumberedChunks(const std::vector<uint32_t>& sizes);
// count chunks of 1 + (i * 37) mod maxSize bytes.
std::vector<std::vector<uint8_t>> NumberedChunks(uint32_t count, uint32_t maxSize);

// Lossless gradient frames of width x height, encoded; the source frames
// come back through frames.
std::vector<std::vector<uint8_t>> EncodeClip(uint32_t width, uint32_t height, uint32_t count, uint32_t bFrames,
                                             std::vector<moviegen::SPlanarFrame>* frames = nullptr,
                                             uint32_t rate = 25, uint32_t scale = 1);

// Sleeps until the reader's scheduled reads have ended (at most 5 s).
void WaitForReadAhead(const class CAviReader& reader);

class VideoClipTest : public ::testing::Test
{
protected:
    VideoClipTest();
    ~VideoClipTest() override;

    // Puts the bytes at path in the file system's memory, under both
    // separator spellings.
    void AddFile(const std::string& path, const std::vector<uint8_t>& bytes);
    void AddText(const std::string& path, const std::string& text);
    // An AVI of the chunks at path (64 x 48 pictures by default).
    void AddAvi(const std::string& path, const std::vector<std::vector<uint8_t>>& chunks,
                const moviegen::SAviLayout& layout = {}, uint32_t width = 64, uint32_t height = 48);

    CFileSystem files;
    CVideoPlayerDecompressThread thread;
};
