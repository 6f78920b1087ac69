#pragma once

// The save system as the scripts' QSaveGameSystem natives reach it. The save
// system fills this in when it exists; until then the default is a save
// system without a profile that starts no save, writes no buffer and has no
// loaded save. Threads: the thread that runs scripts (the "Saving" thread
// for the writer operations, while it owns the VM).

#include <cstddef>
#include <cstdint>

#include "core/String.h"
#include "core/Vec3.h"

// One save request (kinds: 0 game, 1 profile, 2 both).
struct SScriptSaveRequest
{
    int32_t kind = 0;
    bool immediate = false;
    bool initial = false;
    String level;
    bool finalSave = false;
    String checkpoint;
    String saveName;
    Vec3 position{0.0f, 0.0f, 0.0f};
};

class IScriptSaveSystem
{
public:
    virtual ~IScriptSaveSystem() = default;

    // Starts (or, immediate kind 1, performs) the request; false when it was
    // refused (benchmark mode, a load running, no thread).
    virtual bool RequestSave(const SScriptSaveRequest& request) { return false; }
    virtual bool IsSaving() { return false; }
    virtual bool HasSaves() { return false; }
    // The request being written (its initial, final and checkpoint fields
    // are what a save's metadata records).
    virtual SScriptSaveRequest GetCurrentRequest() { return SScriptSaveRequest(); }
    virtual String GetActiveProfile() { return String(); }
    // Profiles folder + "\" + active profile; empty without a profile.
    virtual String GetSavePath() { return String(); }

    // ---- The script-state buffer of the save being written
    // false when a buffer exists; else a new buffer of the kind, metadata
    // cleared.
    virtual bool BeginData(int32_t kind) { return false; }
    // Appends the bytes whole or not at all; false when they were not kept.
    virtual bool AppendData(const void* bytes, size_t count) { return false; }
    // One attribute of the pending save's "meta" entry: a new key is
    // inserted (the count grows by one), a known key gets the new value.
    // BeginData empties the record.
    virtual void SetMetaValue(const String& key, const String& value) {}
    virtual String GetMetaValue(const String& key) { return String(); }
    virtual uint32_t GetMetaCount() { return 0; }

    // ---- Temporary script files of a loaded save
    virtual int32_t GetSqbinCount() { return -1; }
    virtual void SetSqbinCount(int32_t count) {}
    // Drops the loaded save's "bindata" reader.
    virtual void ReleaseLoadReader() {}
    virtual bool HasLoadReader() { return false; }

    // ---- Creature blend-tree states in the save's "bindata" entry
    // (the natives have checked the agent's skinned mesh).
    virtual bool SaveCreatureState(int32_t agentId) { return false; }
    virtual bool LoadCreatureState(int32_t agentId) { return false; }
};
