/*
 * Starts an agent's lines and the sounds of its animation events, and keeps a handle for each so
 * that it can be counted, stopped and cleaned up. Both ways in take the same path: decide whether
 * the sound may start, make a dummy entity if it has to follow one, ask the environment to play
 * it, and stop older sounds only once the new one has an id. The channel lists and the lock flag
 * are the shared state; the lock has force only while something on channel 0 still plays.
 */
#include "agents/AgentVoicePlayer.h"

#include "agents/AgentsEnvironment.h"
#include "core/Random.h"
#include "world/AnimationEvents.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cstring>
#include <string>

// Release looks the dummies up through the world pointer kept in the handle, so that world must
// still exist here.
CAgentVoicePlayer::~CAgentVoicePlayer()
{
    for (TDynArray<SHandle>& channel : m_channels)
        for (const SHandle& handle : channel)
            Release(handle);
}

// With the set "SET", "a/b/c" gives c = 1, rest = "/b/c" and d = 2, hence "a/SET/c"; further
// elements stay as they are. "a/b" and a name with a leading slash come back unchanged.
String CAgentVoicePlayer::SubstituteSet(const String& name) const
{
    const std::string text = name.c_str();
    const size_t c = text.find('/');
    if (c == std::string::npos || c == 0)
        return name;
    const std::string rest = text.substr(c);
    const size_t d = rest.find('/', 1);
    if (d == std::string::npos)
        return name;
    return String((text.substr(0, c) + "/" + m_soundSet.c_str() + rest.substr(d)).c_str());
}

String CAgentVoicePlayer::GetSoundName(const String& name) const
{
    // An empty set has to stop here, or SubstituteSet would turn "a/b/c" into "a//c".
    if (m_soundSet.IsEmpty() || std::strncmp(name.c_str(), "VO/", 3) == 0)
        return name;
    return SubstituteSet(name);
}

uint32_t CAgentVoicePlayer::CountPlaying(int32_t channel) const
{
    if (channel < 0 || channel >= kChannelCount)
        return 0;
    uint32_t playing = 0;
    for (const SHandle& handle : m_channels[channel])
        playing += m_environment.IsPlayingById(handle.id) ? 1u : 0u;
    return playing;
}

// Counts finished sounds too, until Append or Stop drops them; CountPlaying is the one that asks
// the sound engine.
uint32_t CAgentVoicePlayer::GetHandleCount(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].Count() : 0u;
}

// Removes only the dummy and leaves the sound alone. The dummy is looked up by id, so one that has
// already left the world is simply not found.
void CAgentVoicePlayer::Release(const SHandle& handle)
{
    if (handle.dummy == 0 || handle.world == nullptr)
        return;
    if (CEntity* dummy = handle.world->GetEntity(handle.dummy))
    {
        if (dummy->IsAttached())
            dummy->DetachFromWorld(*handle.world);
        handle.world->RemoveEntity(*dummy);
    }
}

// The channel must be in range: it is not checked here. The sweep runs backwards so that RemoveAt
// never moves an entry that is still to be visited.
void CAgentVoicePlayer::Append(int32_t channel, const SHandle& handle)
{
    TDynArray<SHandle>& handles = m_channels[channel];
    // Finished sounds leave before the new one joins.
    for (uint32_t i = handles.Count(); i-- > 0;)
        if (!m_environment.IsPlayingById(handles[i].id))
        {
            Release(handles[i]);
            handles.RemoveAt(i);
        }
    handles.PushBack(handle);
}

void CAgentVoicePlayer::Stop(int32_t channel)
{
    if (channel < -1 || channel >= kChannelCount)
        return;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? kChannelCount - 1 : channel;
    for (int32_t c = first; c <= last; ++c)
    {
        // Taken first: stopping may reach back into this player.
        TDynArray<SHandle> handles = std::move(m_channels[c]);
        for (const SHandle& handle : handles)
        {
            m_environment.StopSoundById(handle.id);
            Release(handle);
        }
    }
}

