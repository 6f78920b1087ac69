/*
 * Turns the chunks of an AVI segment into decoded pictures for a target. DecodeTo drives
 * everything: it takes pictures from the decoder and, when the decoder asks for input, has
 * FeedNextChunk copy one chunk out of the reader. A chunk the decoder refuses stays pending and is
 * offered again before a new one is fetched. Once a segment that does not loop has no chunks left,
 * the decoder is told so and only its remaining pictures are taken.
 */
#include "media/VideoDecoder.h"

#include "core/MessageSink.h"

#include <cstring>

CVideoDecoder::CVideoDecoder(CFileSystem& fileSystem, CVideoPlayerDecompressThread& thread,
                             H264DecoderFactory decoders)
    : m_decoders(decoders ? std::move(decoders) : H264DecoderFactory(&video::CreateH264Decoder)),
      m_reader(fileSystem, thread)
{
}

CVideoDecoder::~CVideoDecoder()
{
    Close();
}

bool CVideoDecoder::Open(const String& path, bool loop)
{
    // Also resets the chunk counter, the pending chunk and the draining flag, which would
    // otherwise carry over into the new segment.
    Close();
    m_stats = SVideoDecodeStats();
    if (!m_reader.Open(path, loop))
        return false;
    m_path = path;
    const SAviStreamHeader& stream = m_reader.GetStreamHeader();
    // Seconds per frame: a scale of 1 and a rate of 25 give 0.04.
    m_frameDuration = float(stream.scale) / float(stream.rate);
    m_width = m_reader.GetMainHeader().width;
    m_height = m_reader.GetMainHeader().height;
    m_decoder = m_decoders(m_width, m_height);
    if (m_decoder == nullptr)
    {
        ReportMessage("video: %s: no H.264 decoder for %ux%u pictures", ShownFilePath(path.c_str()).c_str(), m_width,
                      m_height);
        m_reader.Close();
        return false;
    }
    return true;
}

void CVideoDecoder::Close()
{
    m_reader.Close();
    m_decoder.reset();
    m_pendingInput.clear();
    m_hasPending = false;
    m_width = m_height = 0;
    m_draining = false;
    m_chunksFed = 0;
}

void CVideoDecoder::GetPlaneSizes(uint32_t sizes[4][2]) const
{
    // Halves round down, so 1280x720 gives 640x360 for U and V. The sizes go through a local array
    // because the parameter is only a pointer, whose sizeof would not cover all eight values.
    const uint32_t values[4][2] = {{m_width, m_height}, {m_width / 2, m_height / 2}, {m_width / 2, m_height / 2},
                                   {0, 0}};
    std::memcpy(sizes, values, sizeof(values));
}

bool CVideoDecoder::FeedNextChunk(bool wait)
{
    for (;;)
    {
        if (!m_hasPending)
        {
            SAviChunk chunk;
            uint32_t index = 0;
            if (!m_reader.GetChunk(m_chunksFed, wait, chunk, index))
                return false;
            // Counted as soon as it is fetched, even if it turns out empty or is refused, so the
            // chunk in hand is number m_chunksFed - 1.
            ++m_chunksFed;
            m_input.resize(chunk.size);
            if (chunk.wrapped)
            {
                // The chunk runs past the ring's end and goes on at its start: with size 100 and
                // firstPart 60, 60 bytes come from data and 40 from the ring's beginning.
                std::memcpy(m_input.data(), chunk.data, chunk.firstPart);
                std::memcpy(m_input.data() + chunk.firstPart, m_reader.GetRing(), chunk.size - chunk.firstPart);
            }
            else if (chunk.size != 0)
                std::memcpy(m_input.data(), chunk.data, chunk.size);
            // Given back only after the copy, as the reader may then reuse the space.
            m_reader.ReleaseChunk(chunk, index);
            // A chunk that could not be read is left out; the decoder
            // conceals what it misses.
            if (chunk.size == 0)
            {
                SkipDamagedChunk(m_chunksFed - 1, "cannot be read");
                continue;
            }
            m_pendingInput.swap(m_input);
            m_hasPending = true;
        }
        const video::EFeedResult result = m_decoder->Feed(m_pendingInput.data(), uint32_t(m_pendingInput.size()));
        // True although nothing was consumed: m_hasPending stays set, and the caller has to take
        // pictures before offering the chunk again.
        if (result == video::EFeedResult::NotAccepting)
            return true;
        m_hasPending = false;
        if (result == video::EFeedResult::Failed)
            SkipDamagedChunk(m_chunksFed - 1, "does not decode");
        return result == video::EFeedResult::Accepted;
    }
}

