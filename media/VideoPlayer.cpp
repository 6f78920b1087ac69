// The player's main side: slots, play requests, queries and the sound clock.
#include "media/VideoPlayer.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "render/RenderCommands.h"

#include <algorithm>
#include <cstring>

namespace
{
// The resolved movie name must fit the record's field with its terminator.
constexpr size_t kMaxMovieName = sizeof(SMovieParameters::name) - 1;

// Looks at the first occurrence only, and case matters: "intro.avi" matches (5 + 4 = 9),
// "a.avi.avi" does not (1 + 4 is not 9).
bool EndsWithFirst(const std::string& name, const char* extension)
{
    const size_t at = name.find(extension);
    return at != std::string::npos && at + std::strlen(extension) == name.size();
}
} // namespace

CVideoPlayer::CVideoPlayer(const SVideoPlayerSetup& setup)
{
    Link(setup);
}

void CVideoPlayer::Link(const SVideoPlayerSetup& setup)
{
    // After this, sounds and titles are never null, so PlayMovie can call titles without a test.
    m_setup = setup;
    if (m_setup.sounds == nullptr)
        m_setup.sounds = &m_noSounds;
    if (m_setup.titles == nullptr)
        m_setup.titles = &m_noTitles;
}

CVideoPlayer::~CVideoPlayer()
{
    // The thread is joined first, so that no job is running while the slots are deleted.
    m_thread.Shutdown();
    std::vector<CVideoPlayerInstance*> owned;
    {
        CMutexLock guard(m_ownLock);
        owned.swap(m_owned);
    }
    for (CVideoPlayerInstance* instance : owned)
        delete instance;
}

bool CVideoPlayer::Start()
{
    return m_thread.Start();
}

void CVideoPlayer::Shutdown()
{
    {
        CMutexLock guard(m_lock);
        // Only the table is emptied here. The slots stay in m_owned, and the destructor deletes
        // those still listed there.
        for (const auto& entry : m_mainTable)
            Send(RC_VIDEO_DELETE, entry.first);
        m_mainTable.clear();
    }
    m_thread.Shutdown();
}

// Tables are sorted by id, which this binary search relies on; null for an id that is not there.
CVideoPlayerInstance* CVideoPlayer::Find(const Table& table, int32_t id)
{
    auto found = std::lower_bound(table.begin(), table.end(), id,
                                  [](const auto& entry, int32_t key) { return entry.first < key; });
    return found != table.end() && found->first == id ? found->second : nullptr;
}

void CVideoPlayer::Insert(Table& table, int32_t id, CVideoPlayerInstance* instance)
{
    // Inserts at the sorted place without looking for a duplicate; CreateInstance hands out each
    // id once.
    auto at = std::lower_bound(table.begin(), table.end(), id,
                               [](const auto& entry, int32_t key) { return entry.first < key; });
    table.insert(at, {id, instance});
}

void CVideoPlayer::Remove(Table& table, int32_t id)
{
    auto at = std::lower_bound(table.begin(), table.end(), id,
                               [](const auto& entry, int32_t key) { return entry.first < key; });
    if (at != table.end() && at->first == id)
        table.erase(at);
}

void CVideoPlayer::Send(uint32_t command, int32_t id, const void* payload, uint32_t size)
{
    // A command is the 4-byte id followed by its payload, so a stop takes 8 bytes and a play 288.
    // The buffer has room for the play record, the largest payload; a bigger one would overrun it.
    // Without a command sink the command is dropped.
    uint8_t bytes[4 + sizeof(SMovieParameters)];
    std::memcpy(bytes, &id, 4);
    if (size != 0)
        std::memcpy(bytes + 4, payload, size);
    if (m_setup.commands != nullptr)
        m_setup.commands->SendVideoCommand(command, bytes, 4 + size);
}

int32_t CVideoPlayer::CreateInstance(const std::string& name, bool fullscreen, int32_t priority)
{
    if (m_setup.files == nullptr || m_setup.commands == nullptr)
        return 0;
    SVideoInstanceLinks links;
    links.files = m_setup.files;
    links.thread = &m_thread;
    links.sounds = m_setup.sounds;
    links.decoders = m_setup.decoders;
    int32_t id;
    CVideoPlayerInstance* instance;
    {
        CMutexLock guard(m_lock);
        // The id is drawn and inserted under one lock, so two callers cannot get the same number.
        id = m_nextId++;
        instance = new CVideoPlayerInstance(id, name, fullscreen, priority, links);
        Insert(m_mainTable, id, instance);
    }
    {
        CMutexLock guard(m_ownLock);
        m_owned.push_back(instance);
    }
    // The render side gets the slot itself as a 64-bit address. This goes out before the id is
    // returned, so the caller's commands for the slot come after its registration.
    const uint64_t address = reinterpret_cast<uintptr_t>(instance);
    Send(RC_VIDEO_REGISTER, id, &address, sizeof(address));
    return id;
}

void CVideoPlayer::DestroyInstance(int32_t id)
{
    {
        CMutexLock guard(m_lock);
        // Queries stop finding the slot at once, but the object is not deleted here: commands sent
        // earlier may still need it on the render side.
        Remove(m_mainTable, id);
    }
    Send(RC_VIDEO_DELETE, id);
}

