/*
 * Connects the script classes to their engine types. Two tables walked side by side name each
 * script class and its engine type, and registration defines the class on the current VM and then
 * binds its rows from a third table. Keyed wrappers store a number instead of a pointer: KeyOf
 * makes the number when an object is wrapped, and Resolve turns it back into an object at use, or
 * into null. The constructor installs these key objects on the class records and makes its state
 * the current one; the destructor takes both back. The world and the zone registry are supplied
 * later, and until then their wrappers resolve to null.
 */
#include "script/api/ScriptApi.h"

#include <cstring>
#include <set>
#include <string>
#include <type_traits>

#include "script/api/ScriptApiClasses.h"
#include "script/api/ScriptApiDispatch.h"
#include "script/binding/ScriptClassList.h"
#include "script/api/ScriptAgentViews.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptAnimNodes.h"
#include "script/api/ScriptBehaviorKeys.h"
#include "media/AudioVolume.h"
#include "media/SoundInstance.h"
#include "physics/PhysicsWater.h"
#include "physics/PhysicsWorld.h"
#include "world/World.h"
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/SteeringAgent.h"
#include "script/api/ScriptApiAgentNatives.h"

namespace
{
// One script class: its name and the definition for its engine type.
struct SApiClass
{
    // Compared with the script class table's name at the same index before the class is defined.
    const char* scriptName;
    // Takes the base by name; an instantiation of DefineApiClass for the row's engine type.
    CScriptObject (*define)(HSQUIRRELVM vm, const char* name, const char* baseName, bool creatable);
    // Gives the type's class record without naming the type, so loops over the table can set or
    // clear its keys.
    SqPlus::ClassTypeBase* (*record)();
};

// The constexpr test keeps DefineCreatableClass from being instantiated for a type without a
// default constructor, which would otherwise have to compile. For such a type a true creatable has
// no effect and the plain definition is used.
template <class T>
CScriptObject DefineApiClass(HSQUIRRELVM vm, const char* name, const char* baseName, bool creatable)
{
    if constexpr (std::is_default_constructible_v<T>)
        if (creatable)
            return SqPlus::DefineCreatableClass<T>(vm, name, baseName);
    return SqPlus::DefineClass<T>(vm, name, baseName);
}

// Wraps the static Get in a function whose signature no longer depends on T, so its address fits
// the table.
template <class T>
SqPlus::ClassTypeBase* RecordOf()
{
    return SqPlus::ClassType<T>::Get();
}

// Entries are paired with kScriptClasses by index, so both lists need the same order. The
// assertion below catches a difference in length only; a swapped pair shows up at registration,
// where the names are compared.
const SApiClass kApiClasses[] = {
#define CORV_SCRIPT_API_CLASS_ENTRY(Script, Engine) {#Script, &DefineApiClass<Engine>, &RecordOf<Engine>},
    CORV_SCRIPT_API_CLASSES(CORV_SCRIPT_API_CLASS_ENTRY)
#undef CORV_SCRIPT_API_CLASS_ENTRY
};
static_assert(sizeof(kApiClasses) / sizeof(kApiClasses[0]) == kScriptClassCount, "one engine type per script class");

bool IsEntityClass(const char* scriptName) { return IsScriptClassBelow(scriptName, "CEntity"); }

// Marks one engine type's record as keyed and points it at the resolver. This covers that type
// alone, so derived types need their own call. The record keeps a raw pointer, which the
// destructor of CScriptApi clears.
template <class T>
void KeyClass(SqPlus::IInstanceKeys* keys)
{
    SqPlus::ClassTypeBase* record = SqPlus::ClassType<T>::Get();
    record->SetKeyed(true);
    record->SetKeys(keys);
}
}

// Entity wrappers hold the entity's id; the world finds it at every use.
// (An entity kind's object is its CEntity at the same address: every kind
// derives from CEntity first.)
class CScriptApi::CEntityKeys : public SqPlus::IInstanceKeys
{
public:
    void* Resolve(uint64_t key) override
    {
        // The function is empty until SetWorld. It is called anew for each lookup, so a change of
        // level is followed without touching the wrappers.
        CWorld* current = world ? world() : nullptr;
        // The cast undoes the conversion to unsigned in KeyOf: a signed id of -1 is kept as
        // 0xFFFFFFFFFFFFFFFF and comes back as -1.
        return current ? current->GetEntity(int64_t(key)) : nullptr;
    }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        key = static_cast<const CEntity*>(object)->GetId();
        return true;
    }

    std::function<CWorld*()> world;
};

