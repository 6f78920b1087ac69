/*
 * Carries out what a load behind the loading screen asks of the running program, by passing each
 * request on to the application object, its services, the world, the save service or the script
 * allocator. It holds borrowed pointers and no load state of its own, so the order of the steps is
 * the caller's business. The world is looked up again at each call, and a request that finds no
 * world does nothing or answers false. The renderer and the sound engine are used without a check,
 * so they must be there before a load starts.
 */
#include "program/MenuLoadHost.h"

#include "app/EventManager.h"
#include "app/System.h"
#include "program/AnimatixService.h"
#include "program/LoadingScreenTree.h"
#include "program/SaveService.h"
#include "program/WorldService.h"
#include "save/SaveSystem.h"
#include "script/SquirrelAllocator.h"
#include "world/World.h"

std::unique_ptr<ILoadingScreenTree> CMenuLoadHost::OpenLoadingScreen()
{
    // Null until SetAnimatix has been given a service, so a caller must be ready to go on without
    // a tree. An opened tree belongs to the caller.
    return m_animatix != nullptr ? CAnimatixLoadingTree::Open(*m_animatix) : nullptr;
}

void CMenuLoadHost::SubmitFrame()
{
    m_system.GetServices().renderer->SubmitFrame(false);
}

int32_t CMenuLoadHost::GetStreamingBacklog() { return m_system.GetPendingStreamRequests(); }
int32_t CMenuLoadHost::GetStreamingQueue1() { return m_system.GetStreamCounterFirst(); }
int32_t CMenuLoadHost::GetStreamingQueue2() { return m_system.GetStreamCounterSecond(); }

void CMenuLoadHost::SetSoundPauseState(int32_t state)
{
    m_system.GetServices().sound->SetPauseState(state);
}

void CMenuLoadHost::ForcedSoundTick()
{
    m_system.GetServices().sound->ForcedTick();
}

void CMenuLoadHost::SetBlockEvents(bool block)
{
    m_system.SetBlockEvents(block);
}

void CMenuLoadHost::SetFullStop(bool on)
{
    if (on)
        m_system.SetDebugPause(true);
    else
        m_system.ClearDebugPause();
}

void CMenuLoadHost::OnMapStateUnload()
{
    // Two things can be missing: the world service, and a world inside it. The hook gets the name
    // of the map state current at the moment of the call.
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->OnMapStateUnload(world->GetCurrentMapStateName());
}

void CMenuLoadHost::OnMapStateLoad()
{
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->OnMapStateLoad(world->GetCurrentMapStateName());
}

bool CMenuLoadHost::UnloadMapStateLayers()
{
    CWorld* world = m_world ? m_world->GetWorld() : nullptr;
    // No world gives the same false as a step that returns false, so the caller cannot tell the
    // two apart.
    return world != nullptr && world->UnloadMapStateStep();
}

bool CMenuLoadHost::LoadMapStateLayers()
{
    CWorld* world = m_world ? m_world->GetWorld() : nullptr;
    return world != nullptr && world->LoadMapStateStep();
}

void CMenuLoadHost::CompactScriptMemory()
{
    if (CSquirrelAllocator* allocator = CSquirrelAllocator::GetInstalled())
        allocator->ReleaseEmptySegments();
}

// The world's names for the three moments: BeginLoadingWarmup starts the
// warm-up, EndLoading ends it (LoadingWarmupEnded, pause reason 1 lifted),
// EndWarmup is the clean-up once the screen goes.
void CMenuLoadHost::BeginLoadingWarmup()
{
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->BeginLoadingWarmup();
}

void CMenuLoadHost::SetWarmupPhysics(bool on)
{
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->SetWarmupPhysics(on);
}

void CMenuLoadHost::WarmupEnded()
{
    // The names cross: WarmupEnded calls the world's EndLoading, and LoadingFinished calls its
    // EndWarmup.
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->EndLoading();
}

void CMenuLoadHost::LoadingFinished()
{
    if (CWorld* world = m_world ? m_world->GetWorld() : nullptr)
        world->EndWarmup();
}

void CMenuLoadHost::ClearLevelUpdateQueues()
{
    // The lists are cleared on the world service itself, so this works even while it has no world.
    if (m_world != nullptr)
        m_world->ClearObjectLists();
}

bool CMenuLoadHost::PlayLoadingVideo(const String& name, bool loop, bool hold, bool markSeen)
{
    IVideoService* video = m_system.GetServices().video;
    // Instance 0 stands for none; it is the value held until SetVideoInstance is called.
    if (video == nullptr || m_videoInstance == 0)
        return false;
    video->PlayMovie(m_videoInstance, name.GetText(), Vec3());
    // The answer is the player's state right after the request, not merely that a request was
    // made.
    return video->IsPlaying(m_videoInstance);
}

void CMenuLoadHost::StopVideo(float fade)
{
    if (IVideoService* video = m_system.GetServices().video; video != nullptr && m_videoInstance != 0)
        video->StopMovie(m_videoInstance, fade);
}

bool CMenuLoadHost::IsVideoPlaying()
{
    IVideoService* video = m_system.GetServices().video;
    return video != nullptr && m_videoInstance != 0 && video->IsPlaying(m_videoInstance);
}

int32_t CMenuLoadHost::CountSaves()
{
    return m_saves != nullptr ? m_saves->GetSaveSystem().GetSaveCount(false) : 0;
}

void CMenuLoadHost::PostPushMainMenu()
{
    // Without an event manager the request is dropped, and the caller is not told.
    if (CEventManager* events = m_system.GetEventManager())
        events->PostDelayed(0.0f, String("eventPushMainMenu"), nullptr, &m_system);
}
