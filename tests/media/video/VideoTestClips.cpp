/*
 * Builds the chunk lists and in-memory files that the video tests read, and keeps a decompress
 * thread running for the life of each fixture. Chunk bytes come from NumberedChunks or EncodeClip,
 * AddAvi wraps them in an AVI, and AddFile stores the result in files. WaitForReadAhead lets a
 * test hold its checks until a reader's background reads are done.
 */
#include "VideoTestClips.h"

#include "media/AviReader.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::vector<std::vector<uint8_t>> NumberedChunks(const std::vector<uint32_t>& sizes)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t i = 0; i < sizes.size(); ++i)
        chunks.emplace_back(sizes[i], uint8_t(i));
    return chunks;
}

std::vector<std::vector<uint8_t>> NumberedChunks(uint32_t count, uint32_t maxSize)
{
    std::vector<uint32_t> sizes;
    // With maxSize 10 the sizes run 1, 8, 5, 2: the added 1 keeps every chunk non-empty and
    // maxSize is the largest possible. maxSize must not be 0, as it is the divisor.
    for (uint32_t i = 0; i < count; ++i)
        sizes.push_back(1 + (i * 37) % maxSize);
    return NumberedChunks(sizes);
}

std::vector<std::vector<uint8_t>> EncodeClip(uint32_t width, uint32_t height, uint32_t count, uint32_t bFrames,
                                             std::vector<moviegen::SPlanarFrame>* frames, uint32_t rate,
                                             uint32_t scale)
{
    moviegen::SEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.lossless = true;
    settings.bFrames = bFrames;
    settings.rate = rate;
    settings.scale = scale;
    std::vector<std::vector<uint8_t>> chunks;
    std::string error;
    EXPECT_TRUE(moviegen::EncodeGradientClip(settings, count, chunks, frames, error)) << error;
    return chunks;
}

void WaitForReadAhead(const CAviReader& reader)
{
    // Running out of turns fails nothing here, so a test that depends on the reads must check
    // their result itself.
    for (int i = 0; i < 5000 && !reader.IsReadAheadIdle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

VideoClipTest::VideoClipTest() : files(CFileSystem::GetCurrentFolder())
{
    thread.Start();
}

VideoClipTest::~VideoClipTest()
{
    // Members are destroyed after this body, so the thread stops while files still exists.
    thread.Shutdown();
}

void VideoClipTest::AddFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Files on disk answer to either separator; memory files to their exact
    // name, so both spellings are made.
    std::string other = path;
    std::replace(other.begin(), other.end(), '/', '\\');
    if (other == path)
        std::replace(other.begin(), other.end(), '\\', '/');
    // A failed ASSERT_TRUE leaves only AddFile; the calling test carries on.
    ASSERT_TRUE(files.CreateVirtualFile(String(path.c_str()), bytes.data(), uint32_t(bytes.size())));
    if (other != path)
    {
        ASSERT_TRUE(files.CreateVirtualFile(String(other.c_str()), bytes.data(), uint32_t(bytes.size())));
    }
}

void VideoClipTest::AddText(const std::string& path, const std::string& text)
{
    AddFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void VideoClipTest::AddAvi(const std::string& path, const std::vector<std::vector<uint8_t>>& chunks,
                           const moviegen::SAviLayout& layout, uint32_t width, uint32_t height)
{
    AddFile(path, moviegen::WriteAvi(chunks, width, height, layout));
}
