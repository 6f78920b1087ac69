#pragma once

// The script API: every script class of the engine, registered into the
// script host's VM from one binding table (ScriptApiTable.inc), and the
// state its bindings use while the VM runs.
//
// RegisterScriptClasses runs once, on the thread that starts the VM, after
// the constants (hand GetRegistration to CScriptSystem before Start). It
// defines the classes in the order of ScriptClassList (each base before its
// derived classes) and binds per class its constructor, variables and
// functions in table order. A class whose base is missing is not defined;
// its bindings are skipped and the VM stack stays as it was.
//
// The object must outlive the VM it registered into (the placeholders count
// into it) and there is one at a time (it installs the key service of the
// entity classes). Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "script/api/ScriptApiState.h"

class CWorld;

// What a row binds: a method (called on an instance), a class function
// (any receiver), a constructor or a member variable.
enum class EScriptApiKind : uint8_t
{
    Method,
    ClassFunction,
    Constructor,
    Variable,
};

// What a row's binding calls: a placeholder (until the owning subsystem
// binds), an engine function or record, or the binding layer's own.
enum class EScriptApiTarget : uint8_t
{
    Placeholder,
    Engine,
    Generic,
};

// One row of the binding table.
struct SScriptApiRow
{
    const char* className;
    const char* name;
    EScriptApiKind kind;
    EScriptApiTarget target;
    uint32_t marks;
    // The result is an unsigned integer: the script receives it
    // zero-extended (all 32 bits set arrive as 4294967295).
    bool unsignedResult;
    void (*bind)(const class CScriptObject& classObject, const char* name, uint32_t* calls);
};

extern const SScriptApiRow kScriptApiRows[];
extern const size_t kScriptApiRowCount;

// What a registration made.
struct SScriptApiCounts
{
    uint32_t classes = 0;         // classes defined
    uint32_t names = 0;           // distinct function names bound (not constructors)
    uint32_t variables = 0;
    uint32_t constructors = 0;
    uint32_t placeholders = 0;    // rows still bound to a placeholder
    uint32_t skipped = 0;         // rows of classes that could not be defined
};

class CScriptBehaviorKeys;
class CScriptAgentViews;
class IScriptAgents;
namespace SqPlus
{
class IInstanceKeys;
}

// The zone registry behind the zone classes' keys (the CScriptApi's, as
// SetAgents gave it); null when none was given.
IScriptAgents* ScriptApiZoneRegistry(SqPlus::IInstanceKeys* zoneKeys);
// The same registry found through the zone class's keys, for natives that
// have no instance at hand; null before the classes are registered or
// without a registry.
IScriptAgents* ScriptApiAgents();

class CScriptApi
{
public:
    CScriptApi();
    ~CScriptApi();
    CScriptApi(const CScriptApi&) = delete;
    CScriptApi& operator=(const CScriptApi&) = delete;

    // Registers every class into SqPlus::CurrentVM (nothing without one).
    void RegisterScriptClasses();
    // The registration step for CScriptSystem.
    std::function<void()> GetRegistration();

    // Where the entity classes' wrappers find their entities (by entity id,
    // at every use): the world the source gives then (none, or no source:
    // every entity wrapper is null). The source is asked on the main thread.
    void SetWorld(std::function<CWorld*()> world);
    // Where the zone rows and zone wrappers find zones (null: nowhere, every
    // zone wrapper is null). Not owned; must outlive the registration's VM
    // or be reset first.
    void SetAgents(IScriptAgents* agents);

    // What the natives share (the world set above, the last hit point, the
    // forwarding interfaces); current while this object exists.
    CScriptApiState& GetState() { return m_state; }

    const SScriptApiCounts& GetCounts() const { return m_counts; }
    // Calls that reached a placeholder since the registration.
    uint64_t GetPlaceholderCalls() const;
    // The calls of one row (by table index).
    uint32_t GetRowCalls(size_t row) const { return row < m_calls.size() ? m_calls[row] : 0; }

private:
    class CEntityKeys;
    class CZoneKeys;
    class CWaterKeys;
    class CPhantomKeys;
    class CAnimNodeKeys;
    class CAnimSkeletonKeys;
    class CSoundInstanceKeys;
    class CAudioVolumeKeys;
    class CAgentKeys;
    class CSteeringKeys;
    friend IScriptAgents* ScriptApiZoneRegistry(SqPlus::IInstanceKeys* zoneKeys);

    CScriptApiState m_state;
    std::vector<uint32_t> m_calls;
    SScriptApiCounts m_counts;
    std::unique_ptr<CEntityKeys> m_entityKeys;
    std::unique_ptr<CZoneKeys> m_zoneKeys;
    std::unique_ptr<CWaterKeys> m_waterKeys;
    std::unique_ptr<CPhantomKeys> m_phantomKeys;
    std::unique_ptr<CAnimNodeKeys> m_animNodeKeys;
    std::unique_ptr<CAnimSkeletonKeys> m_animSkeletonKeys;
    std::unique_ptr<CSoundInstanceKeys> m_soundInstanceKeys;
    std::unique_ptr<CAudioVolumeKeys> m_audioVolumeKeys;
    std::unique_ptr<CAgentKeys> m_agentKeys;
    std::unique_ptr<CSteeringKeys> m_steeringKeys;
    std::unique_ptr<CScriptBehaviorKeys> m_behaviorKeys;
    std::unique_ptr<CScriptAgentViews> m_agentViews;
};
