#pragma once

// H.264 encoding of generated frames with libx264 through libavcodec: an
// Annex-B stream (parameter sets in band, an access-unit delimiter before
// every picture), one packet per picture in decoding order.

#include "tools/moviegen/MovieFrames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moviegen
{

struct SEncoderSettings
{
    uint32_t width = 320;
    uint32_t height = 180;
    // Frames per second = rate / scale.
    uint32_t rate = 25;
    uint32_t scale = 1;
    // libx264's speed preset.
    std::string preset = "veryfast";
    // Quantiser 0 (lossless: decoded pictures equal the source) instead of
    // the default rate control.
    bool lossless = false;
    uint32_t bFrames = 0;
};

struct SEncodedPacket
{
    std::vector<uint8_t> bytes;
    bool key = false;
};

// Encodes the frames (each of the settings' size) and drains the encoder.
// False, with error set, when libx264 is missing or refuses a setting.
bool EncodeFrames(const SEncoderSettings& settings, const std::vector<SPlanarFrame>& frames,
                  std::vector<SEncodedPacket>& packets, std::string& error);

// Encodes count gradient frames (MakeGradientFrame) of the settings' size
// into chunks, one per packet; the source frames come back through source
// when it is not null. False, with error set, as EncodeFrames.
bool EncodeGradientClip(const SEncoderSettings& settings, uint32_t count, std::vector<std::vector<uint8_t>>& chunks,
                        std::vector<SPlanarFrame>* source, std::string& error);

} // namespace moviegen
