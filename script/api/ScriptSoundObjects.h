#pragma once
// What the sound natives reach and keep: the sound engine the program runs
// now (it is made again by a sound restart, so it is asked at every use)
// and the sound instances and audio volumes that scripts made and own.
//
// Script wrappers of both classes hold keys, never addresses: an instance's
// key is its serial (CSoundInstance::GetSerial), found among the instances
// the scripts own and then among the engine's (its fire-and-forget ones end
// with their sound); a volume's key is a number given here (from 1, never
// reused). A deleted, destroyed or ended object's wrapper is null.
//
// Ownership: Init and AsyncInit instances are the scripts' until Delete or
// until a volume takes them (AddSound); volumes until Destroy. Clear frees
// what is left (the level's end, the program's). Threads: the thread that
// runs scripts (the engine's rule).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAudioVolume;
class CSoundEngine;
class CSoundInstance;

class CScriptSoundObjects
{
public:
    CScriptSoundObjects();
    ~CScriptSoundObjects();
    CScriptSoundObjects(const CScriptSoundObjects&) = delete;
    CScriptSoundObjects& operator=(const CScriptSoundObjects&) = delete;

    // The engine now; null while none runs (no source, or between the two
    // engines of a restart).
    CSoundEngine* GetEngine() const { return m_engine ? m_engine() : nullptr; }
    void SetEngine(std::function<CSoundEngine*()> engine) { m_engine = std::move(engine); }

    // ---- Instances

    // Takes an instance the natives made for a script.
    CSoundInstance* Adopt(std::unique_ptr<CSoundInstance> instance);
    // The instance of the serial: one the scripts own, else one of the
    // engine's; null for none (0 included).
    CSoundInstance* FindInstance(uint64_t serial) const;
    bool Owns(const CSoundInstance* instance) const;
    // Frees a script-owned instance or an engine's fire-and-forget one
    // (its sound stops and it leaves the engine's lists); false, nothing
    // done, for one a volume or other code owns.
    bool Delete(CSoundInstance* instance);
    // Gives a script-owned instance up (to a volume); null when the
    // scripts do not own it.
    std::unique_ptr<CSoundInstance> Release(CSoundInstance* instance);

    // ---- Audio volumes

    CAudioVolume* AddVolume(std::unique_ptr<CAudioVolume> volume);
    CAudioVolume* FindVolume(uint64_t key) const;
    // 0 for a volume not listed.
    uint64_t KeyOfVolume(const CAudioVolume* volume) const;
    // Frees it (it leaves the engine's list); nothing for one not listed.
    void DestroyVolume(CAudioVolume* volume);

    // Frees every instance and volume the scripts own.
    void Clear();
    size_t GetInstanceCount() const { return m_instances.size(); }
    size_t GetVolumeCount() const { return m_volumes.size(); }

    // What the scripts made and asked, for the program's report.
    struct SCounts
    {
        uint32_t instancesMade = 0;   // Init and AsyncInit instances
        uint32_t instancesDeleted = 0;
        uint32_t volumesMade = 0;
        uint32_t played = 0;          // PlayAtPos calls that played
        uint32_t byId = 0;            // by-id requests
    } counts;

private:
    struct SVolume
    {
        uint64_t key;
        std::unique_ptr<CAudioVolume> volume;
    };

    std::function<CSoundEngine*()> m_engine;
    std::vector<std::unique_ptr<CSoundInstance>> m_instances;
    std::vector<SVolume> m_volumes;
    uint64_t m_nextVolumeKey = 1;
};