// Zone wrappers hold the zone id; the registry finds the zone at every use,
// so a destroyed zone's wrapper is null.
class CScriptApi::CZoneKeys : public SqPlus::IInstanceKeys
{
public:
    // Zone ids are 32 bits wide, so narrowing the key loses nothing that the registry could look
    // up. Without a registry the answer is null.
    void* Resolve(uint64_t key) override { return agents ? agents->GetZoneById(uint32_t(key)) : nullptr; }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        key = static_cast<const CAreaTrigger*>(object)->GetId();
        return true;
    }

    // Borrowed, set by SetAgents; also the place where ScriptApiAgents finds the registry.
    IScriptAgents* agents = nullptr;
};

// Water wrappers hold the volume's id; the physics world's container finds
// it at every use, so a destroyed volume's wrapper is null.
class CScriptApi::CWaterKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CWaterKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override
    {
        CPhysicsWorld* physics = m_state.GetPhysics();
        // Key 0 is turned away before the container is asked, and with no physics world the answer
        // is null as well.
        return physics != nullptr && key != 0 ? physics->GetWaters().GetWater(uint32_t(key)) : nullptr;
    }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        key = static_cast<const CPhysicsWaterPhantom*>(object)->GetId();
        return true;
    }

private:
    CScriptApiState& m_state;
};

// Phantom wrappers hold the phantom's key in the state's list.
class CScriptApi::CPhantomKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CPhantomKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override { return m_state.FindPhantom(key); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        // 0 stands for a phantom without a key, so KeyOf reports failure instead of handing out 0
        // as a usable key.
        key = m_state.KeyOfPhantom(static_cast<const CCollisionPhantom*>(object));
        return key != 0;
    }

private:
    CScriptApiState& m_state;
};

// Node and skeleton wrappers hold the keys the animation interface gives;
// it finds the object at every use, so a node of a skeleton that is gone
// is null.
class CScriptApi::CAnimNodeKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CAnimNodeKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override { return m_state.GetAnimNodes().NodeOfKey(key); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        // The interface takes a mutable reference, hence the const_cast. The pointer is only a
        // typed address: nothing here reads through it, and the node must not be null because it
        // is dereferenced to form the reference.
        auto* node = static_cast<ScriptAnimHandle::SNode*>(const_cast<void*>(object));
        return m_state.GetAnimNodes().KeyOfNode(*node, key);
    }

private:
    CScriptApiState& m_state;
};

// The skeleton counterpart of CAnimNodeKeys. It is separate because nodes and skeletons are looked
// up through different calls, so a key of one kind must not be resolved as the other.
class CScriptApi::CAnimSkeletonKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CAnimSkeletonKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override { return m_state.GetAnimNodes().SkeletonOfKey(key); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        auto* skeleton = static_cast<ScriptAnimHandle::SSkeleton*>(const_cast<void*>(object));
        return m_state.GetAnimNodes().KeyOfSkeleton(*skeleton, key);
    }

private:
    CScriptApiState& m_state;
};

// Sound-instance wrappers hold the instance's serial; the state's sound
// objects find it among the scripts' and the engine's instances, so a
// deleted or ended instance's wrapper is null.
class CScriptApi::CSoundInstanceKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CSoundInstanceKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override { return m_state.GetSounds().FindInstance(key); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        key = static_cast<const CSoundInstance*>(object)->GetSerial();
        return true;
    }

private:
    CScriptApiState& m_state;
};

// Agent wrappers hold the registry's key: the agent the scripts made (until
// CAgent.Delete, counted before it is added) or the agent the world lists
// under an id; anything else is null.
class CScriptApi::CAgentKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CAgentKeys(CScriptApiState& state) : m_state(state) {}
    // The world is fetched on each call and may be null, so a wrapper is judged against the world
    // of the moment, not the one in which it was made.
    void* Resolve(uint64_t key) override { return m_state.GetScriptAgents().Resolve(key, World()); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        return m_state.GetScriptAgents().KeyOf(static_cast<const CMoveAgent*>(object), World(), key);
    }

private:
    // Reached through the agents manager's environment, not through the function given to
    // SetWorld; null while there is no manager.
    CWorld* World() const
    {
        CAgentsManager* manager = m_state.GetAgentsManager();
        return manager != nullptr ? manager->GetEnvironment().GetWorld() : nullptr;
    }
    CScriptApiState& m_state;
};

// Steering wrappers hold their agent's key; they resolve to the steering
// agent of that agent's NPC behaviour (null when the agent is gone or its
// behaviour is no NPC's).
class CScriptApi::CSteeringKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CSteeringKeys(CAgentKeys& agents) : m_agents(agents) {}
    void* Resolve(uint64_t key) override
    {
        // Two steps: the key gives the agent, then the agent gives its steering part. The steering
        // agent is thus looked up afresh, and a replaced behaviour is noticed at the next use.
        return SteeringAgentOf(static_cast<CMoveAgent*>(m_agents.Resolve(key)));
    }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        // A steering agent has no key of its own, so one that belongs to no agent cannot be keyed.
        const CMoveAgent* agent = static_cast<const CSteeringAgent*>(object)->GetAgent();
        return agent != nullptr && m_agents.KeyOf(agent, key);
    }

