#pragma once
// What the script API's agent rows ask of the agents subsystem, which
// stands above the script host: the zone registry for now (the class
// functions of "CTriggerZone"; zone wrappers hold the zone id and find the
// zone here at every use). The defaults answer "no such zone"; the agents
// subsystem's adapter answers from its manager.
//
// Threads: the thread running scripts.

#include <cstdint>

class CAreaTrigger;

class IScriptAgents
{
public:
    virtual ~IScriptAgents() = default;
    // A new zone of the ETriggerType; null when none can be made.
    virtual CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) { return nullptr; }
    // Nothing for an unknown id.
    virtual void DestroyZone(uint32_t id) {}
    virtual CAreaTrigger* GetZoneById(uint32_t id) { return nullptr; }
    // 0xFFFFFFFF when no zone has the script id.
    virtual uint32_t GetZoneIdByScriptId(int32_t scriptId) { return 0xFFFFFFFFu; }
};
