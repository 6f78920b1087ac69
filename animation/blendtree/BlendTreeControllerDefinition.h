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


// The names of the two custom animation slot states that every controller
// definition spawns (SpawnCustomAnimationSlot) and that the controller looks
// up. Texts, so that no start-up order can read them unbuilt.
inline constexpr const char* CustomNodeNames[2] = {"CustomNode0", "CustomNode1"};
class CAnimAnimatedSkeleton;
class CAnimationSystem;
class CAnimNodeAnimationDefinition;
class CBlendTreeController;
class CHavokResManager;

// The master-weight indices of a locomotion set: the speed, then the eight
// directions in the order front, back, right, left, front-right,
// front-left, back-right, back-left; -1 means no weight.
struct SLocomotionSetIndices
{
    int32_t speed;
    int32_t directions[8];
};
// The NPC and player kinds' indices, and the speed-only ones of the wings
// and attachment kinds.
inline constexpr SLocomotionSetIndices kStandardLocomotionIndices{8, {0, 4, 2, 6, 1, 7, 3, 5}};
inline constexpr SLocomotionSetIndices kSpeedOnlyLocomotionIndices{0, {-1, -1, -1, -1, -1, -1, -1, -1}};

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
    // Flag bits of ReadLocomotionSet.
    enum ELocomotionFlags : int32_t
    {
        LOCOMOTION_SPEED_BLEND = 1,
        LOCOMOTION_DIRECTIONAL = 2,
        LOCOMOTION_SPRINT = 8,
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

    // ---- Readers of script tables (keys: BlendTreeDefinitionKeys.h)
    //
    // Bad values never fail loudly: a missing or mistyped key reads as its
    // default, and what cannot be built is left out (a state without an
    // animation, a transition from or to no state).

    // One state of fsm named name from value (a file name, or a state
    // table). Takes the next named index for the state's animation node,
    // even when nothing is built. The state's index, or -1 when no node
    // could be built (nothing added).
    int32_t ReadState(const String& name, const CScriptObject& value, CBlendTreeFSMDefinition& fsm);
    // The transitions into and out of the state named stateName of fsm
    // (read before by ReadState; nothing when fsm has no such state).
    // blend: the caller's cross-fade; defaultTransitions: an array of
    // transition tables every state gets unless "NoDefaultTransitions".
    void ReadAnimationTransitions(const String& stateName, const CScriptObject& state, CBlendTreeFSMDefinition& fsm,
                                  float blend, bool noDefaultTransitionsIn, const CScriptObject& defaultTransitions);
    // A locomotion node from value (a file name or a locomotion table), its
    // weights on indices; ELocomotionFlags bits are set in flags. Null when
    // the table has no entry. The node is owned by the caller.
    CAnimNodeDefinition* ReadLocomotionSet(const CScriptObject& value, const SLocomotionSetIndices& indices,
                                           int32_t& flags);

    // The options of a state table into options; handlers are appended to
    // handler (Combine(handler, new)); id is the state's named index.
    void ReadAnimationOptions(const CScriptObject& table, SAnimationOptions& options,
                              CBlendTreeFSMState::Handler*& handler, int32_t id);
    // An animation definition for the folder + fileName with options and
    // named index id. Null without a prototype skeleton.
    CAnimNodeAnimationDefinition* CreateAnimationNode(const String& fileName, const SAnimationOptions& options,
                                                      int32_t id);
    // The node of an "Animation" value: a file name, a random select (Type
    // 1, top level only), a master-weight blend (Type 2) or a table with
    // its own "Animation". May change options and append to handler. Null
    // when nothing can be built. Owned by the caller.
    CAnimNodeDefinition* ReadAnimationNode(const CScriptObject& value, SAnimationOptions& options,
                                           CBlendTreeFSMState::Handler*& handler, int32_t id, bool topLevel);
    // One transition table out of the state named stateName. The first
    // transition of an event wins; one whose source or target is no state
    // is skipped.
    void ReadTransition(const String& stateName, const CScriptObject& table, CBlendTreeFSMDefinition& fsm, float blend);
    // The signal chain of a transition table (null when it has none), then
    // the kind's InternalReadSignals. Owned by the caller.
    CBlendTreeFSMState::Signal* ReadSignals(const CScriptObject& table, CBlendTreeFSMDefinition& fsm,
                                            int32_t sourceIndex, CAnimNodeDefinition* sourceNode);
    // The event keys of table; animId is the source state's named index.
    CBlendTreeSignal ReadAnimationEvent(const CScriptObject& table, int32_t animId) const;
    // One walk, run or sprint entry of a locomotion table: base (or base +
    // "_f"), as an eight-direction blend when all seven other directions
    // exist (flag 2), else one looping animation. Null when nothing built.
    CAnimNodeDefinition* ReadDirectionalSet(const CScriptObject& value, const SLocomotionSetIndices& indices,
                                            const char* base, int32_t& flags, float speed);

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