private:
    CAgentKeys& m_agents;
};

// Audio-volume wrappers hold the key the state's sound objects gave.
class CScriptApi::CAudioVolumeKeys : public SqPlus::IInstanceKeys
{
public:
    explicit CAudioVolumeKeys(CScriptApiState& state) : m_state(state) {}
    void* Resolve(uint64_t key) override { return m_state.GetSounds().FindVolume(key); }
    bool KeyOf(const void* object, uint64_t& key) override
    {
        key = m_state.GetSounds().KeyOfVolume(static_cast<const CAudioVolume*>(object));
        return key != 0;
    }

private:
    CScriptApiState& m_state;
};

// The key objects keep references to m_state, and the steering keys and agent views also
// dereference m_agentKeys while being built. Members are initialised in the order of their
// declaration, whatever this list says, so the class must declare m_state and m_agentKeys before
// their users.
CScriptApi::CScriptApi()
    : m_calls(kScriptApiRowCount, 0), m_entityKeys(std::make_unique<CEntityKeys>()),
      m_zoneKeys(std::make_unique<CZoneKeys>()), m_waterKeys(std::make_unique<CWaterKeys>(m_state)),
      m_phantomKeys(std::make_unique<CPhantomKeys>(m_state)),
      m_animNodeKeys(std::make_unique<CAnimNodeKeys>(m_state)),
      m_animSkeletonKeys(std::make_unique<CAnimSkeletonKeys>(m_state)),
      m_soundInstanceKeys(std::make_unique<CSoundInstanceKeys>(m_state)),
      m_audioVolumeKeys(std::make_unique<CAudioVolumeKeys>(m_state)),
      m_agentKeys(std::make_unique<CAgentKeys>(m_state)),
      m_steeringKeys(std::make_unique<CSteeringKeys>(*m_agentKeys)),
      m_behaviorKeys(std::make_unique<CScriptBehaviorKeys>(m_state)),
      m_agentViews(std::make_unique<CScriptAgentViews>(*m_agentKeys))
{
    KeyClass<CMoveAgent>(m_agentKeys.get());
    KeyClass<CSteeringAgent>(m_steeringKeys.get());
    KeyClass<CSoundInstance>(m_soundInstanceKeys.get());
    KeyClass<CAudioVolume>(m_audioVolumeKeys.get());
    // Each node type has its own record, so all five are pointed at the same resolver; a type left
    // out would not get these keys.
    KeyClass<ScriptAnimHandle::SNode>(m_animNodeKeys.get());
    KeyClass<ScriptAnimHandle::SNodeAnimation>(m_animNodeKeys.get());
    KeyClass<ScriptAnimHandle::SNodeBlend>(m_animNodeKeys.get());
    KeyClass<ScriptAnimHandle::SNodeOverride>(m_animNodeKeys.get());
    KeyClass<ScriptAnimHandle::SNodeSelect>(m_animNodeKeys.get());
    KeyClass<ScriptAnimHandle::SSkeleton>(m_animSkeletonKeys.get());
    KeyClass<CCollisionPhantom>(m_phantomKeys.get());
    KeyClass<CPhysicsWaterPhantom>(m_waterKeys.get());
    CScriptApiState::SetCurrent(&m_state);
    // Entity and zone classes are picked by script name instead of being listed by type, so a new
    // class of either family in the table is keyed without a change here.
    for (size_t i = 0; i < kScriptClassCount; ++i)
        if (IsEntityClass(kApiClasses[i].scriptName))
        {
            SqPlus::ClassTypeBase* record = kApiClasses[i].record();
            record->SetKeyed(true);
            record->SetKeys(m_entityKeys.get());
        }
        else if (IsScriptClassBelow(kApiClasses[i].scriptName, "CTriggerZone"))
        {
            SqPlus::ClassTypeBase* record = kApiClasses[i].record();
            record->SetKeyed(true);
            record->SetKeys(m_zoneKeys.get());
        }
}

CScriptApi::~CScriptApi()
{
    // Another CScriptApi may have made its own state current since; that one must stay in place.
    if (CScriptApiState::GetCurrent() == &m_state)
        CScriptApiState::SetCurrent(nullptr);
    // Records are reached through static calls and can outlast this object, so pointers to its
    // keys must go before the members are freed. Only matching pointers are cleared, which leaves
    // alone the keys that another CScriptApi installed on the same record.
    for (size_t i = 0; i < kScriptClassCount; ++i)
        if (SqPlus::ClassTypeBase* record = kApiClasses[i].record();
            record->GetKeys() == m_entityKeys.get() || record->GetKeys() == m_zoneKeys.get() ||
            record->GetKeys() == m_waterKeys.get() || record->GetKeys() == m_phantomKeys.get() ||
            record->GetKeys() == m_animNodeKeys.get() || record->GetKeys() == m_animSkeletonKeys.get() ||
            record->GetKeys() == m_soundInstanceKeys.get() || record->GetKeys() == m_audioVolumeKeys.get() ||
            record->GetKeys() == m_agentKeys.get() || record->GetKeys() == m_steeringKeys.get())
            record->SetKeys(nullptr);
}