std::string CVideoPlayer::ResolveMovie(const std::string& given) const
{
    std::string name = given;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (m_setup.files == nullptr)
        return std::string();
    CFileSystem& files = *m_setup.files;
    auto exists = [&files](const std::string& path) { return files.FileExists(String(path.c_str())); };
    // A name that already has an extension is taken as it is: a missing "a.avi" gives "" and
    // "a.lst" is not tried.
    if (EndsWithFirst(name, ".avi") || EndsWithFirst(name, ".lst"))
        return exists(name) ? name : std::string();
    if (exists(name + ".lst"))
        return name + ".lst";
    if (exists(name + ".avi"))
        return name + ".avi";
    return std::string();
}

bool CVideoPlayer::PlayMovie(int32_t id, const SMovieParameters& parameters)
{
    // The length is bounded by the field, so a name that fills all 256 bytes without a terminator
    // is not read past its end.
    std::string name(parameters.name, strnlen(parameters.name, sizeof(parameters.name)));
    if (m_setup.files == nullptr)
        return false;
    const std::string resolved = ResolveMovie(name);
    if (resolved.empty())
    {
        ReportRefusedFile("Movie", name.c_str(), "there is no such file");
        return false;
    }
    if (resolved.size() > kMaxMovieName)
        return false;
    if (parameters.notifyFrontEnd != 0)
        m_setup.titles->OnMovieTitle(resolved);
    SMovieParameters record = parameters;
    // Clears the given name first, so a shorter resolved one leaves no old characters behind. At
    // most 255 characters are copied, which keeps a zero at the end.
    std::memset(record.name, 0, sizeof(record.name));
    std::memcpy(record.name, resolved.data(), resolved.size());
    {
        CMutexLock guard(m_lock);
        m_lastMovie = resolved;
        if (CVideoPlayerInstance* instance = Find(m_mainTable, id))
        {
            // The slot is marked now because the play command is carried out later. An id not in
            // the table skips this, but the command is still sent.
            instance->MarkRequested();
            // Any value but 0 makes IsFullscreenVideoActive answer true, here already before the
            // render side has seen the command.
            if (instance->IsFullscreen())
                m_fullscreenActive.store(2);
        }
    }
    Send(RC_VIDEO_PLAY, id, &record, sizeof(record));
    return true;
}

void CVideoPlayer::StopMovie(int32_t id, float fadeSeconds)
{
    // The id is not checked on this side; this holds for the pause, resume, seek and opacity
    // commands too.
    Send(RC_VIDEO_STOP, id, &fadeSeconds, 4);
}

void CVideoPlayer::PauseMovie(int32_t id)
{
    Send(RC_VIDEO_PAUSE, id);
}

void CVideoPlayer::ResumeMovie(int32_t id)
{
    Send(RC_VIDEO_RESUME, id);
}

void CVideoPlayer::SeekMovie(int32_t id, float seconds)
{
    Send(RC_VIDEO_SEEK, id, &seconds, 4);
}

void CVideoPlayer::SetMovieOpacity(int32_t id, float opacity)
{
    Send(RC_VIDEO_OPACITY, id, &opacity, 4);
}

bool CVideoPlayer::IsPlaying(int32_t id) const
{
    // The lock is held while the slot is read, so DestroyInstance cannot take it out of the table
    // in between. The other queries do the same.
    CMutexLock guard(m_lock);
    const CVideoPlayerInstance* instance = Find(m_mainTable, id);
    return instance != nullptr && instance->IsPlaying();
}

bool CVideoPlayer::IsHoldingLastFrame(int32_t id) const
{
    CMutexLock guard(m_lock);
    const CVideoPlayerInstance* instance = Find(m_mainTable, id);
    return instance != nullptr && instance->IsHoldingLastFrame();
}

int32_t CVideoPlayer::GetLoopCount(int32_t id) const
{
    CMutexLock guard(m_lock);
    const CVideoPlayerInstance* instance = Find(m_mainTable, id);
    // 0 stands for an unknown id as well as for a slot whose count is 0.
    return instance != nullptr ? instance->GetLoopCount() : 0;
}

bool CVideoPlayer::IsPaused(int32_t id) const
{
    CMutexLock guard(m_lock);
    const CVideoPlayerInstance* instance = Find(m_mainTable, id);
    return instance != nullptr && instance->IsPaused();
}

void CVideoPlayer::SetSoundClock(int32_t slot, float seconds)
{
    CMutexLock guard(m_lock);
    // A clock value that arrives after the slot was removed is ignored.
    if (CVideoPlayerInstance* instance = Find(m_mainTable, slot))
        instance->SetSoundClock(seconds);
}

SVideoPlayerReport CVideoPlayer::GetReport() const
{
    SVideoPlayerReport report;
    {
        // The player lock is let go before m_ownLock is taken, so the two are never nested here.
        CMutexLock guard(m_lock);
        report.lastMovie = m_lastMovie;
    }
    CMutexLock guard(m_ownLock);
    // Totals start from the deleted slots' stats and add those of each slot still owned.
    report.totals = m_retired;
    for (const CVideoPlayerInstance* instance : m_owned)
        report.totals.Add(instance->GetStats());
    report.jobsRun = m_thread.GetJobsRun();
    return report;
}
