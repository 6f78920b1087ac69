/*
 * Feeds 4:2:0 pictures through a single libx264 context and collects the compressed bytes.
 * EncodeFrames sets up and opens the encoder, copies each source picture into one reused AVFrame,
 * sends it and lets Receive empty the encoder after every send; a null frame at the end flushes
 * the pictures still held back. EncodeGradientClip draws the frames itself, runs them through
 * EncodeFrames and passes on the bare bytes.
 */
#include "tools/moviegen/MovieEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>

namespace moviegen
{
namespace
{
struct SContextDeleter
{
    // The libav free functions take the address of a pointer and null it; here that is the
    // by-value parameter, not the unique_ptr's own copy.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SFrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SPacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Takes every packet the encoder has ready.
bool Receive(AVCodecContext* context, AVPacket* packet, std::vector<SEncodedPacket>& packets)
{
    for (;;)
    {
        const int result = avcodec_receive_packet(context, packet);
        // Both results end the loop normally: EAGAIN asks for another frame, EOF comes once a
        // drained encoder has nothing left.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        SEncodedPacket out;
        // The packet's data belongs to libavcodec and is released by the unref below, so the bytes
        // are copied out first.
        out.bytes.assign(packet->data, packet->data + packet->size);
        out.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        packets.push_back(std::move(out));
        av_packet_unref(packet);
    }
}
} // namespace

// Packets are appended to what the caller passes in, and those received before a failure stay
// there.
bool EncodeFrames(const SEncoderSettings& settings, const std::vector<SPlanarFrame>& frames,
                  std::vector<SEncodedPacket>& packets, std::string& error)
{
    // libx264 says what it does at the information level; errors only.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr)
    {
        error = "libavcodec has no libx264 encoder";
        return false;
    }
    std::unique_ptr<AVCodecContext, SContextDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, SFrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, SPacketDeleter> packet(av_packet_alloc());
    if (!context || !frame || !packet)
    {
        error = "out of memory";
        return false;
    }
    context->width = int(settings.width);
    context->height = int(settings.height);
    // One timestamp tick lasts one frame (1/25 s with the defaults), which is why pts below simply
    // counts up by one.
    context->time_base = AVRational{int(settings.scale), int(settings.rate)};
    context->framerate = AVRational{int(settings.rate), int(settings.scale)};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->max_b_frames = int(settings.bFrames);
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", settings.preset.c_str(), 0);
    // Private options take effect when the encoder opens, so they must be set before
    // avcodec_open2.
    av_opt_set(context->priv_data, "x264-params", "aud=1", 0);
    if (settings.lossless)
        av_opt_set_int(context->priv_data, "qp", 0, 0);
    if (avcodec_open2(context.get(), codec, nullptr) != 0)
    {
        error = "libx264 refused the settings";
        return false;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = int(settings.width);
    frame->height = int(settings.height);
    // The buffer's size follows from the format, width and height, so those are set first.
    if (av_frame_get_buffer(frame.get(), 0) != 0)
    {
        error = "out of memory";
        return false;
    }
    int64_t pts = 0;
    for (const SPlanarFrame& source : frames)
    {
        // The encoder may still hold a reference to the previous picture's buffer;
        // av_frame_make_writable then gives the frame a new one instead of letting the copy
        // overwrite it.
        if (source.width != settings.width || source.height != settings.height || av_frame_make_writable(frame.get()))
        {
            error = "a frame of another size";
            return false;
        }
        const uint8_t* planes[3] = {source.y.data(), source.u.data(), source.v.data()};
        const uint32_t widths[3] = {source.width, source.width / 2, source.width / 2};
        const uint32_t heights[3] = {source.height, source.height / 2, source.height / 2};
        // Rows are copied one by one because linesize may be padded beyond the tight width of the
        // source plane.
        for (int p = 0; p < 3; ++p)
            for (uint32_t row = 0; row < heights[p]; ++row)
                std::memcpy(frame->data[p] + size_t(row) * frame->linesize[p], planes[p] + size_t(row) * widths[p],
                            widths[p]);
        frame->pts = pts++;
        // Taking the packets after each send keeps the encoder ready to accept the next frame.
        if (avcodec_send_frame(context.get(), frame.get()) != 0 ||
            !Receive(context.get(), packet.get(), packets))
        {
            error = "the encoder failed";
            return false;
        }
    }
    if (avcodec_send_frame(context.get(), nullptr) != 0 || !Receive(context.get(), packet.get(), packets))
    {
        error = "the encoder failed while draining";
        return false;
    }
    return true;
}

bool EncodeGradientClip(const SEncoderSettings& settings, uint32_t count, std::vector<std::vector<uint8_t>>& chunks,
                        std::vector<SPlanarFrame>* source, std::string& error)
{
    std::vector<SPlanarFrame> frames;
    for (uint32_t i = 0; i < count; ++i)
        frames.push_back(MakeGradientFrame(settings.width, settings.height, i));
    std::vector<SEncodedPacket> packets;
    if (!EncodeFrames(settings, frames, packets, error))
        return false;
    // Reached only on success, so a failed encode leaves chunks and source as they were.
    chunks.clear();
    for (SEncodedPacket& packet : packets)
        chunks.push_back(std::move(packet.bytes));
    if (source != nullptr)
        *source = std::move(frames);
    return true;
}

} // namespace moviegen
