#pragma once

// A scripted stand-in for the H.264 decoder, for tests of what drives it.
// By default every accepted chunk becomes one picture, handed out after
// `latency` further chunks (a decoder that holds pictures back); its Y bytes
// all carry its number (mod 256), U the number + 1 and V the number + 2.
// Scripts change single answers: Feed refusals, Take failures and size
// changes before a chosen picture.

#include "platform/video/H264Decoder.h"

#include <deque>
#include <map>
#include <vector>

namespace video
{

class CFakeH264Decoder final : public IH264Decoder
{
public:
    CFakeH264Decoder(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

    EFeedResult Feed(const uint8_t* data, uint32_t size) override;
    ETakeResult Take(SPicture& picture) override;
    void EndOfStream() override { ended = true; }
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }

    // --- Script (set before use) --------------------------------------------
    // Chunks held back before the first picture comes out.
    uint32_t latency = 0;
    // Feed answers taken first, one per call (NotAccepting: the chunk is not
    // kept; Failed likewise).
    std::deque<EFeedResult> feedAnswers;
    // Take answers taken first, one per call, when not Picture.
    std::deque<ETakeResult> takeAnswers;
    // Picture number -> the size it comes in (a stream change first).
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizeChanges;

    // --- Observations --------------------------------------------------------
    // The bytes of every accepted chunk, in order.
    std::vector<std::vector<uint8_t>> chunks;
    uint32_t takes = 0;
    bool ended = false;

private:
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_taken = 0;
    std::vector<uint8_t> m_planes;
};

} // namespace video
