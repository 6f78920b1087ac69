#pragma once
// CBlendTreeControllerDefinition: the shared, read-only description of one
// blend tree: the node-definition tree, the state-machine and custom
// event-handler definitions, the controller parameters, the private values
// and the custom animation slots. Filled once by Load (through the kinds'
// ReadDefinitionInternal), then shared by every controller made from it;
// it must outlive them (their queues point into its handlers), which
// liveControllers counts.
//
// Load sorts the machine and handler definitions by their names' text (byte
// order), so numbering, start order and saved order repeat from run to
// run; machine i gets identifier i, handler j gets j | kHandlerIdBit. The
// name lookups bisect the sorted lists by the same comparison.
//
// Ownership: the root definition, the prototype skeleton, every machine
// and handler definition. Threads: filled by one thread inside Load, then
// only read.

#include "animation/blendtree/BlendTreeCustomEventHandler.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimAnimatedSkeleton;
class CAnimationSystem;
class CBlendTreeController;
class CHavokResManager;

class CBlendTreeControllerDefinition
{
public:
    struct SPrivateValue
    {
        float value;
        // Empty for the unnamed entries (loop-duration deadlines).
        String name;
    };
    // Called by a controller's update with the parameter's current value:
    // one float (kinds 0 and 1) or the pair (kind 2).
    using TParameterCallback = void (*)(CBlendTreeController& controller, const float* value);
    enum EParameterKind : int32_t
    {
        PARAMETER_SCALAR = 0,
        PARAMETER_ANGLE = 1,
        PARAMETER_POINT = 2,
    };
    struct SParameterDescriptor
    {
        int32_t kind;
        // Units per game second.
        float rate;
        TParameterCallback callback;
    };
    // The options of one state's animation, fresh for every state.
    struct SAnimationOptions
    {
        bool loop = false;
        bool loopDurationSet = false;
        bool floatTracks = false;
        bool resetOnEntry = true;
        float speed = 1.0f;
    };
    struct SFSMEntry
    {
        String name;
        std::unique_ptr<CBlendTreeFSMDefinition> definition;
    };
    struct SHandlerEntry
    {
        String name;
        std::unique_ptr<CBlendTreeCustomEventHandlerDefinition> definition;
    };

    // The reading context: nested links recorded by pointer while reading
    // (identifiers exist only once Load sorted the lists), resolved after.
    class CDefinitionContext
    {
    public:
        struct SLink
        {
            CBlendTreeEventHandlerDefinition* parent;
            uint32_t stateIndex;
            CBlendTreeEventHandlerDefinition* child;
        };
        // While the parent's state of that index is current (or the
        // parent handler is on), child runs.
        void AddNestedFsm(CBlendTreeEventHandlerDefinition& parent, uint32_t stateIndex,
                          CBlendTreeEventHandlerDefinition& child)
        {
            m_links.push_back(SLink{&parent, stateIndex, &child});
        }
        const std::vector<SLink>& GetLinks() const { return m_links; }

    private:
        std::vector<SLink> m_links;
    };

    // Where Load and the readers make skeletons and animation definitions
    // (not owned, must outlive the definition). Without assets no prototype
    // skeleton is made.
    struct SServices
    {
        CHavokResManager* assets = nullptr;
        CAnimationSystem* system = nullptr;
        SAnimNodeDefinitionServices nodes;
    };

    explicit CBlendTreeControllerDefinition(const SServices& services);
    virtual ~CBlendTreeControllerDefinition();
    CBlendTreeControllerDefinition(const CBlendTreeControllerDefinition&) = delete;
    CBlendTreeControllerDefinition& operator=(const CBlendTreeControllerDefinition&) = delete;

    // Prototype skeleton from skeletonName, "Path" (folder + "animations/"),
    // ReadDefinitionInternal, sorting and numbering, nested links, PostLoad,
    // the root's hash. False when ReadDefinitionInternal or PostLoad fails
    // (nothing undone: the caller discards the definition).
    bool Load(const CScriptObject& table, const String& skeletonName);

    // ---- The kinds' operations (base behaviour)

