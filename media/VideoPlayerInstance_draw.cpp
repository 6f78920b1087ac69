// A slot's draw: the fade, the end rules, advancing the frame number, and the
// quad scaled into its viewport.
#include "media/VideoPlayerInstance.h"

#include "render/RenderVideoPlayer.h"

#include <algorithm>

namespace
{
// Longest time one draw may add to the frame clock when no sound leads: after a stall of 2 s a
// movie at 0.04 s a frame moves on by about 12 frames, not 50.
constexpr float kMaxFrameStep = 0.5f;
constexpr float kDimGrey = 0.25f;
constexpr float kStereoThreshold = 0.1f;
constexpr uint32_t kBlendOpaque = 2;
constexpr uint32_t kBlendAlpha = 15;
} // namespace

// Each call first settles whether the segment ended, judged by the frame the previous draw
// reached, and only then advances, decodes and draws. The last frame is therefore on screen before
// the slot moves on. It changes playback state, so dt should cover the time since the slot's
// previous draw.
bool CVideoPlayerInstance::Draw(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                                uint32_t screenHeight, float dt, bool dim, uint32_t eye)
{
    if (!m_decoder.IsOpen())
        return false;
    if (m_fadeRemaining > 0.0f)
        m_fadeRemaining -= dt;

    // At the last frame a segment ends if others follow or no hold was asked for, but a running
    // fade or a loop without a fade keeps it going. In every other case only a fade that has run
    // out ends it, so a held last frame stays until it is stopped.
    const bool atLast = m_atLastFrame.load() != 0;
    bool ends;
    if (atLast && (m_holdLastFrame.load() == 0 || !m_segments.empty()))
        ends = !(m_fadeRemaining > 0.0f || (m_loop && m_fadeTotal <= 0.0f));
    else
        ends = m_fadeTotal > 0.0f && m_fadeRemaining <= 0.0f;
    if (ends)
    {
        // The old picture is drawn once more before anything closes, as closing releases its
        // textures. The fade is reset only afterwards, because DrawPlanes still takes its alpha
        // from it.
        DrawPlanes(x, y, width, height, screenWidth, screenHeight, dim, eye);
        m_fadeTotal = m_fadeRemaining = 0.0f;
        if (!m_segments.empty())
        {
            CloseSegment();
            // Decoding at once gives the new segment's textures a picture for the next draw.
            if (OpenNextSegment())
                m_decoder.DecodeTo(m_frames, *this);
        }
        else
            Stop(0.0f);
        PublishState();
        return true;
    }

    // Nothing has been asked of the decoder yet, so the starting picture is decoded before the
    // clock moves.
    if (m_frames.wanted == -1)
        m_decoder.DecodeTo(m_frames, *this);

    const int32_t count = int32_t(m_decoder.GetFrameCount());
    if (m_atLastFrame.load() == 0 || m_loop)
    {
        int32_t n = 0;
        if (m_soundId != 0)
            n = SoundSynchronisedFrames(dt);
        else if (m_paused.load() == 0)
        {
            const float d = m_decoder.GetFrameDuration();
            m_frameTimeAccumulator += std::min(dt, kMaxFrameStep);
            while (d > 0.0f && m_frameTimeAccumulator >= d)
            {
                // Whole frames are taken out and the remainder is kept: 0.10 s at 0.04 s a frame
                // gives 2 frames and leaves 0.02 s.
                m_frameTimeAccumulator -= d;
                ++n;
            }
        }
        m_frames.wanted += n;
        if (!m_loop)
            m_frames.wanted = std::min(m_frames.wanted, count - 1);
        // The step went past the end if the position within the movie is smaller than the step
        // itself: from frame 98 of 100, 3 frames lead to 101, and 1 - 3 is negative. From 50 to 52
        // it is not.
        if (count > 0 && m_frames.wanted % count - n < 0)
            m_loopsCompleted.fetch_add(1);
        const bool reachedLast = count > 0 && m_frames.wanted == count - 1;
        m_atLastFrame.store(reachedLast);
        m_decoder.DecodeTo(m_frames, *this);
        // Counted once per movie: without a loop this block is not entered again after the last
        // frame flag is set. A fade means that a stop was asked for, so it does not count.
        if (reachedLast && !m_loop && m_segments.empty() && m_fadeTotal <= 0.0f)
        {
            CMutexLock guard(m_statsLock);
            ++m_stats.endings;
        }
    }
    PublishDecodeStats();
    PublishState();

    DrawPlanes(x, y, width, height, screenWidth, screenHeight, dim, eye);
    return true;
}