void CVideoDecoder::SkipDamagedChunk(uint32_t chunk, const char* why)
{
    ++m_stats.damagedChunks;
    // Said once per file: a damaged movie would say it at every frame, and
    // again at every loop.
    const uint32_t frames = GetFrameCount();
    // The chunk number keeps rising over loops, so it is reduced to a frame: chunk 503 of a
    // 250-frame movie is frame 3. A frame count of 0 skips the division.
    ReportDamagedFile("Movie", m_path.GetText(), "frame %u of %u %s; the damaged frames are skipped",
                      frames != 0 ? chunk % frames : chunk, frames, why);
}

bool CVideoDecoder::DecodeTo(SVideoFrames& frames, IUploadTextures& target)
{
    // The decoder never goes back; wanting the last decoded picture again
    // takes the next one.
    if (m_decoder == nullptr || frames.wanted < frames.lastDecoded)
        return false;
    uint32_t taken = 0;
    // Refused feeds in a row: a decoder that takes nothing and gives nothing
    // must not hold the render job.
    uint32_t refusals = 0;
    for (;;)
    {
        video::SPicture picture;
        switch (m_decoder->Take(picture))
        {
        case video::ETakeResult::Picture:
        {
            refusals = 0;
            ++m_stats.pictures;
            frames.lastDecoded = int32_t(picture.number);
            ++taken;
            // Catches up by dropping pictures. With lastDecoded 4 and wanted 25, pictures 5 to 13
            // are dropped and 14, the tenth, is handed over; the next call goes on from 15.
            if (int64_t(picture.number) < int64_t(frames.wanted) && taken < kMaxPicturesPerCall)
                continue;
            if (frames.wanted == -1)
                frames.wanted = int32_t(picture.number);
            SVideoPlanes planes;
            for (int p = 0; p < 3; ++p)
            {
                planes.data[p] = picture.planes[p];
                planes.pitch[p] = picture.pitches[p];
                planes.width[p] = p == 0 ? picture.width : picture.width / 2;
                planes.height[p] = p == 0 ? picture.height : picture.height / 2;
            }
            // Gaps are fine, since catching up drops pictures: 7 after 4 keeps inOrder, while 4 or
            // 3 after 4 clears it.
            if (m_stats.lastShown >= 0 && int64_t(picture.number) != m_stats.lastShown + 1 &&
                int64_t(picture.number) <= m_stats.lastShown)
                m_stats.inOrder = false;
            if (m_stats.firstShown < 0)
                m_stats.firstShown = picture.number;
            m_stats.lastShown = picture.number;
            ++m_stats.shown;
            target.UploadTextures(frames.wanted, planes);
            return true;
        }
        case video::ETakeResult::NeedMoreInput:
        {
            if (m_draining)
                return false;
            // The last chunk already counts as fed while it is still pending, so m_hasPending is
            // tested too; ending the stream then would lose that chunk.
            if (m_chunksFed != GetFrameCount() || m_reader.IsLooping() || m_hasPending)
            {
                const bool retry = m_hasPending;
                if (!FeedNextChunk(frames.wanted == -1))
                    return false;
                // Gives up when a chunk that was already pending is refused again. A fresh chunk
                // may be refused once, because taking pictures can make room for it.
                if (m_hasPending && (retry || ++refusals > 1))
                    return false;
                break;
            }
            m_decoder->EndOfStream();
            m_draining = true;
            break;
        }
        case video::ETakeResult::StreamChange:
            m_width = picture.width;
            m_height = picture.height;
            ++m_stats.sizeChanges;
            break;
        case video::ETakeResult::EndOfStream:
        case video::ETakeResult::Failed:
            return false;
        }
    }
}