CEntity* CAgentVoicePlayer::MakeDummy(CEntity* entity, const String& attachment)
{
    if (entity == nullptr)
        return nullptr;
    CWorld& world = entity->GetWorld();
    CEntity* dummy = CEntity::NewDummy(world);
    dummy->SetFlags(dummy->GetFlags() | 1u);
    world.AttachEntity(*dummy);
    if (attachment.IsEmpty())
        dummy->SetParent(entity);
    else
        dummy->SetParentAttachment(*entity, attachment);
    // Brings the dummy's transform up to date after the parenting, before the caller hands the
    // dummy to the sound engine.
    if (dummy->GetTransformNode() != CEntity::NO_NODE)
        world.GetTransformManager().UpdateIfDirty(dummy->GetTransformNode());
    return dummy;
}

uint64_t CAgentVoicePlayer::Play(const String& name, CEntity* entity, uint32_t agentId, const Vec3& position,
                                 bool attach, bool lock, int32_t priority, float startOffset)
{
    const uint32_t playing = CountPlaying(0);
    if (priority == VO_HIG)
        m_lock = false;
    else if (priority == VO_LOW && playing > 0)
        return 0;
    // A lock outlives its line, as nothing clears it when the sound ends. It is therefore checked
    // against what still plays, and dropped here once the channel is silent.
    if (m_lock)
    {
        if (playing > 0)
            return 0;
        m_lock = false;
    }
    SAgentSoundRequest request;
    request.eventName = GetSoundName(name);
    if (request.eventName.IsEmpty())
        return 0;
    request.position = position;
    request.startOffset = startOffset;
    CEntity* dummy = attach ? MakeDummy(entity, String("Root")) : nullptr;
    request.follow = dummy;
    const uint64_t id = m_environment.PlaySound(request);
    const SHandle handle{id, dummy != nullptr ? dummy->GetId() : 0u, dummy != nullptr ? &dummy->GetWorld() : nullptr};
    if (id == 0)
    {
        Release(handle);
        return 0;
    }
    // Stopping comes after PlaySound has succeeded, so an unknown event leaves the current line
    // running, and before Append, or the new line would stop itself.
    Stop(0);
    m_lock = lock;
    Append(0, handle);
    return id;
}

void CAgentVoicePlayer::PlayFromAnimationEvent(const SAnimationEventSound& sound, CEntity* entity, uint32_t agentId,
                                               const Vec3& position)
{
    const int32_t channel = sound.layer;
    if (sound.stop != 0)
    {
        Stop(channel);
        return;
    }
    // The draw comes after the stop branch, so stop events use up no random number.
    if (m_random.RandomFloat() > sound.probability)
        return;
    SAgentSoundRequest request;
    request.eventName = sound.sound;
    // Calls SubstituteSet directly, so unlike in GetSoundName a "VO/" name gets the sound set here
    // too.
    if ((channel == 0 || channel == 2) && !m_soundSet.IsEmpty())
        request.eventName = SubstituteSet(sound.sound);
    if (m_lock && channel == 0)
    {
        if (CountPlaying(0) > 0)
            return;
        m_lock = false;
    }
    if (sound.dontPlayIfSoundsOnLayer && channel >= 0 && CountPlaying(channel) > 0)
        return;
    request.position = position;
    request.volume = sound.volume;
    request.pitch = sound.pitch;
    request.propertyValue = sound.range;
    CEntity* dummy = sound.bindToActor ? MakeDummy(entity, sound.attachment) : nullptr;
    request.follow = dummy;
    const uint64_t id = m_environment.PlaySound(request);
    const SHandle handle{id, dummy != nullptr ? dummy->GetId() : 0u, dummy != nullptr ? &dummy->GetWorld() : nullptr};
    if (id == 0)
    {
        Release(handle);
        return;
    }
    // Whatever its own channel, a sound that starts ends those on channels 0 and 3.
    Stop(0);
    Stop(3);
    if (channel >= 0 && channel < kChannelCount)
        Append(channel, handle);
    else
        Release(handle);
}