void CVideoPlayerInstance::DrawPlanes(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                                      uint32_t screenHeight, bool dim, uint32_t eye)
{
    const float grey = dim ? kDimGrey : 1.0f;
    float alpha = m_opacity;
    // The clamp matters because the last subtraction can take the remaining time below zero. With
    // 0.5 s left of 2 s the opacity is multiplied by 0.25.
    if (m_fadeTotal > 0.0f)
        alpha *= std::clamp(m_fadeRemaining / m_fadeTotal, 0.0f, 1.0f);
    const float colour[4] = {grey, grey, grey, alpha};

    // Scale from the viewport to the picture by mode.
    const float sx = m_videoWidth != 0 ? float(width) / float(m_videoWidth) : 1.0f;
    const float sy = m_videoHeight != 0 ? float(height) / float(m_videoHeight) : 1.0f;
    float s = 1.0f;
    // A 1280x720 picture in a 1920x1200 viewport has sx = 1.5 and sy = 1.67. Mode 0 takes 1.5 and
    // fits the picture inside at 1920x1080; mode 4 takes 1.67 and covers the viewport, spilling
    // over at the sides.
    switch (m_scaleMode)
    {
    case 0: s = std::min(sx, sy); break;
    case 1: s = sx; break;
    case 2: s = sy; break;
    case 4: s = std::max(sx, sy); break;
    default: break;
    }
    const float W = screenWidth != 0 ? float(screenWidth) : 1.0f;
    const float H = screenHeight != 0 ? float(screenHeight) : 1.0f;
    // Device units span 2 across the screen, so the picture's share of the screen is already its
    // half extent: 1920 of 1920 pixels give 1.0, 1080 of 1200 give 0.9.
    float halfWidth = float(m_videoWidth) * s / W;
    float halfHeight = float(m_videoHeight) * s / H;
    if (m_scaleMode == 3)
        halfWidth = halfHeight = 1.0f;
    // The viewport's centre in device units (y up).
    float centreX = (float(x) + float(width) / 2.0f) / W * 2.0f - 1.0f;
    const float centreY = 1.0f - (float(y) + float(height) / 2.0f) / H * 2.0f;
    // Only eyes 0 and 1 are shifted, in opposite directions; DrawInstance passes 2 and stays
    // centred.
    if (m_stereoDepth != 0.0f && eye < 2 && m_links.render != nullptr)
    {
        const float parallax = m_links.render->GetStereoParallax(m_stereoDepth, kStereoThreshold);
        centreX += eye == 0 ? -parallax : parallax;
    }
    const float quad[4] = {centreX - halfWidth, centreY + halfHeight, centreX + halfWidth, centreY - halfHeight};
    // Stored before the renderer is checked, so the last quad and colour are also available for a
    // slot that draws nothing.
    std::copy(quad, quad + 4, m_lastQuad);
    std::copy(colour, colour + 4, m_lastColour);

    IRenderVideoServices* render = m_links.render;
    if (render == nullptr)
        return;
    const bool alphaPlane = m_alphaPlane && m_planes[3].Exists();
    // Letterbox bars: an opaque movie clears its targets first; a fading
    // full-screen one blends over the frame.
    if (!m_fullscreen || (!alphaPlane && alpha >= 1.0f))
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        render->ClearVideoTargets(black);
    }
    render->BindVideoShader(alphaPlane);
    for (uint32_t p = 0; p < 3; ++p)
        render->SetVideoPlane(p, m_planes[p].view);
    if (alphaPlane)
        render->SetVideoPlane(3, m_planes[3].view);
    render->SetVideoStates(alphaPlane || alpha < 1.0f ? kBlendAlpha : kBlendOpaque);
    render->DrawVideoQuad(quad, colour);
}
