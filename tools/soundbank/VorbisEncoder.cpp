/*
 * Encodes interleaved float samples into a complete Ogg Vorbis stream held in a byte vector.
 * EncodeVorbis checks its input, sets up libvorbis and libogg, writes the header pages, then feeds
 * the audio in chunks. After each chunk Drain carries data from blocks to packets to pages, and
 * Append copies the pages to the output. All of them share one Encoder, whose destructor releases
 * the library state on every return path. Failures are all detected before the first page is
 * written, so they leave the output empty and a message in reason.
 */
#include "tools/soundbank/VorbisEncoder.h"

#include "platform/audio/VorbisChannelOrder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace soundbank
{
namespace
{
    // libvorbis's encoder state, cleared whatever way the encoding ends.
    struct Encoder
    {
        vorbis_info info;
        vorbis_comment comment;
        vorbis_dsp_state dsp;
        vorbis_block block;
        ogg_stream_state stream;
        // Each flag is set just after its structures are initialised, so an early return makes the
        // destructor clear only what exists.
        bool analysing = false;
        bool streaming = false;

        Encoder()
        {
            vorbis_info_init(&info);
            vorbis_comment_init(&comment);
        }
        ~Encoder()
        {
            if (streaming)
                ogg_stream_clear(&stream);
            if (analysing)
            {
                // Teardown runs opposite to setup: the block refers to the dsp state, and that
                // refers to info, which goes last.
                vorbis_block_clear(&block);
                vorbis_dsp_clear(&dsp);
            }
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
        // A copy would own the same library allocations and free them twice.
        Encoder(const Encoder&) = delete;
        Encoder& operator=(const Encoder&) = delete;
    };

    void Append(std::vector<uint8_t>& out, const ogg_page& page)
    {
        // A page only points into the stream's own buffers, so its bytes are copied before the
        // next libogg call can reuse them.
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }

    // Moves every finished block's packets into pages.
    void Drain(Encoder& encoder, std::vector<uint8_t>& out)
    {
        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1)
        {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) == 1)
            {
                ogg_stream_packetin(&encoder.stream, &packet);
                ogg_page page;
                // Pageout waits until enough data has gathered, so packets may stay in the stream
                // for a later call.
                while (ogg_stream_pageout(&encoder.stream, &page) != 0)
                    Append(out, page);
            }
        }
    }
}

bool EncodeVorbis(const SampleFrames& frames, float quality, uint32_t serial, std::vector<uint8_t>& out,
                  std::string& reason)
{
    out.clear();
    const uint32_t channels = frames.channels;
    if (channels < 1 || channels > uint32_t(audio::MAX_INPUT_CHANNELS) || frames.Frames() == 0)
        return reason = "nothing to encode", false;
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(quality >= kMinVorbisQuality && quality <= kMaxVorbisQuality))
        return reason = "a Vorbis quality outside -0.1 to 1", false;
    Encoder encoder;
    if (vorbis_encode_init_vbr(&encoder.info, long(channels), long(frames.rate), quality) != 0)
        return reason = "the Vorbis encoder has no mode for " + std::to_string(channels) + " channels at " +
                        std::to_string(frames.rate) + " Hz",
               false;
    vorbis_comment_add_tag(&encoder.comment, "ENCODER", "tools/soundbank");
    if (vorbis_analysis_init(&encoder.dsp, &encoder.info) != 0)
        return reason = "the Vorbis encoder did not start", false;
    vorbis_block_init(&encoder.dsp, &encoder.block);
    encoder.analysing = true;
    // The mask keeps the serial non-negative as an int; 0x80000001 becomes 1.
    ogg_stream_init(&encoder.stream, int(serial & 0x7FFFFFFF));
    encoder.streaming = true;

    // The three headers, on pages of their own before the audio.
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&encoder.stream, &identification);
    ogg_stream_packetin(&encoder.stream, &comments);
    ogg_stream_packetin(&encoder.stream, &codebooks);
    ogg_page page;
    // Flush forces out partly filled pages, so the first audio packet starts a fresh page.
    while (ogg_stream_flush(&encoder.stream, &page) != 0)
        Append(out, page);

    const uint8_t* order = audio::kLayerFromVorbis[channels];
    constexpr uint32_t kChunk = 4096;
    const uint32_t total = frames.Frames();
    for (uint32_t first = 0; first < total; first += kChunk)
    {
        // The last chunk may be short: 10000 frames go in as 4096, 4096 and 1808.
        const uint32_t count = std::min(kChunk, total - first);
        float** planes = vorbis_analysis_buffer(&encoder.dsp, int(count));
        for (uint32_t c = 0; c < channels; ++c)
        {
            float* plane = planes[order[c]];
            for (uint32_t f = 0; f < count; ++f)
                plane[f] = frames.values[size_t(first + f) * channels + c];
        }
        vorbis_analysis_wrote(&encoder.dsp, int(count));
        Drain(encoder, out);
    }
    // The end of the stream: its last page carries the exact length.
    vorbis_analysis_wrote(&encoder.dsp, 0);
    // Writing zero frames marked the end, which lets libvorbis release the blocks it was still
    // holding back.
    Drain(encoder, out);
    while (ogg_stream_flush(&encoder.stream, &page) != 0)
        Append(out, page);
    return true;
}

} // namespace soundbank
