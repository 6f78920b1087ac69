#pragma once

// Inflating of packed archive entries. A packed entry is one complete zlib
// stream (zlib header, 15 window bits) whose inflated length is exactly the
// entry's size. The stream is fed in input blocks and writes its output in
// steps of at most kInflateStep, so a caller can publish progress as it goes.
//
// Every zlib result is checked, and so is the length: output beyond the
// entry's size, a stream that ends early or not at all, bytes after the end
// of the stream and corrupt data all fail the stream. Once failed it stays
// failed. The bytes produced before a failure are not trustworthy.

#include <cstdint>
#include <functional>

#include <zlib.h>

#include "filesystem/packages/PresentAhead.h"

// Unit of the packed bytes: the reader thread reads an entry's packed bytes
// from the archive in blocks of this size and hands them on one by one.
constexpr uint32_t kPackedBlock = 65536;
// Output unit of every inflate step. zlib copies the last 32 KiB of every
// call's output into its window and resolves the back references that reach
// past the call's own output through that window: in 64 KiB steps that cost
// 8 to 13% more than one call for the whole entry, in 256 KiB steps nothing
// measurable, while the first bytes still come within about a millisecond.
constexpr uint32_t kInflateStep = 1u << 18;

class CInflateStream
{
public:
    // output has room for size bytes and outlives the stream. present (not
    // owned, outlives the stream) makes the output present ahead of the
    // steps and may be shared with threads that help with it; null: the
    // stream makes its output present alone. A stream that zlib cannot set up
    // starts failed.
    CInflateStream(uint8_t* output, uint32_t size, CPresentAhead* present = nullptr);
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
    // Used when no shared one is given.
    CPresentAhead m_ownPresent;
    CPresentAhead* m_present;
    // Bytes given to onProgress so far.
    uint32_t m_reported = 0;
    bool m_initialised = false;
    bool m_ended = false;
    bool m_failed = false;
};

// Inflates one whole packed blob into destination, which has room for size
// bytes, fed in packed blocks. True only when the blob is a sound zlib
// stream of exactly size bytes.
bool InflateBuffer(uint32_t size, const uint8_t* packed, uint32_t packedLength, uint8_t* destination);
