// A slot's movie: segments, play and stop, the frame clock against the
// sound's, plane textures and uploads.
#include "media/VideoPlayerInstance.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/KeyValueText.h"
#include "render/RenderVideoPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// The sound engine refuses event names of 64 characters or more.
constexpr size_t kMaxSoundName = 63;

void ReplaceAll(std::string& text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
}

// The value of "Main"/key in an ini file, or empty when it has none.
std::string ReadIniValue(CFileSystem& files, const std::string& path, const char* key)
{
    const String text = files.ReadTextFile(String(path.c_str()));
    TDynArray<SIniSection> sections;
    // Empty text and text the parser refuses both count as no value, so callers need only test for
    // an empty string.
    if (text.IsEmpty() || !ReadIniText(text.c_str(), uint32_t(text.Length()), sections))
        return {};
    for (const SIniSection& section : sections)
    {
        // Only a section called exactly "Main" counts. One without the key does not end the
        // search, so a later "Main" section can still supply it.
        if (std::string(section.name.c_str()) != "Main")
            continue;
        const auto* pair = section.values.Find(String(key));
        if (pair != nullptr)
            return pair->value.c_str();
    }
    return {};
}

// The segment's file name without folder and extension.
std::string SegmentStem(const std::string& path)
{
    // Either separator ends the folder part, and only the last dot cuts the extension:
    // "cs/intro.part.avi" gives "intro.part".
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
} // namespace

CVideoPlayerInstance::CVideoPlayerInstance(int32_t id, const std::string& name, bool fullscreen, int32_t priority,
                                           const SVideoInstanceLinks& links)
    : m_id(id),
      m_name(name),
      m_fullscreen(fullscreen),
      m_priority(priority),
      m_links(links),
      m_decoder(*links.files, *links.thread, links.decoders)
{
}

// Closing here stops the sound and releases the textures, so the linked services must still be
// alive at this point.
CVideoPlayerInstance::~CVideoPlayerInstance()
{
    CloseSegment();
}

