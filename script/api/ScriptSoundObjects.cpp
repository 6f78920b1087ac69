/*
 * Owns the sound instances and audio volumes made for scripts and finds them again by number.
 * Adopt and AddVolume take ownership and hand back a plain pointer, which stays valid when the
 * vectors grow because only the owning pointers move. Delete builds on Release: what the scripts
 * own leaves the list first and is then freed, while an instance flagged engineOwned is deleted
 * directly.
 */
#include "script/api/ScriptSoundObjects.h"

#include "media/AudioVolume.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"

#include <algorithm>

CScriptSoundObjects::CScriptSoundObjects() = default;

CScriptSoundObjects::~CScriptSoundObjects() { Clear(); }

CSoundInstance* CScriptSoundObjects::Adopt(std::unique_ptr<CSoundInstance> instance)
{
    if (!instance)
        return nullptr;
    m_instances.push_back(std::move(instance));
    ++counts.instancesMade;
    return m_instances.back().get();
}

CSoundInstance* CScriptSoundObjects::FindInstance(uint64_t serial) const
{
    if (serial == 0)
        return nullptr;
    for (const auto& instance : m_instances)
        if (instance->GetSerial() == serial)
            return instance.get();
    if (CSoundEngine* engine = GetEngine())
        for (CSoundInstance* instance : engine->GetInstances())
            if (instance->GetSerial() == serial)
                return instance;
    return nullptr;
}

bool CScriptSoundObjects::Owns(const CSoundInstance* instance) const
{
    // Compares addresses only, so the instance is not dereferenced.
    return std::any_of(m_instances.begin(), m_instances.end(),
                       [instance](const auto& owned) { return owned.get() == instance; });
}

bool CScriptSoundObjects::Delete(CSoundInstance* instance)
{
    if (instance == nullptr)
        return false;
    // The instance is already out of m_instances when it is destroyed, as owned leaves scope on
    // return.
    if (std::unique_ptr<CSoundInstance> owned = Release(instance))
    {
        ++counts.instancesDeleted;
        return true;
    }
    // The engine's own: its destructor takes it out of every engine list,
    // the pending deletions included.
    if (instance->engineOwned)
    {
        delete instance;
        ++counts.instancesDeleted;
        return true;
    }
    return false;
}

std::unique_ptr<CSoundInstance> CScriptSoundObjects::Release(CSoundInstance* instance)
{
    auto found = std::find_if(m_instances.begin(), m_instances.end(),
                              [instance](const auto& owned) { return owned.get() == instance; });
    if (found == m_instances.end())
        return nullptr;
    // Move the owner out before the erase, which would otherwise destroy the instance being handed
    // over.
    std::unique_ptr<CSoundInstance> owned = std::move(*found);
    m_instances.erase(found);
    return owned;
}

CAudioVolume* CScriptSoundObjects::AddVolume(std::unique_ptr<CAudioVolume> volume)
{
    if (!volume)
        return nullptr;
    // Keys only count up: after volumes 1 and 2, destroying 2 still makes the next one 3, so an
    // old key cannot find a new volume.
    m_volumes.push_back({m_nextVolumeKey++, std::move(volume)});
    ++counts.volumesMade;
    return m_volumes.back().volume.get();
}

CAudioVolume* CScriptSoundObjects::FindVolume(uint64_t key) const
{
    for (const SVolume& entry : m_volumes)
        if (entry.key == key)
            return entry.volume.get();
    return nullptr;
}

uint64_t CScriptSoundObjects::KeyOfVolume(const CAudioVolume* volume) const
{
    for (const SVolume& entry : m_volumes)
        if (entry.volume.get() == volume)
            return entry.key;
    // Keys start at 1, so 0 cannot be mistaken for a listed volume.
    return 0;
}

void CScriptSoundObjects::DestroyVolume(CAudioVolume* volume)
{
    // The others keep their order (the engine's list does the same).
    auto found = std::find_if(m_volumes.begin(), m_volumes.end(),
                              [volume](const SVolume& entry) { return entry.volume.get() == volume; });
    if (found != m_volumes.end())
        m_volumes.erase(found);
}

void CScriptSoundObjects::Clear()
{
    // m_nextVolumeKey keeps its value, so keys from before the clear match nothing added later.
    m_volumes.clear();
    m_instances.clear();
}
