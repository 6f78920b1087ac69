/*
 * Puts the application's video interface on top of one video player and translates its loose
 * arguments into the player's records. The object is built unlinked, Link then hands the player
 * its files, commands and sounds, and Init starts it. Commands reach the renderer through
 * m_commands and sounds find their engine through m_sound, so clearing those two pointers cuts the
 * player off from both.
 */
#include "program/VideoService.h"

#include "program/ProgramReport.h"
#include "program/SoundService.h"
#include "resources/RenderServices.h"

#include <cstring>

namespace
{
// The intro's play record: hold the last frame, alpha plane, full opacity
// and its sound; no loop, no title notification, the whole list, fit inside.
SMovieParameters IntroParameters(const char* movie)
{
    SMovieParameters parameters;
    // A longer name is cut. The copy does not write the last byte, so a cut name relies on the
    // record's initial value for its terminator.
    std::strncpy(parameters.name, movie, sizeof(parameters.name) - 1);
    parameters.loop = 0;
    parameters.holdLastFrame = 1;
    parameters.alphaPlane = 1;
    parameters.fullOpacity = 1;
    parameters.notifyFrontEnd = 0;
    parameters.singleFile = 0;
    parameters.playSound = 1;
    parameters.scaleMode = 0;
    return parameters;
}
} // namespace

void CVideoService::CCommands::SendVideoCommand(uint32_t id, const void* payload, uint32_t size)
{
    if (renderer != nullptr)
        renderer->SendCommand(id, payload, size);
}

// The lambda reads m_sound each time it is called, so it gives no engine until Link has run and
// again once the destructor has cleared the pointer.
CVideoService::CVideoService()
    : m_sounds([this] { return m_sound != nullptr ? m_sound->GetEngine() : nullptr; }), m_player(SVideoPlayerSetup{})
{
}

CVideoService::~CVideoService()
{
    // The renderer and the sound service are gone by now: the slots left
    // are deleted by the player without telling either.
    m_commands.renderer = nullptr;
    m_sound = nullptr;
    m_player.Shutdown();
}

void CVideoService::Link(CFileSystem& files, IRenderServices& renderer, CSoundService& sound, IVideoTitleNotify* titles)
{
    m_commands.renderer = &renderer;
    m_sound = &sound;
    // The player is given addresses of m_commands and m_sounds. Both are declared before m_player
    // and are therefore destroyed after it; keep that order.
    SVideoPlayerSetup setup;
    setup.files = &files;
    setup.commands = &m_commands;
    setup.sounds = &m_sounds;
    setup.titles = titles;
    m_player.Link(setup);
    sound.SetVideoClock(&m_player);
}

void CVideoService::Init()
{
    m_started = m_player.Start();
}

int CVideoService::CreateInstance(const char* name, int option, int order)
{
    // Options other than 1 also mean full screen as long as they are not 0, such as 2 or -1.
    return m_player.CreateInstance(name != nullptr ? name : "", option != 0, order);
}

void CVideoService::PlayMovie(int instance, const char* movie, const Vec3& soundPosition)
{
    if (movie == nullptr)
        return;
    SMovieParameters parameters = IntroParameters(movie);
    parameters.soundPosition = soundPosition;
    m_player.PlayMovie(instance, parameters);
}

void CVideoService::StartPlayback(int instance, float startTime)
{
    // Despite the names this is the same call as StopMovie, with startTime passed as the fade.
    m_player.StopMovie(instance, startTime);
}

bool CVideoService::IsPlaying(int instance)
{
    return m_player.IsPlaying(instance);
}

void CVideoService::Shutdown()
{
    m_player.Shutdown();
}

void CVideoService::Report(CReportWriter& out)
{
    // The report is a local copy, which keeps the totals reference and the movie name valid until
    // the line is written.
    const SVideoPlayerReport report = m_player.GetReport();
    const SVideoInstanceStats& totals = report.totals;
    out.Line("video: movie \"%s\", segments opened %u, failed %u, frames decoded %llu, shown %llu (%lld..%lld%s), "
             "uploads %llu, skipped %llu, sound clocks %llu, read jobs %llu, ended %u, full screen %s",
             report.lastMovie.c_str(), totals.segmentsOpened, totals.segmentsFailed,
             static_cast<unsigned long long>(totals.decoded.pictures),
             static_cast<unsigned long long>(totals.decoded.shown), static_cast<long long>(totals.decoded.firstShown),
             static_cast<long long>(totals.decoded.lastShown), totals.decoded.inOrder ? " in order" : " out of order",
             static_cast<unsigned long long>(totals.uploads), static_cast<unsigned long long>(totals.uploadsSkipped),
             static_cast<unsigned long long>(totals.soundClocks), static_cast<unsigned long long>(report.jobsRun),
             totals.endings, m_player.IsFullscreenVideoActive() ? "active" : "off");
}