void CScriptApi::SetWorld(std::function<CWorld*()> world)
{
    // Copied here first, then moved into the state; the other way round would copy from a
    // moved-from function.
    m_entityKeys->world = world;
    m_state.SetWorld(std::move(world));
}

// Keeps the pointer without owning it, so the registry must outlive its use here or be replaced.
// Null makes zone wrappers resolve to null.
void CScriptApi::SetAgents(IScriptAgents* agents) { m_zoneKeys->agents = agents; }

// The cast is unchecked: the argument must be the CZoneKeys of a CScriptApi, not merely some key
// object.
IScriptAgents* ScriptApiZoneRegistry(SqPlus::IInstanceKeys* zoneKeys)
{
    return static_cast<CScriptApi::CZoneKeys*>(zoneKeys)->agents;
}

// Finds the registry without a CScriptApi at hand, through the keys installed on the zone class's
// record. Null when no keys are installed or no registry has been set, so callers must check.
IScriptAgents* ScriptApiAgents()
{
    SqPlus::IInstanceKeys* keys = SqPlus::ClassType<CAreaTrigger>::Get()->GetKeys();
    return keys != nullptr ? ScriptApiZoneRegistry(keys) : nullptr;
}

// The returned function captures this and must not be called after the object is destroyed.
std::function<void()> CScriptApi::GetRegistration()
{
    return [this] { RegisterScriptClasses(); };
}

uint64_t CScriptApi::GetPlaceholderCalls() const
{
    // Summed in 64 bits, since the 32-bit counters together could exceed what one of them holds.
    uint64_t total = 0;
    for (uint32_t calls : m_calls)
        total += calls;
    return total;
}

void CScriptApi::RegisterScriptClasses()
{
    // Without a VM nothing is defined, and the counts of the previous registration stay as they
    // were.
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!vm)
        return;
    m_counts = SScriptApiCounts();
    // Runs on across all classes and is never reset, so the rows must be grouped by class in the
    // order of kScriptClasses. With classes A, B and rows A, A, B, the first pass takes rows 0 and
    // 1, and the second resumes at row 2. A row out of that order stops the cursor, and the rows
    // after it are neither bound nor counted as skipped.
    size_t row = 0;
    for (size_t i = 0; i < kScriptClassCount; ++i)
    {
        const SScriptClassEntry& entry = kScriptClasses[i];
        const SApiClass& apiClass = kApiClasses[i];
        const bool creatable = entry.constructor != EScriptConstructor::None;
        // When the two tables disagree at this index the class is left undefined, rather than tied
        // to the wrong engine type.
        const CScriptObject classObject = std::strcmp(entry.scriptName, apiClass.scriptName) == 0
                                              ? apiClass.define(vm, entry.scriptName, entry.baseScriptName, creatable)
                                              : CScriptObject();
        if (!classObject.IsNull())
            ++m_counts.classes;
        // Rows of one class may share a name, and the set counts that name once: rows Get, Set,
        // Set add 2 to the names. It starts empty for each class, so the same name in two classes
        // counts twice.
        std::set<std::string> names;
        for (; row < kScriptApiRowCount && std::strcmp(kScriptApiRows[row].className, entry.scriptName) == 0; ++row)
        {
            const SScriptApiRow& binding = kScriptApiRows[row];
            if (classObject.IsNull())
            {
                // The rows of an undefined class are still stepped over, so that the cursor
                // reaches the next class.
                ++m_counts.skipped;
                continue;
            }
            // The address of the row's counter is handed over, so m_calls must keep its size for
            // as long as the binding may use it. The counters are not cleared here, unlike
            // m_counts.
            binding.bind(classObject, binding.name, &m_calls[row]);
            // A variable row with a placeholder target counts only as a variable, while a
            // placeholder constructor counts both here and among the constructors.
            if (binding.target == EScriptApiTarget::Placeholder && binding.kind != EScriptApiKind::Variable)
                ++m_counts.placeholders;
            if (binding.kind == EScriptApiKind::Variable)
                ++m_counts.variables;
            else if (binding.kind == EScriptApiKind::Constructor)
                ++m_counts.constructors;
            else
                names.insert(binding.name);
        }
        m_counts.names += uint32_t(names.size());
    }
}
