/*
 * Plays a decoder without decoding: accepted chunks are only stored, and pictures are counted off
 * against them. Feed and Take each consult their scripted queue first and then fall back on this
 * model. Feed grows chunks, Take advances m_taken, and the distance between the two, less the
 * latency, decides what Take answers. The planes handed out live in m_planes, so the next picture
 * overwrites them.
 */
#include "platform/video/FakeH264Decoder.h"

#include <cstring>

namespace video
{

EFeedResult CFakeH264Decoder::Feed(const uint8_t* data, uint32_t size)
{
    if (!feedAnswers.empty())
    {
        // A scripted Accepted uses up its entry and falls through to the ordinary checks, so an
        // empty chunk still fails.
        const EFeedResult answer = feedAnswers.front();
        feedAnswers.pop_front();
        if (answer != EFeedResult::Accepted)
            return answer;
    }
    if (data == nullptr || size == 0 || ended)
        return EFeedResult::Failed;
    chunks.emplace_back(data, data + size);
    return EFeedResult::Accepted;
}

ETakeResult CFakeH264Decoder::Take(SPicture& picture)
{
    ++takes;
    if (!takeAnswers.empty())
    {
        const ETakeResult answer = takeAnswers.front();
        takeAnswers.pop_front();
        if (answer != ETakeResult::Picture)
            return answer;
    }
    // Pictures ready: every chunk fed beyond the latency, or all of them once
    // the stream ended.
    const size_t fed = chunks.size();
    // With latency 2 and 5 chunks fed, 3 pictures are ready; the comparison keeps the unsigned
    // subtraction from wrapping while fewer chunks than the latency are in.
    const size_t ready = ended ? fed : (fed > latency ? fed - latency : 0);
    if (m_taken >= ready)
        return ended ? ETakeResult::EndOfStream : ETakeResult::NeedMoreInput;
    auto change = sizeChanges.find(m_taken);
    if (change != sizeChanges.end() &&
        (change->second.first != m_width || change->second.second != m_height))
    {
        // Once the new size is stored, the next Take finds it equal and goes on to the picture;
        // m_taken stays put, so the announcement uses up no number.
        m_width = change->second.first;
        m_height = change->second.second;
        picture = SPicture();
        picture.width = m_width;
        picture.height = m_height;
        return ETakeResult::StreamChange;
    }
    const uint32_t number = m_taken++;
    const size_t luma = size_t(m_width) * m_height;
    const size_t chroma = size_t(m_width / 2) * (m_height / 2);
    m_planes.resize(luma + 2 * chroma);
    std::memset(m_planes.data(), int(number & 0xFF), luma);
    std::memset(m_planes.data() + luma, int((number + 1) & 0xFF), chroma);
    std::memset(m_planes.data() + luma + chroma, int((number + 2) & 0xFF), chroma);
    picture.number = number;
    picture.width = m_width;
    picture.height = m_height;
    picture.planes[0] = m_planes.data();
    picture.planes[1] = m_planes.data() + luma;
    picture.planes[2] = m_planes.data() + luma + chroma;
    picture.pitches[0] = m_width;
    picture.pitches[1] = m_width / 2;
    picture.pitches[2] = m_width / 2;
    return ETakeResult::Picture;
}

} // namespace video
