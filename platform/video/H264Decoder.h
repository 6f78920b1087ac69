#pragma once

// The H.264 decoder layer: what the video decoder asks of a decoder
// transform, in its own answers. A decoder is made for one stream of a known
// picture size; chunks (one Annex-B access unit each, no extra data needed)
// go in, pictures come out in presentation order as three tight 8-bit planes.
//
// Frame numbers: every picture taken out gets the count of pictures taken
// before it since the decoder was made (0, 1, 2 ...), so numbers keep
// growing when a looping movie feeds its chunks again.
//
// Threads: one decoder is used by one thread at a time (the render job);
// different decoders are independent.

#include <cstdint>
#include <memory>

namespace video
{

// The largest picture side a decoder accepts.
constexpr uint32_t kMaxPictureSide = 8192;

enum class EFeedResult : uint8_t
{
    Accepted,
    // Full: take pictures out first, then offer the same chunk again.
    NotAccepting,
    // A broken chunk (libavcodec refuses a chunk it finds damaged instead of
    // concealing it) or a decoder that cannot go on.
    Failed,
};

enum class ETakeResult : uint8_t
{
    // A picture is in the out record.
    Picture,
    // Feed more chunks (or signal the end of the stream) first.
    NeedMoreInput,
    // The next picture has another size, now in the out record's width and
    // height; the picture itself comes with the next Take.
    StreamChange,
    // Drained: every picture has been taken out.
    EndOfStream,
    // A picture of an unsupported format, or the decoder failed.
    Failed,
};

// One decoded picture as tight planes: Y has a pitch of width, U and V of
// width / 2, with height and height / 2 rows. The bytes belong to the
// decoder and stay valid until its next Take, Feed or destruction.
struct SPicture
{
    uint32_t number = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* planes[3] = {};
    uint32_t pitches[3] = {};
};

class IH264Decoder
{
public:
    virtual ~IH264Decoder() = default;
    // Copies the chunk in (the caller keeps its bytes). A chunk of 0 bytes
    // is refused (Failed); use EndOfStream to drain.
    virtual EFeedResult Feed(const uint8_t* data, uint32_t size) = 0;
    // The next picture, or why there is none.
    virtual ETakeResult Take(SPicture& picture) = 0;
    // No more chunks follow: the pictures held back are released by the next
    // Takes, then EndOfStream. Feed fails afterwards.
    virtual void EndOfStream() = 0;
    // The size of the pictures the decoder hands out now.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
};

// libavcodec's H.264 decoder on one thread, for pictures of the stream's
// size; null when the size is 0 or above kMaxPictureSide or the library has
// no H.264 decoder.
std::unique_ptr<IH264Decoder> CreateH264Decoder(uint32_t width, uint32_t height);

} // namespace video
