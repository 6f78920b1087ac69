#pragma once
// CScriptAgentRegistry: the agents the scripts made (CAgent.Create), owned
// here from creation until CAgent.Delete, the end of their level
// (ClearLevel, at the area loader's shutdown) or the registry's end, and
// the keys the scripts' CAgent instances hold.
//
// A key names one agent for good: an agent the scripts made gets a serial
// that is never handed out again (so a deleted agent's instance stays null
// even when a new agent takes its id); an agent made elsewhere (listed in
// the world, not owned here) is keyed by its id with the top bit set and is
// found in the world at each use. Created agents count before they are
// added to the world.
//
// Agents are destroyed before their manager: the owner of the registry is
// destroyed before the agents manager (the program makes the script API
// after the agents). Threads: main thread.

#include <cstdint>
#include <memory>
#include <vector>

class CMoveAgent;
class CWorld;

class CScriptAgentRegistry
{
public:
    CScriptAgentRegistry() = default;
    ~CScriptAgentRegistry();
    CScriptAgentRegistry(const CScriptAgentRegistry&) = delete;
    CScriptAgentRegistry& operator=(const CScriptAgentRegistry&) = delete;

    // Takes the agent; its address.
    CMoveAgent* Adopt(std::unique_ptr<CMoveAgent> agent);
    // Destroys an agent made by the scripts (leaving the world first, its
    // entity removed); false, nothing done, for one made elsewhere.
    bool Destroy(const CMoveAgent* agent);
    // Destroys every agent made by the scripts.
    void Clear();
    // The same when their level ends (counted apart from deletes).
    void ClearLevel();
    bool Owns(const CMoveAgent* agent) const;
    uint32_t GetCount() const { return uint32_t(m_agents.size()); }
    // Agents taken and destroyed by Destroy since the registry was made.
    uint32_t GetMadeCount() const { return m_made; }
    uint32_t GetDeletedCount() const { return m_deleted; }
    uint32_t GetLevelClearedCount() const { return m_levelCleared; }

    // The agent a key names now, or null (deleted, gone from the world).
    CMoveAgent* Resolve(uint64_t key, CWorld* world) const;
    // The key of an agent the scripts made or the world lists; false for
    // any other.
    bool KeyOf(const CMoveAgent* agent, CWorld* world, uint64_t& key) const;
    // The agent the world lists under the id (only agents added to the
    // world), or null.
    static CMoveAgent* FindInWorld(CWorld* world, int32_t id);

private:
    static constexpr uint64_t kWorldKey = uint64_t(1) << 63;
    void DestroyAt(size_t index);
    struct SEntry
    {
        uint64_t serial;
        std::unique_ptr<CMoveAgent> agent;
    };
    std::vector<SEntry> m_agents;
    uint64_t m_nextSerial = 1;
    uint32_t m_made = 0;
    uint32_t m_deleted = 0;
    uint32_t m_levelCleared = 0;
};
