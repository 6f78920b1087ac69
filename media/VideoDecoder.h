#pragma once

// CVideoDecoder: one playing segment's pictures. It opens the segment's AVI
// reader, feeds its chunks to an H.264 decoder of the platform layer and
// hands decoded pictures to a target as three 8-bit planes: Y (width x
// height), U and V (width / 2 x height / 2), pitches equal to their widths.
// A stream change reallocates the planes at the new size; the target sees the
// size with every picture.
//
// Decoding is on demand (DecodeTo), at most ten pictures a call; only the
// first frame of a segment waits for its chunk. A decoder that cannot deliver
// yet answers false and the target keeps what it has.
//
// Threads: one thread (the render job) uses a decoder; the reader's jobs run
// on the decompress thread.

#include "media/AviReader.h"
#include "platform/video/H264Decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CFileSystem;
class CVideoPlayerDecompressThread;

// Planes of one picture; the fourth (an alpha plane) is empty here. The
// bytes are valid during the call only.
struct SVideoPlanes
{
    const uint8_t* data[4] = {};
    uint32_t pitch[4] = {};
    uint32_t width[4] = {};
    uint32_t height[4] = {};
};

class IUploadTextures
{
public:
    virtual ~IUploadTextures() = default;
    // frame: the picture's number within the segment (the wanted one).
    virtual void UploadTextures(int32_t frame, const SVideoPlanes& planes) = 0;
};

// Frame numbers the instance owns: wanted (-1 = the first frame) and the
// last decoded one.
struct SVideoFrames
{
    int32_t wanted = -1;
    int32_t lastDecoded = -1;
};

// Makes the decoder of a stream of width x height; null when it cannot.
using H264DecoderFactory = std::function<std::unique_ptr<video::IH264Decoder>(uint32_t width, uint32_t height)>;

// What one decoder did since it was made (reports and tests).
struct SVideoDecodeStats
{
    uint64_t pictures = 0;
    // Numbers of the first and last picture handed to a target (-1: none)
    // and whether every one followed the one before.
    int64_t firstShown = -1;
    int64_t lastShown = -1;
    bool inOrder = true;
    uint64_t shown = 0;
    uint64_t sizeChanges = 0;
    // Chunks that could not be read or did not decode, skipped.
    uint64_t damagedChunks = 0;

    // Sums a later decoder's stats into these.
    void Add(const SVideoDecodeStats& more);
};

class CVideoDecoder
{
public:
    static constexpr uint32_t kMaxPicturesPerCall = 10;

    // decoders: null takes libavcodec's decoder.
    CVideoDecoder(CFileSystem& fileSystem, CVideoPlayerDecompressThread& thread, H264DecoderFactory decoders = {});
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // Opens the segment and its decoder (closing what was open). False, with
    // one line through the message sink, when either cannot open.
    bool Open(const String& path, bool loop);
    void Close();
    bool IsOpen() const { return m_decoder != nullptr; }

    uint32_t GetFrameCount() const { return m_reader.GetTotalFrames(); }
    float GetFrameDuration() const { return m_frameDuration; }
    // Width and height of Y, U, V and the (empty) fourth plane.
    void GetPlaneSizes(uint32_t sizes[4][2]) const;

    // Decodes up to frames.wanted (see the class note) and hands the picture
    // to the target: true when one was handed over. A wanted frame before
    // the last decoded one decodes nothing (false); the last decoded one
    // itself takes the next picture.
    bool DecodeTo(SVideoFrames& frames, IUploadTextures& target);

    // The open (or last) segment's.
    const SVideoDecodeStats& GetStats() const { return m_stats; }
    CAviReader& GetReader() { return m_reader; }

private:
    // Gives the decoder its next chunk; false when none can be given now.
    bool FeedNextChunk(bool wait);
    // Counts a chunk left out and says once per file which frame went first.
    void SkipDamagedChunk(uint32_t chunk, const char* why);

    H264DecoderFactory m_decoders;
    CAviReader m_reader;
    // The open segment, for the messages.
    String m_path;
    std::unique_ptr<video::IH264Decoder> m_decoder;
    float m_frameDuration = 0.0f;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_draining = false;
    uint32_t m_chunksFed = 0;
    // A chunk the decoder refused, offered again first.
    std::vector<uint8_t> m_pendingInput;
    bool m_hasPending = false;
    std::vector<uint8_t> m_input;
    SVideoDecodeStats m_stats;
};
