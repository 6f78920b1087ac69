// The decoder layer on libavcodec: the H.264 decoder on one thread, its
// send/receive calls mapped onto the layer's answers, pictures handed out as
// tight planes: the library's own frame when its rows are tight already (the
// usual widths: multiples of the library's row alignment), else a copy.
#include "platform/video/H264Decoder.h"
#include "platform/video/VideoPlanes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace video
{
namespace
{

class CAvcodecH264Decoder final : public IH264Decoder
{
public:
    CAvcodecH264Decoder(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

    ~CAvcodecH264Decoder() override
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }

    bool Open()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (codec == nullptr)
            return false;
        m_context = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr)
            return false;
        m_context->thread_count = 1;
        // A chunk the library finds damaged is refused (Failed) rather than
        // concealed: the caller skips it and says so.
        m_context->err_recognition |= AV_EF_EXPLODE;
        m_context->width = int(m_width);
        m_context->height = int(m_height);
        return avcodec_open2(m_context, codec, nullptr) == 0;
    }

    EFeedResult Feed(const uint8_t* data, uint32_t size) override
    {
        if (data == nullptr || size == 0 || m_ended)
            return EFeedResult::Failed;
        av_packet_unref(m_packet);
        if (av_new_packet(m_packet, int(size)) != 0)
            return EFeedResult::Failed;
        std::memcpy(m_packet->data, data, size);
        const int result = avcodec_send_packet(m_context, m_packet);
        if (result == 0)
            return EFeedResult::Accepted;
        return result == AVERROR(EAGAIN) ? EFeedResult::NotAccepting : EFeedResult::Failed;
    }

    ETakeResult Take(SPicture& picture) override
    {
        if (!m_framePending)
        {
            const int result = avcodec_receive_frame(m_context, m_frame);
            if (result == AVERROR(EAGAIN))
                return ETakeResult::NeedMoreInput;
            if (result == AVERROR_EOF)
                return ETakeResult::EndOfStream;
            if (result != 0)
                return ETakeResult::Failed;
            m_framePending = true;
        }
        const uint32_t width = uint32_t(m_frame->width);
        const uint32_t height = uint32_t(m_frame->height);
        if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        {
            m_framePending = false;
            return ETakeResult::Failed;
        }
        if (width != m_width || height != m_height)
        {
            // The picture stays pending: it is handed out by the next Take.
            m_width = width;
            m_height = height;
            picture = SPicture();
            picture.width = width;
            picture.height = height;
            return ETakeResult::StreamChange;
        }
        m_framePending = false;
        const AVPixelFormat format = AVPixelFormat(m_frame->format);
        if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P)
            return ETakeResult::Failed;
        HandOut(picture);
        return ETakeResult::Picture;
    }

    void EndOfStream() override
    {
        if (m_ended)
            return;
        m_ended = true;
        avcodec_send_packet(m_context, nullptr);
    }

    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }

private:
    void HandOut(SPicture& picture)
    {
        const uint32_t chromaWidth = m_width / 2;
        const uint32_t chromaHeight = m_height / 2;
        const uint8_t* planes[3] = {m_frame->data[0], m_frame->data[1], m_frame->data[2]};
        // Tight rows are handed out in the library's frame, which stays
        // referenced until the next Take: no copy of the picture at all.
        const bool tight = m_frame->linesize[0] == int(m_width) && m_frame->linesize[1] == int(chromaWidth) &&
                           m_frame->linesize[2] == int(chromaWidth);
        if (!tight)
        {
            const size_t lumaBytes = size_t(m_width) * m_height;
            const size_t chromaBytes = size_t(chromaWidth) * chromaHeight;
            m_planes.resize(lumaBytes + 2 * chromaBytes);
            uint8_t* y = m_planes.data();
            uint8_t* u = y + lumaBytes;
            uint8_t* v = u + chromaBytes;
            CopyPlaneRows(m_frame->data[0], uint32_t(m_frame->linesize[0]), m_width, m_height, y);
            CopyPlaneRows(m_frame->data[1], uint32_t(m_frame->linesize[1]), chromaWidth, chromaHeight, u);
            CopyPlaneRows(m_frame->data[2], uint32_t(m_frame->linesize[2]), chromaWidth, chromaHeight, v);
            av_frame_unref(m_frame);
            planes[0] = y;
            planes[1] = u;
            planes[2] = v;
        }
        picture.number = m_taken++;
        picture.width = m_width;
        picture.height = m_height;
        for (int p = 0; p < 3; ++p)
        {
            picture.planes[p] = planes[p];
            picture.pitches[p] = p == 0 ? m_width : chromaWidth;
        }
    }

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_taken = 0;
    bool m_framePending = false;
    bool m_ended = false;
    std::vector<uint8_t> m_planes;
};

} // namespace

std::unique_ptr<IH264Decoder> CreateH264Decoder(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return nullptr;
    // Broken chunks are answered with Failed; the library's own lines about
    // them would only repeat that on standard error.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto decoder = std::make_unique<CAvcodecH264Decoder>(width, height);
    if (!decoder->Open())
        return nullptr;
    return decoder;
}

} // namespace video
