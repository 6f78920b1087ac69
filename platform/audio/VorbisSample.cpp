/*
 * Checks Ogg Vorbis streams held in memory and decodes them piece by piece into interleaved float
 * frames. InspectVorbisStream, which CheckVorbisSample calls, walks the Ogg pages first and only
 * then opens the stream with libvorbisfile. CreateVorbisSampleSource builds a VorbisSampleSource
 * and calls its Open, which must succeed before ReadFrames is used. ReadFrames serves requests
 * from a window of decoded frames, moving it with Seek and Decode when a frame lies outside; once
 * either fails, later reads return 0.
 */
#include "platform/audio/VorbisSample.h"

#include "platform/audio/VorbisChannelOrder.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio
{
namespace
{
    // The bytes of a stream as libvorbisfile reads a file.
    struct MemoryStream
    {
        // Borrowed: whoever makes the stream keeps the bytes alive. The offset at stays within 0
        // to size, which the subtraction in ReadStream relies on.
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        size_t at = 0;
    };

    size_t ReadStream(void* to, size_t size, size_t count, void* source)
    {
        MemoryStream& stream = *static_cast<MemoryStream*>(source);
        if (size == 0)
            return 0;
        // Whole items only, as fread counts them: with 10 bytes left and a size of 4, a request
        // for 5 items gives 2 and moves on by 8 bytes.
        const size_t items = std::min(count, (stream.size - stream.at) / size);
        std::memcpy(to, stream.bytes + stream.at, items * size);
        stream.at += items * size;
        return items;
    }

    int SeekStream(void* source, ogg_int64_t offset, int whence)
    {
        MemoryStream& stream = *static_cast<MemoryStream*>(source);
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
            return -1;
        const ogg_int64_t base =
            whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(stream.at) : ogg_int64_t(stream.size);
        const ogg_int64_t target = base + offset;
        if (target < 0 || target > ogg_int64_t(stream.size))
            return -1;
        stream.at = size_t(target);
        return 0;
    }

    long TellStream(void* source)
    {
        return long(static_cast<MemoryStream*>(source)->at);
    }

    // The null is the close callback: the bytes belong to someone else, so ov_clear has nothing to
    // close.
    constexpr ov_callbacks kMemoryCallbacks = {ReadStream, SeekStream, nullptr, TellStream};

    // Every page of the bytes intact and in order, of one logical stream that
    // begins with the first page and ends with the last.
    bool CheckPages(const uint8_t* bytes, size_t size, std::string& reason)
    {
        // sync owns a heap buffer, so the loop leaves by break and reaches ogg_sync_clear on each
        // path.
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        bool ok = true;
        long pages = 0;
        int serial = 0;
        long expected = 0;
        bool ended = false;
        size_t fed = 0;
        constexpr size_t kFeed = 65536;
        while (ok)
        {
            ogg_page page;
            // 1 is a whole page whose checksum matched, 0 asks for more bytes, and a negative
            // result means bytes had to be skipped in the search for a page.
            int got = ogg_sync_pageout(&sync, &page);
            if (got < 0)
            {
                reason = "a damaged Ogg page";
                ok = false;
                break;
            }
            if (got == 0)
            {
                if (fed == size)
                    break;
                const size_t n = std::min(kFeed, size - fed);
                char* buffer = ogg_sync_buffer(&sync, long(n));
                if (!buffer)
                {
                    reason = "out of memory";
                    ok = false;
                    break;
                }
                std::memcpy(buffer, bytes + fed, n);
                ogg_sync_wrote(&sync, long(n));
                fed += n;
                continue;
            }
            // serial is set only from an accepted first page, so the test against it waits until
            // pages is above 0. Page numbers have to start at 0 and rise by one.
            if (ended)
                ok = false, reason = "pages after the end of the stream";
            else if (pages == 0 && !ogg_page_bos(&page))
                ok = false, reason = "a stream that does not begin with its first page";
            else if (pages > 0 && (ogg_page_bos(&page) || ogg_page_serialno(&page) != serial))
                ok = false, reason = "more than one logical stream";
            else if (ogg_page_pageno(&page) != expected)
                ok = false, reason = "a missing Ogg page";
            if (!ok)
                break;
            if (pages == 0)
                serial = ogg_page_serialno(&page);
            ++pages;
            ++expected;
            ended = ogg_page_eos(&page) != 0;
        }
        // Bytes that make no whole page: a cut stream.
        if (ok && (sync.fill != sync.returned || !ended))
        {
            reason = pages == 0 ? "not an Ogg stream" : "a stream cut before its end";
            ok = false;
        }
        ogg_sync_clear(&sync);
        return ok;
    }

    class VorbisSampleSource final : public ISampleSource
    {
    public:
        explicit VorbisSampleSource(std::shared_ptr<const SampleData> data) : m_data(std::move(data))
        {
            m_stream.bytes = m_data->bytes.data();
            m_stream.size = m_data->bytes.size();
        }
        ~VorbisSampleSource() override
        {
            if (m_open)
                ov_clear(&m_file);
        }
        // m_file keeps the address of m_stream, so a copy would read through the wrong object.
        VorbisSampleSource(const VorbisSampleSource&) = delete;
        VorbisSampleSource& operator=(const VorbisSampleSource&) = delete;

        bool Open()
        {
            if (ov_open_callbacks(&m_stream, &m_file, nullptr, 0, kMemoryCallbacks) != 0)
                return false;
            m_open = true;
            const vorbis_info* info = ov_info(&m_file, -1);
            // The buffer size and the row of kLayerFromVorbis both come from the record's channel
            // count, so it has to match the stream and stay within the table.
            if (!info || info->channels != int(m_data->channels) || m_data->channels > uint32_t(MAX_INPUT_CHANNELS))
                return false;
            m_buffer.resize(size_t(kCapacity) * m_data->channels);
            return true;
        }

        uint32_t GetChannels() const override { return m_data->channels; }
        uint32_t GetRate() const override { return m_data->rate; }
        uint32_t GetLength() const override { return m_data->frames; }

        uint32_t ReadFrames(uint32_t position, uint32_t count, float* out) override
        {
            if (position >= m_data->frames || m_failed)
                return 0;
            count = std::min(count, m_data->frames - position);
            const uint32_t channels = m_data->channels;
            uint32_t done = 0;
            while (done < count)
            {
                const uint32_t at = position + done;
                // The window runs from m_first up to, but not including, end. With frames 1000 to
                // 5095 buffered, end is 5096: frame 6000 is 904 ahead and is reached by decoding
                // on, while 20000 is 14904 ahead and 500 lies behind, so both seek.
                const uint32_t end = m_first + m_count; // the decoder's next frame
                if (at >= m_first && at < end)
                {
                    const uint32_t n = std::min(count - done, end - at);
                    std::memcpy(out + size_t(done) * channels, m_buffer.data() + size_t(at - m_first) * channels,
                                size_t(n) * channels * sizeof(float));
                    done += n;
                    continue;
                }
                // A little ahead decodes on; behind or far ahead seeks.
                if ((at < m_first || at - end > kDecodeAhead) && !Seek(at))
                    break;
                if (!Decode())
                    break;
            }
            return done;
        }

    private:
        // Frames the buffer holds; when full, the last kKeep stay for reads
        // that step back a little (the resampler's windows overlap).
        static constexpr uint32_t kCapacity = 8192;
        static constexpr uint32_t kKeep = 64;
        // Upper bound of one decode. Together with kKeep frames it needs 4160 places, within
        // kCapacity, so a batch fits once the buffer is trimmed.
        static constexpr uint32_t kPacket = 4096;
        // Decoding on is cheaper than a seek (which decodes from a page
        // start) within about a page.
        static constexpr uint32_t kDecodeAhead = 8192;

        bool Seek(uint32_t position)
        {
            if (ov_pcm_seek(&m_file, ogg_int64_t(position)) != 0)
                return Fail();
            // An empty window placed at position keeps m_first + m_count equal to the decoder's
            // next frame.
            m_first = position;
            m_count = 0;
            return true;
        }

        // The next packet's frames into the buffer, in the layer's order.
        bool Decode()
        {
            const uint32_t channels = m_data->channels;
            const uint8_t* order = kLayerFromVorbis[channels];
            float** planes = nullptr;
            long frames = 0;
            // OV_HOLE reports a gap in the data, and the next call may go on past it; after eight
            // in a row the negative result fails below.
            for (int holes = 0; holes < 8; ++holes)
            {
                int link = 0;
                frames = ov_read_float(&m_file, &planes, int(std::min(kPacket, kCapacity - kKeep)), &link);
                if (frames != OV_HOLE)
                    break;
            }
            // Zero is the end of the stream. ReadFrames asks only for frames the record promises,
            // so an early end counts as a failure.
            if (frames <= 0)
                return Fail();
            // With m_first 0, 8000 frames held and 1024 new ones, 9024 do not fit: the last 64
            // move to the front, m_first becomes 7936 and m_count 64, so the window still ends at
            // 8000.
            if (m_count + uint32_t(frames) > kCapacity)
            {
                const uint32_t keep = std::min(kKeep, m_count);
                std::memmove(m_buffer.data(), m_buffer.data() + size_t(m_count - keep) * channels,
                             size_t(keep) * channels * sizeof(float));
                m_first += m_count - keep;
                m_count = keep;
            }
            float* to = m_buffer.data() + size_t(m_count) * channels;
            for (uint32_t c = 0; c < channels; ++c)
            {
                // The planes belong to libvorbisfile. With six channels order[3] is 5, so the
                // layer's LFE is read from the last Vorbis plane.
                const float* from = planes[order[c]];
                for (long f = 0; f < frames; ++f)
                {
                    const float v = from[f];
                    // Within full scale; not a number is silence.
                    to[size_t(f) * channels + c] = v >= -1.0f ? (v <= 1.0f ? v : 1.0f) : (v < -1.0f ? -1.0f : 0.0f);
                }
            }
            m_count += uint32_t(frames);
            return true;
        }

        bool Fail()
        {
            m_failed = true;
            return false;
        }

        std::shared_ptr<const SampleData> m_data;
        MemoryStream m_stream;
        OggVorbis_File m_file = {};
        bool m_open = false;
        bool m_failed = false;
        std::vector<float> m_buffer;
        uint32_t m_first = 0;
        uint32_t m_count = 0;
    };
}

bool InspectVorbisStream(const uint8_t* bytes, size_t size, VorbisShape& shape, std::string& reason)
{
    // An empty reason is the success result at the end, so old text has to go.
    reason.clear();
    // Pages come first because libvorbisfile skips over damage it can resynchronise from.
    if (!CheckPages(bytes, size, reason))
        return false;
    MemoryStream stream{bytes, size, 0};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, kMemoryCallbacks) != 0)
    {
        reason = "Vorbis headers that do not open";
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    if (ov_streams(&file) != 1 || !info)
        reason = "more than one logical stream";
    else if (info->channels < 1 || info->channels > MAX_INPUT_CHANNELS)
        reason = "a stream of " + std::to_string(info->channels) + " channels";
    else if (frames <= 0 || frames > ogg_int64_t(0xFFFFFFFFu))
        reason = "a stream without frames or longer than the layer can count";
    else
    {
        shape.channels = uint32_t(info->channels);
        shape.rate = uint32_t(info->rate);
        shape.frames = uint32_t(frames);
    }
    ov_clear(&file);
    return reason.empty();
}

bool CheckVorbisSample(const uint8_t* bytes, size_t size, const VorbisShape& expected, std::string& reason)
{
    VorbisShape shape;
    if (!InspectVorbisStream(bytes, size, shape, reason))
        return false;
    if (shape.channels != expected.channels || shape.rate != expected.rate || shape.frames != expected.frames)
    {
        reason = "a Vorbis stream whose channels, rate or length differ from its record";
        return false;
    }
    return true;
}

std::unique_ptr<ISampleSource> CreateVorbisSampleSource(std::shared_ptr<const SampleData> data)
{
    if (!data || data->format != SOUND_FORMAT_VORBIS)
        return nullptr;
    auto source = std::make_unique<VorbisSampleSource>(std::move(data));
    // On failure source is destroyed here, which also clears a file that opened but did not pass
    // the channel check.
    if (!source->Open())
        return nullptr;
    return source;
}

} // namespace audio
