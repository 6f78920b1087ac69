// The player's render side: its commands, the frame flip, the full-screen
// choice, the draws and the textures around a device reset.
#include "media/VideoPlayer.h"

#include <algorithm>
#include <cstring>

// Covers the slots already registered; later ones receive the services in RegisterInstance. Null
// detaches, and each slot then gives its textures back through the services it had.
void CVideoPlayer::AttachRenderer(IRenderVideoServices* services)
{
    m_render = services;
    for (const auto& entry : m_renderTable)
        entry.second->SetRenderServices(services);
}

// The slot arrives as a pointer carried in an integer. A null pointer or an id already in the
// table is ignored, so the first registration of an id stands.
void CVideoPlayer::RegisterInstance(uint32_t id, uint64_t instance)
{
    auto* slot = reinterpret_cast<CVideoPlayerInstance*>(uintptr_t(instance));
    if (slot == nullptr || Find(m_renderTable, int32_t(id)) != nullptr)
        return;
    slot->SetRenderServices(m_render);
    Insert(m_renderTable, int32_t(id), slot);
}

void CVideoPlayer::DeleteInstance(uint32_t id)
{
    CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id));
    if (instance == nullptr)
        return;
    // Stopping closes the segment and so moves its decode stats into the slot's totals, which are
    // read below for the retired sum.
    instance->Stop(0.0f);
    Remove(m_renderTable, int32_t(id));
    {
        CMutexLock guard(m_ownLock);
        m_retired.Add(instance->GetStats());
        m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), instance), m_owned.end());
    }
    // Compared while the instance still exists. The choice has to be made again here, or the draws
    // would go on using a deleted slot.
    const bool wasMain = instance == m_mainInstance;
    delete instance;
    if (wasMain)
    {
        m_mainInstance = nullptr;
        SelectFullscreenInstance();
    }
}

// The request must hold at least sizeof(SMovieParameters) bytes. They are copied out because a
// byte buffer need not be aligned for the structure, and the copy can be changed.
void CVideoPlayer::PlayInstance(uint32_t id, const uint8_t* request)
{
    CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id));
    if (instance == nullptr)
        return;
    SMovieParameters parameters;
    std::memcpy(&parameters, request, sizeof(parameters));
    parameters.name[sizeof(parameters.name) - 1] = 0;
    instance->Play(parameters);
    // The slot has just left idle, so it may now outrank the current full-screen movie.
    SelectFullscreenInstance();
}

// The full-screen choice is not renewed here: a fading slot must go on being drawn, and one
// stopped at once turns idle at the next FrameFlip.
void CVideoPlayer::StopInstance(uint32_t id, float fadeSeconds)
{
    if (CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id)))
        instance->Stop(fadeSeconds);
}

void CVideoPlayer::PauseInstance(uint32_t id)
{
    if (CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id)))
        instance->Pause();
}

void CVideoPlayer::ResumeInstance(uint32_t id)
{
    if (CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id)))
        instance->Resume();
}

void CVideoPlayer::SetInstanceOpacity(uint32_t id, float opacity)
{
    if (CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id)))
        instance->SetOpacity(opacity);
}

void CVideoPlayer::SelectFullscreenInstance()
{
    CVideoPlayerInstance* best = nullptr;
    // The table is in id order: a later slot wins only with a higher priority.
    for (const auto& entry : m_renderTable)
    {
        CVideoPlayerInstance* candidate = entry.second;
        // Any state but idle qualifies, so a slot that is only requested can already be chosen.
        if (!candidate->IsFullscreen() || candidate->GetState() == 0)
            continue;
        if (best == nullptr || candidate->GetPriority() > best->GetPriority())
            best = candidate;
    }
    m_mainInstance = best;
    // The flag can be 0 while a main instance is set: a movie resting on its held last frame is
    // still drawn but no longer counts as playing.
    m_fullscreenActive.store(best != nullptr && best->IsPlaying() ? 1 : 0);
}

void CVideoPlayer::FrameFlip()
{
    // Finished slots must turn idle first, or the selection below could pick one of them again.
    for (const auto& entry : m_renderTable)
        entry.second->FinishIfDone();
    int32_t requested = 2;
    // A flag of 2 becomes 1 and keeps the present choice for this flip. With 0 or 1 the exchange
    // fails and the slots are compared anew.
    if (!m_fullscreenActive.compare_exchange_strong(requested, 1))
        SelectFullscreenInstance();
}

bool CVideoPlayer::DrawFullscreen(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                                  uint32_t screenHeight, float dt, bool dim, uint32_t eye)
{
    if (m_mainInstance == nullptr)
        return false;
    // The result is not passed on: true means that a main instance exists, even if it had no open
    // segment to draw.
    m_mainInstance->Draw(x, y, width, height, screenWidth, screenHeight, dt, dim, eye);
    if (m_render != nullptr)
        m_render->RestoreViewport();
    return true;
}

bool CVideoPlayer::DrawInstance(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t screenWidth, uint32_t screenHeight, float dt, bool dim)
{
    CVideoPlayerInstance* instance = Find(m_renderTable, int32_t(id));
    // Eye 2 is neither of the two stereo eyes, so DrawPlanes applies no parallax. An unknown id
    // and a slot without an open segment both give false.
    return instance != nullptr && instance->Draw(x, y, width, height, screenWidth, screenHeight, dt, dim, 2);
}

// The decoders stay open, so the movies can carry on after RecreateAllTextures has made new
// textures.
void CVideoPlayer::ReleaseAllTextures()
{
    for (const auto& entry : m_renderTable)
        entry.second->ReleasePlaneTextures();
}

void CVideoPlayer::RecreateAllTextures()
{
    // A slot without an open segment has no plane sizes to create from; it gets its textures when
    // its next segment opens.
    for (const auto& entry : m_renderTable)
        if (entry.second->GetDecoder().IsOpen())
            entry.second->CreatePlaneTextures();
}

int32_t CVideoPlayer::GetMainInstanceId() const
{
    // 0 stands for no main instance.
    return m_mainInstance != nullptr ? m_mainInstance->GetId() : 0;
}
