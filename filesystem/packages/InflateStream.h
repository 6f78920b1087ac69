#pragma once

// Inflating of packed archive entries. A packed entry is one complete zlib
// stream (zlib header, 15 window bits) whose inflated length is exactly the
// entry's size. The stream is fed in input blocks and writes its output in
// steps of at most 64 KiB, so a caller can publish progress as it goes.
//
// Every zlib result is checked, and so is the length: output beyond the
// entry's size, a stream that ends early or not at all, bytes after the end
// of the stream and corrupt data all fail the stream. Once failed it stays
// failed. The bytes produced before a failure are not trustworthy.

#include <cstdint>
#include <functional>

#include <zlib.h>

// Input and output unit of every inflate step.
constexpr uint32_t kInflateStep = 65536;
// Output (and input) buffers are made present this much at a time ahead of
// their writes: large enough that the page faults of a fresh buffer go in
// few calls, small enough that the first bytes are not held up.
constexpr uint32_t kPrefaultStretch = 1u << 20;

class CInflateStream
{
public:
    // output has room for size bytes and outlives the stream. A stream that
    // zlib cannot set up starts failed.
    CInflateStream(uint8_t* output, uint32_t size);
    ~CInflateStream();
    CInflateStream(const CInflateStream&) = delete;
    CInflateStream& operator=(const CInflateStream&) = delete;

    // Inflates one input block; last marks the final one. After every output
    // step that produced bytes, onProgress (may be empty) receives their
    // count, except that the bytes which complete the output are reported
    // only with the clean end of the stream (end reached, no input left, size
    // matched): a stream that would run past its size never reports its whole
    // size. False when the stream failed (now or before); after the last
    // block true means exactly size bytes were produced.
    bool Feed(const uint8_t* input, uint32_t length, bool last,
              const std::function<void(uint32_t)>& onProgress);

    uint32_t GetProduced() const { return m_produced; }
    bool IsFailed() const { return m_failed; }
    // The stream ended with exactly size bytes.
    bool IsComplete() const { return m_ended && !m_failed; }

private:
    bool Fail();

    z_stream m_stream{};
    uint8_t* m_output;
    uint32_t m_size;
    uint32_t m_produced = 0;
    // Output bytes made present ahead of the inflate steps.
    uint32_t m_prefaulted = 0;
    // Bytes given to onProgress so far.
    uint32_t m_reported = 0;
    bool m_initialised = false;
    bool m_ended = false;
    bool m_failed = false;
};

// Inflates one whole packed blob into destination, which has room for size
// bytes, in input steps of 64 KiB. True only when the blob is a sound zlib
// stream of exactly size bytes.
bool InflateBuffer(uint32_t size, const uint8_t* packed, uint32_t packedLength, uint8_t* destination);