    // Base: true. Reads the kind's keys; builds the root, machines, handlers.
    virtual bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) { return true; }
    // Base: true. After sorting; kinds cache machine indices here.
    virtual bool PostLoad(const CScriptObject& table) { return true; }
    // Base: null. A kind's extra signals of a transition.
    virtual CBlendTreeFSMState::Signal* InternalReadSignals(const CScriptObject& transition,
                                                            CAnimNodeDefinition* sourceNode)
    {
        return nullptr;
    }
    // Base: nothing. Lets a kind append handlers to a state.
    virtual void InternalReadAnimation(const CScriptObject& state, CBlendTreeFSMState::Handler*& handler) {}
    // Base: a looping animation definition for the file under "idle" (folder
    // applied, no named index); null without one. flags untouched.
    virtual CAnimNodeDefinition* ReadIdleNode(const CScriptObject& set, int32_t& flags);
    // Base: null. Appended to the custom slots' shared handler and signal.
    virtual CBlendTreeFSMState::Handler* GetCustomAnimationSlotHandler() { return nullptr; }
    virtual CBlendTreeFSMState::Signal* GetCustomAnimationSlotSignal() { return nullptr; }

    // ---- Registries

    // Gives select a named index when it has none, makes the machine
    // definition and appends it. The definition (owned here).
    CBlendTreeFSMDefinition* NewFSMDefinition(const String& name, CAnimNodeSelectDefinition& select,
                                              int32_t defaultState, bool activeAtStart);
    // After Load: the identifier, or -1.
    int32_t FindFSMDefinition(const String& name) const;
    uint32_t GetFSMDefinitionCount() const { return uint32_t(m_fsmDefinitions.size()); }
    // index below the count.
    CBlendTreeFSMDefinition& GetFSMDefinition(uint32_t index) const { return *m_fsmDefinitions[index].definition; }
    // Takes definition (owned from now on).
    void AddEventHandlerDefinition(CBlendTreeCustomEventHandlerDefinition* definition);
    // After Load: the identifier (bit 31 set), or -1.
    int32_t FindEventHandlerDefinition(const String& name) const;
    uint32_t GetEventHandlerDefinitionCount() const { return uint32_t(m_handlerDefinitions.size()); }
    // Bit 31 of identifier is ignored; the low bits below the count.
    CBlendTreeCustomEventHandlerDefinition& GetEventHandlerDefinition(uint32_t identifier) const
    {
        return *m_handlerDefinitions[identifier & ~kHandlerIdBit].definition;
    }
    // Index of a new unnamed or named entry.
    uint32_t AddPrivateValue(float value);
    uint32_t AddPrivateValue(float value, const String& name);
    // Linear search by identity; -1 when absent.
    int32_t FindPrivateValue(const String& name) const;
    const std::vector<SPrivateValue>& GetPrivateValues() const { return m_privateValues; }
    void AddParameter(int32_t kind, float rate, TParameterCallback callback)
    {
        m_parameterDescriptors.push_back(SParameterDescriptor{kind, rate, callback});
    }
    const std::vector<SParameterDescriptor>& GetParameterDescriptors() const { return m_parameterDescriptors; }

    // Two states "CustomNode0" and "CustomNode1" in fsm, each an animation
    // slot with a finishing self-transition and a STOP "CustomNode" way back
    // to the default state; their indices into states; fsm becomes the
    // custom-slot machine.
    void SpawnCustomAnimationSlot(CBlendTreeFSMDefinition& fsm, int32_t states[2]);

    // ---- What controllers read

    const CAnimNodeDefinition* GetRoot() const { return m_root.get(); }
    const CScriptObject& GetTable() const { return m_table; }
    CAnimAnimatedSkeleton* GetPrototypeSkeleton() const { return m_prototypeSkeleton.get(); }
    uint32_t GetNamedCount() const { return m_nextNamedIndex; }
    const String& GetAnimationFolder() const { return m_animationFolder; }
    int32_t GetCustomSlotState(int32_t slot) const { return m_customSlotStates[slot & 1]; }
    const CBlendTreeFSMDefinition* GetCustomSlotFsm() const { return m_customSlotFsm; }
    uint32_t GetLiveControllers() const { return m_liveControllers; }
    void AddLiveController() { ++m_liveControllers; }
    void RemoveLiveController() { --m_liveControllers; }
    const SServices& GetServices() const { return m_services; }

protected:
    // The next named index (then counted on).
    int32_t TakeNamedIndex() { return int32_t(m_nextNamedIndex++); }
    // Takes root (owned).
    void SetRoot(CAnimNodeDefinition* root) { m_root.reset(root); }

    std::unique_ptr<CAnimNodeDefinition> m_root;
    CScriptObject m_table;
    std::unique_ptr<CAnimAnimatedSkeleton> m_prototypeSkeleton;
    std::vector<SParameterDescriptor> m_parameterDescriptors;
    std::vector<SFSMEntry> m_fsmDefinitions;
    std::vector<SHandlerEntry> m_handlerDefinitions;
    uint32_t m_nextNamedIndex = 0;
    String m_animationFolder;
    std::vector<SPrivateValue> m_privateValues;
    int32_t m_customSlotStates[2] = {-1, -1};
    CBlendTreeFSMDefinition* m_customSlotFsm = nullptr;
    uint32_t m_liveControllers = 0;
    SServices m_services;
};