// A name that contains ".lst" anywhere is read as a list unless singleFile is set; any other name
// becomes the one segment as it stands. The result can be empty, which OpenNextSegment treats as a
// finished movie.
std::vector<std::string> CVideoPlayerInstance::BuildSegmentList(CFileSystem& files, const std::string& name,
                                                                bool singleFile)
{
    std::vector<std::string> segments;
    if (singleFile || name.find(".lst") == std::string::npos)
        segments.push_back(name);
    else
    {
        std::string value = ReadIniValue(files, name, "Files");
        // The value is a quoted text: its first and last characters go.
        if (value.size() >= 2)
        {
            // With the quotes gone the rest splits at the commas, and each entry gets its
            // extension here: "cs/a,cs/b" in quotes yields cs\a.avi and cs\b.avi. Spaces around a
            // comma are kept as part of the entry.
            value = value.substr(1, value.size() - 2);
            ReplaceAll(value, '/', '\\');
            size_t start = 0;
            for (;;)
            {
                const size_t comma = value.find(',', start);
                const std::string entry =
                    value.substr(start, comma == std::string::npos ? std::string::npos : comma - start) + ".avi";
                // An entry must name a data path: nothing absolute, no "..".
                if (CFileSystem::IsConfinedPath(entry))
                    segments.push_back(entry);
                else
                    ReportMessage("video: %s names a segment outside the data: %s", ShownFilePath(name.c_str()).c_str(),
                                  entry.c_str());
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    for (std::string& segment : segments)
        ReplaceAll(segment, '/', '\\');
    return segments;
}

// Restarts the slot from scratch. The immediate Stop has to come first because it clears the
// segments, the hold flag and the fade, which are then set from the parameters. The sound, loop
// and alpha settings must in turn be stored before OpenNextSegment, which reads them.
void CVideoPlayerInstance::Play(const SMovieParameters& parameters)
{
    Stop(0.0f);
    m_holdLastFrame.store(parameters.holdLastFrame != 0);
    m_loop = parameters.loop != 0;
    m_fadeTotal = m_fadeRemaining = 0.0f;
    m_paused.store(0);
    m_scaleMode = parameters.scaleMode;
    m_alphaPlane = parameters.alphaPlane != 0;
    m_soundPosition = parameters.soundPosition;
    m_playSound = parameters.playSound != 0;
    // Without fullOpacity the slot keeps the opacity it had, such as one set before the movie
    // started.
    if (parameters.fullOpacity != 0)
        m_opacity = 1.0f;
    m_stereoDepth = parameters.stereoDepth;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    const std::string name(parameters.name, strnlen(parameters.name, sizeof(parameters.name)));
    m_segments = BuildSegmentList(*m_links.files, name, parameters.singleFile != 0);
    OpenNextSegment();
    PublishState();
    // Only a requested slot moves on to playing. This happens after a failed open too; the
    // finished flag set there then takes the slot back to idle in FinishIfDone.
    int32_t requested = 2;
    m_state.compare_exchange_strong(requested, 1);
}

// Either form drops the segments still to come and the hold on the last frame. With a fade the
// open segment stays, and Draw counts the time down and calls Stop(0.0f) at its end. Without one
// the segment closes now, but the state changes only when FinishIfDone sees the finished flag.
void CVideoPlayerInstance::Stop(float fadeSeconds)
{
    m_segments.clear();
    m_holdLastFrame.store(0);
    if (fadeSeconds > 0.0f)
    {
        m_fadeTotal = m_fadeRemaining = fadeSeconds;
        // A looping movie must be able to end once its fade has run out, so looping goes off.
        m_loop = false;
        PublishState();
        return;
    }
    CloseSegment();
    m_finished.store(1);
    m_fadeTotal = m_fadeRemaining = 0.0f;
    PublishState();
}

void CVideoPlayerInstance::PublishState()
{
    m_moreToPlay.store(!m_segments.empty() || m_fadeRemaining > 0.0f);
    // The time counts whole loops as well as the frame: 2 loops of 100 frames, wanted frame 5 and
    // 0.04 s a frame give 205 frames, or 8.2 s. SetSoundClock compares this with the sound's
    // position.
    const int64_t frame = int64_t(m_loopsCompleted.load()) * m_decoder.GetFrameCount() + m_frames.wanted;
    m_wantedSeconds.store(m_decoder.GetFrameDuration() * float(frame));
}

void CVideoPlayerInstance::Pause()
{
    if (m_decoder.IsOpen())
        m_paused.store(1);
    if (m_soundId != 0)
        m_links.sounds->PauseVideoSound(m_soundId);
}

void CVideoPlayerInstance::Resume()
{
    m_paused.store(0);
    if (m_soundId != 0)
        m_links.sounds->ResumeVideoSound(m_soundId);
}

// Does nothing until a stop, an end or a failed open has set the finished flag. The name is
// cleared before the state turns idle.
void CVideoPlayerInstance::FinishIfDone()
{
    if (m_finished.load() == 0)
        return;
    {
        CMutexLock guard(m_nameLock);
        m_name.clear();
    }
    m_state.store(0);
    m_finished.store(0);
}

// Takes the next segment off the front of the list and opens it. The callers close the previous
// segment first, since its sound id and textures would otherwise be overwritten here. False means
// that nothing is open and the finished flag is set.
bool CVideoPlayerInstance::OpenNextSegment()
{
    m_frames = SVideoFrames();
    m_atLastFrame.store(0);
    m_loopsCompleted.store(0);
    {
        // The sound update writes these clocks from its own thread, hence the lock. A negative
        // sound clock means no report has come for this segment, and SoundSynchronisedFrames holds
        // the picture until one does.
        CMutexLock guard(m_lock);
        m_soundClock = -1.0f;
        m_videoClock = m_holdTime = 0.0f;
    }
    if (m_segments.empty())
    {
        m_finished.store(1);
        return false;
    }
    const std::string segment = m_segments.front();
    m_segments.erase(m_segments.begin());
    // The information file's volume is read and kept for nothing yet.
    std::string info = segment;
    const size_t dot = info.find_last_of('.');
    const size_t slash = info.find_last_of("\\/");
    // A dot inside a folder name is not an extension: "cs.v2\clip" stays whole, while
    // "cs\clip.avi" loses its last four characters.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        info.resize(dot);
    if (m_links.files->FileExists(String((info + ".info").c_str())))
        (void)std::strtof(ReadIniValue(*m_links.files, info + ".info", "Volume").c_str(), nullptr);

    if (!m_decoder.Open(String(segment.c_str()), m_loop))
    {
        m_finished.store(1);
        {
            CMutexLock guard(m_nameLock);
            m_name.clear();
        }
        CMutexLock guard(m_statsLock);
        ++m_stats.segmentsFailed;
        return false;
    }
    m_finished.store(0);
    {
        CMutexLock guard(m_nameLock);
        m_name = segment;
    }
    {
        CMutexLock guard(m_statsLock);
        ++m_stats.segmentsOpened;
    }
    // A sound id of 0 makes Draw run the segment on its own frame clock instead of waiting for
    // sound reports.
    if (m_playSound)
    {
        // A name the engine could not hold plays the segment without sound.
        const std::string event = "movies/cs/" + SegmentStem(segment);
        m_soundId = event.size() <= kMaxSoundName ? m_links.sounds->PlayVideoSound(event.c_str(), m_soundPosition, m_id)
                                                   : 0;
    }
    CreatePlaneTextures();
    return true;
}

// Clearing the open stats under the same lock keeps GetStats from counting this segment twice,
// once as closed and once as open.
void CVideoPlayerInstance::KeepDecodeStats()
{
    CMutexLock guard(m_statsLock);
    m_stats.decoded.Add(m_decoder.GetStats());
    m_openStats = SVideoDecodeStats();
}

void CVideoPlayerInstance::PublishDecodeStats()
{
    CMutexLock guard(m_statsLock);
    m_openStats = m_decoder.GetStats();
}

// Also runs on a slot that has nothing open: the sound, the stats and the textures are each
// checked first. The decoder's stats are collected before it closes.
void CVideoPlayerInstance::CloseSegment()
{
    if (m_soundId != 0)
    {
        m_links.sounds->StopVideoSound(m_soundId);
        m_soundId = 0;
    }
    if (m_decoder.IsOpen())
        KeepDecodeStats();
    m_decoder.Close();
    if (m_texturesCreated)
        ReleasePlaneTextures();
    m_paused.store(0);
}

void CVideoPlayerInstance::SetRenderServices(IRenderVideoServices* render)
{
    // The old textures must go before the link changes, because ReleasePlaneTextures gives them
    // back through the device of the services still linked.
    if (m_texturesCreated)
        ReleasePlaneTextures();
    m_links.render = render;
    if (render != nullptr && m_decoder.IsOpen())
        CreatePlaneTextures();
}

void CVideoPlayerInstance::CreatePlaneTextures()
{
    uint32_t sizes[4][2];
    // The picture size is taken even without a renderer, since DrawPlanes works out its quad from
    // it and UploadTextures compares against it.
    m_decoder.GetPlaneSizes(sizes);
    m_videoWidth = sizes[0][0];
    m_videoHeight = sizes[0][1];
    if (m_links.render == nullptr)
        return;
    gpu::CDevice& device = m_links.render->GetVideoDevice();
    for (int p = 0; p < 3; ++p)
        if (sizes[p][0] != 0)
            m_planes[p].Create(device, sizes[p][0], sizes[p][1]);
    // A stream without an alpha plane switches the request off, so DrawPlanes takes the opaque
    // path.
    if (m_alphaPlane && sizes[3][0] != 0)
        m_planes[3].Create(device, sizes[3][0], sizes[3][1]);
    else
        m_alphaPlane = false;
    m_texturesCreated = true;
}

void CVideoPlayerInstance::ReleasePlaneTextures()
{
    if (m_links.render != nullptr)
        for (SVideoPlaneTexture& plane : m_planes)
            plane.Release(m_links.render->GetVideoDevice());
    m_texturesCreated = false;
}

void CVideoPlayerInstance::UploadTextures(int32_t frame, const SVideoPlanes& planes)
{
    (void)frame;
    // A stream change: the textures follow the new picture size first.
    if (planes.width[0] != m_videoWidth || planes.height[0] != m_videoHeight)
    {
        if (m_texturesCreated)
            ReleasePlaneTextures();
        CreatePlaneTextures();
    }
    // The counts gather in locals and are added once, so the stats lock is not held during the
    // uploads. Planes without data or without a texture count as neither done nor skipped.
    uint64_t done = 0;
    uint64_t skipped = 0;
    if (m_links.render != nullptr)
    {
        gpu::CDevice& device = m_links.render->GetVideoDevice();
        for (int p = 0; p < 4; ++p)
        {
            if (planes.data[p] == nullptr || !m_planes[p].Exists())
                continue;
            if (m_planes[p].Upload(device, planes.data[p], planes.pitch[p]))
                ++done;
            else
                ++skipped;
        }
    }
    CMutexLock guard(m_statsLock);
    m_stats.uploads += done;
    m_stats.uploadsSkipped += skipped;
}

// A requested slot already counts as playing. A playing one stops counting once it rests on its
// held last frame with no segment or fade left, although it is still drawn.
bool CVideoPlayerInstance::IsPlaying() const
{
    const int32_t state = m_state.load();
    return state > 0 &&
           !(m_atLastFrame.load() != 0 && m_holdLastFrame.load() != 0 && state == 1 && !m_moreToPlay.load());
}

bool CVideoPlayerInstance::IsHoldingLastFrame() const
{
    return m_state.load() != 0 && m_atLastFrame.load() != 0 && m_holdLastFrame.load() != 0;
}

int32_t CVideoPlayerInstance::GetLoopCount() const
{
    // -1 stands for idle or requested; 0 means playing within the first pass.
    return m_state.load() == 1 ? m_loopsCompleted.load() : -1;
}

void CVideoPlayerInstance::SetSoundClock(float seconds)
{
    CMutexLock guard(m_lock);
    m_soundClock = seconds;
    // The video time is taken together with the sound's, so that the later comparison is between
    // two values of the same moment. It comes from the published atomic because the frame numbers
    // belong to the render side.
    m_videoClock = m_wantedSeconds.load();
    CMutexLock stats(m_statsLock);
    ++m_stats.soundClocks;
}

std::string CVideoPlayerInstance::GetName() const
{
    CMutexLock guard(m_nameLock);
    return m_name;
}

SVideoInstanceStats CVideoPlayerInstance::GetStats() const
{
    CMutexLock guard(m_statsLock);
    SVideoInstanceStats stats = m_stats;
    // The closed segments come first and the open one is added to them, as the Add of the decode
    // stats expects the earlier part on its left.
    stats.decoded.Add(m_openStats);
    return stats;
}

// Returns how many frames to advance in this draw. A new sound report corrects the drift by
// waiting or skipping; between reports the frames follow dt.
int32_t CVideoPlayerInstance::SoundSynchronisedFrames(float dt)
{
    CMutexLock guard(m_lock);
    const float d = m_decoder.GetFrameDuration();
    if (m_soundClock < 0.0f)
        return 0;
    // Positive when the picture is ahead of the sound, negative when it is behind. Looping movies
    // skip the correction and run on dt after the first report.
    float c = m_videoClock - m_soundClock;
    if (!m_loop && c != 0.0f)
    {
        // The video clock is left as it is, so the difference stays above one frame and every call
        // lands here until SetSoundClock brings new values.
        if (c > d)
        {
            // Ahead of the sound: wait until the next report.
            m_soundClock = 0.0f;
            m_holdTime = c - d;
            return 0;
        }
        int32_t n = 0;
        // Behind the sound: skip whole frames until less than one is missing. With d = 0.04 and c
        // = -0.10 the steps are -0.06 and -0.02, so 2 frames are returned.
        while (c <= -d)
        {
            c += d;
            ++n;
        }
        // Equal clocks mean that this report is used up. Zero rather than -1 lets the next calls
        // go on to the dt accumulator.
        m_videoClock = m_holdTime = m_soundClock = 0.0f;
        return n;
    }
    if (m_holdTime > d)
    {
        m_holdTime -= d;
        return 0;
    }
    // The part of a frame left over stays in the accumulator for the next call, so the rate holds
    // over time.
    m_frameTimeAccumulator += dt;
    int32_t n = 0;
    while (d > 0.0f && m_frameTimeAccumulator >= d)
    {
        m_frameTimeAccumulator -= d;
        ++n;
    }
    return n;
}

void SVideoDecodeStats::Add(const SVideoDecodeStats& more)
{
    pictures += more.pictures;
    shown += more.shown;
    sizeChanges += more.sizeChanges;
    damagedChunks += more.damagedChunks;
    // The sum is in order only if both parts are. A negative first or last picture means none was
    // shown: adding such a part to one that showed 0 to 99 leaves 0 to 99.
    inOrder = inOrder && more.inOrder;
    if (firstShown < 0)
        firstShown = more.firstShown;
    if (more.lastShown >= 0)
        lastShown = more.lastShown;
}

void SVideoInstanceStats::Add(const SVideoInstanceStats& more)
{
    segmentsOpened += more.segmentsOpened;
    segmentsFailed += more.segmentsFailed;
    uploads += more.uploads;
    uploadsSkipped += more.uploadsSkipped;
    soundClocks += more.soundClocks;
    endings += more.endings;
    decoded.Add(more.decoded);
}
