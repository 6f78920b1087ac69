#pragma once
// CBlendTreeController: the per-object instance of a blend tree. Made on a
// shared definition for an owner agent (by id), it builds the definition's
// node tree on one animated skeleton (Init), makes one machine per machine
// definition and one handler per custom handler definition, and drives
// them: requests of agents, physics systems and scripts become signals
// offered to the active machines (newest activation first) and then the
// active handlers; queries by animation name visit the active machines;
// custom animation files play in the two custom slots; controller
// parameters ramp toward their targets each Update; timed events fire when
// the game time reaches them; root motion comes from the skeleton or one
// node.
//
// Game time and frame time come from the animation system's clock; agent
// events, attachments and other agents' controllers from its agents.
//
// Indices given to SetMasterWeight, SetPrivateValue and GetPrivateValue
// come from scripts and are checked: outside the arrays the setters do
// nothing and the getter answers 0. Indices of SetParameter,
// SetVectorParameter and ActivateById come from the kinds and the
// definition and are asserted.
//
// Ownership: the machines and handlers; not the skeleton (which points
// back without owning: the controller must go first, or the skeleton must
// no longer report to it) nor the definition (which must outlive it).
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/blendtree/BlendTreeTimedEvents.h"
#include "animation/nodes/BlendTreeSignal.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimAnimatedSkeleton;
class CAnimationSystem;
class CAnimNode;
class CAnimNodeAnimationSlot;
class CBlendTreeEventHandler;
class CBlendTreeFSM;
class CCreatureBlendTreeController;
class CEntity;
class CWorld;
class IAnimationAgents;
namespace BinarySerialization
{
class CMemoryReader;
class CMemoryWriter;
} // namespace BinarySerialization

class CBlendTreeController : public IBlendTreeReport
{
public:
    using CTimedEvent = CBlendTreeTimedEvent;
    using CGlobalEvent = CBlendTreeGlobalEvent;

    // What OnNodesCreated receives: the named nodes of the tree just built
    // (by named index; null for names no node filled).
    struct SNodeTable
    {
        CAnimAnimatedSkeleton* skeleton;
        std::vector<CAnimNode*> nodes;
        int32_t entityId;
    };

    // owner: the agent's id (-1: none). definition and system must outlive
    // the controller. Private values copied; the definition counts it.
    CBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition, CAnimationSystem& system);
    // Deletes machines and handlers without stopping them; stops the
    // skeleton reporting here.
    ~CBlendTreeController() override;
    CBlendTreeController(const CBlendTreeController&) = delete;
    CBlendTreeController& operator=(const CBlendTreeController&) = delete;

    // ---- The operations the kinds may redefine (base behaviour)

    // Builds the tree on skeleton (which must outlive the controller's use
    // of it), the machines and handlers, starts the active-at-start ones
    // in index order, points the skeleton here. True.
    virtual bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId);
    // Ramps the moving parameters, then fires the due timed events.
    virtual void Update();
    virtual bool NeedsUpdate() const { return false; }
    virtual uint32_t GetMasterWeightCount() const { return 0; }
    virtual bool SetAnimationSet(const String& name) { return RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::SET_ANIMSET, -1, name)); }
    virtual String GetCurrentAnimationSet() const { return String(); }
    virtual bool SetPose(const String& name) { return RaiseSignal(SBlendTreeSignalKey(kAnimationEventPose, -1, name)); }
    virtual bool GetAnimationTransposition(const String& name, Vec3& out) { return false; }
    virtual bool GetAnimationLength(const String& name, float& out);
    virtual bool GetAnimationLength_R(const String& name, float& out);
    // The matched node's local time in seconds.
    virtual bool GetAnimationProgress(const String& name, float& out);
    // Flips the custom slot, loads name into it (false when that fails or
    // the definition has no custom slot: then nothing flips), restarts it
    // at the controller's speed and switches the slot machine to it.
    virtual bool PlayCustomAnimationFile(const String& name, float blendTime, bool loop, bool findOnly);
    // The controller's block of a saved state (BlendTreeControllerState):
    // speed, custom slot, machines and handlers by name, parameters,
    // moving parameters, private values. Kinds write their own blocks
    // first, then call the base.
    virtual void SaveState(BinarySerialization::CMemoryWriter& writer) const;
    // Reads the block back: machines and handlers matched by name (unknown
    // names skipped), active lists linked or unlinked without Start, Stop,
    // Activate or Deactivate; parameters only when count and kinds match;
    // moving indices outside the parameters or repeated are dropped; a
    // custom slot other than 0 or 1 becomes 0. Timed events are not saved.
    virtual void LoadState(BinarySerialization::CMemoryReader& reader);
    // A hash of the running machines' current states (custom slots by
    // their animation).
    virtual uint32_t GetStateHash() const;
    // Base: nothing with the node table.
    virtual void OnNodesCreated(SNodeTable& table) {}
    // The creature kinds answer themselves (their look-at chain is reached
    // this way); null for the others.
    virtual CCreatureBlendTreeController* AsCreatureController() { return nullptr; }

    // The owner's entity must be a skinned mesh (TYPE_MESH and
    // TYPE_SKINNEDMESH) with an animated skeleton: Init on it, then the
    // entity's pre-tick lists refreshed. False (nothing changed) otherwise.
    bool InitFromOwnerEntity();

    // ---- Signals and animations (true when a machine or handler took it)

    bool RaiseSignal(const CBlendTreeSignal& signal);
    // The same for a borrowed signal: the handlers (which may keep what they
    // are given) get a record of their own, made only when one is active.
    bool RaiseSignal(const SBlendTreeSignalKey& signal);
    // The nodes' report (ANIM_FINISHED of a named one-shot animation).
    void ReportSignal(const CBlendTreeSignal& signal) override { RaiseSignal(signal); }
    // A look-control event: the animation bit (2) of a creature's chain 0.
    void ReportLookAtControl(bool enabled) override;
    bool PlayAnimation(const String& name) { return RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::PLAY, -1, name)); }
    bool StopAnimation(const String& name) { return RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::STOP, -1, name)); }
    bool OnAnimationFinished(int32_t namedIndex) { return RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::ANIM_FINISHED, namedIndex)); }
    bool RaiseTurn(int32_t degrees) { return RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::TURN, degrees)); }
    // Master weight weightIndex from the angle (below 90 degrees: degrees /
    // 90; from 90: +-(2 + (|degrees| - 90) / 90)), then {TURN,
    // "BlendedTurn"}.
    bool BlendedTurn(int32_t weightIndex, float degrees);
    bool IsAnimationPlaying(const String& name);
    bool SetAnimationSpeed(const String& name, float speed);
    // The select node of the first active machine whose current state is
    // not named "Default"; null when none.
    CAnimNode* GetCurrentAnimationNode() const;
    // The resource path in the current custom slot; empty without one.
    String GetCurrentCustomAnimation() const;
    CAnimNodeAnimationSlot* GetCustomAnimationNode() const;
    float GetCustomAnimationLength() const;

    // ---- Weights, speed, parameters, private values

    void SetMasterWeight(int32_t index, float value);
    void SetSpeed(float speed);
    float GetSpeed() const { return m_speed; }
    void SetParameter(uint32_t index, float value);
    void SetVectorParameter(uint32_t index, float x, float y);
    int32_t GetPrivateValueId(const String& name) const;
    void SetPrivateValue(int32_t id, float value);
    float GetPrivateValue(int32_t id) const;

    // ---- Activation of machines (bit 31 clear) and handlers (bit 31 set)

    void ActivateById(uint32_t id);
    void DeactivateById(uint32_t id);
    void ActivateFSM(uint32_t index) { ActivateById(index & ~kHandlerIdBit); }
    void DeactivateFSM(uint32_t index) { DeactivateById(index & ~kHandlerIdBit); }
    // By name (the definition's sorted order); -1 when absent.
    int32_t FindFSMIndex(const String& name) const;
    int32_t FindEventHandlerIndex(const String& name) const;

    // ---- Timers and root motion

    // event fires at game time + delay (deleted after unless shared).
    void AddTimedEvent(float delay, CTimedEvent* event) { QueueTimedEvent(GetGameTime() + delay, event); }
    void QueueTimedEvent(float due, CTimedEvent* event) { m_timedEvents.Push(due, event); }
    void GetRootMotion(float timeStep, Vec3& translation) const;
    void GetRootMotion(float timeStep, Vec3& translation, Quaternion& rotation) const;
    void SetRootMotionNode(CAnimNode* node) { m_rootMotionNode = node; }

    // ---- What signals and handlers reach

    // Agent event text for the owner (code GAMEPLAY).
    void SendAgentEvent(const CScriptObject& text);
    void SendAgentEvent(const char* text);
    float GetGameTime() const;
    float GetGameDelta() const;
    IAnimationAgents& GetAgents() const;
    // The owner agent's entity; null without owner agent or entity.
    CEntity* GetOwnerEntity() const;
    // The world the skeleton is in, else the owner entity's; null when
    // neither is in one.
    CWorld* GetWorld() const;
    CAnimationSystem& GetSystem() const { return m_system; }
    int32_t GetOwnerId() const { return m_owner; }
    CAnimAnimatedSkeleton* GetSkeleton() const { return m_skeleton; }
    const CBlendTreeControllerDefinition& GetDefinition() const { return m_definition; }
    int32_t GetCustomSlot() const { return m_customSlot; }
    float GetCustomBlendTime() const { return m_customBlendTime; }

    // ---- Inspection

    uint32_t GetFSMCount() const { return uint32_t(m_fsms.size()); }
    // index below the count.
    CBlendTreeFSM& GetFSM(uint32_t index) const { return *m_fsms[index].instance; }
    uint32_t GetHandlerCount() const { return uint32_t(m_handlers.size()); }
    CBlendTreeEventHandler& GetHandler(uint32_t index) const { return *m_handlers[index].instance; }
    // Indices of the active machines (handlers), newest activation first.
    std::vector<uint32_t> GetActiveFSMs() const;
    std::vector<uint32_t> GetActiveHandlers() const;
    const CTimedEventHeap& GetTimedEvents() const { return m_timedEvents; }
    uint32_t GetMovingParameterCount() const { return uint32_t(m_activeParameters.size()); }
    uint32_t GetParameterCount() const { return uint32_t(m_parameters.size()); }
    // The current value (for a point, its x; y at GetParameterY).
    float GetParameter(uint32_t index) const { return m_parameters[index].current[0]; }
    float GetParameterY(uint32_t index) const { return m_parameters[index].current[1]; }

private:
    // Entries of the machines' and handlers' active lists: fixed arrays,
    // never reallocated after Init, so a walk may hold an entry while the
    // lists change under it.
    struct SFsmEntry
    {
        std::unique_ptr<CBlendTreeFSM> instance;
        SFsmEntry* next = nullptr;
        SFsmEntry* previous = nullptr;
        String name;
        bool linked = false;
    };
    struct SHandlerEntry
    {
        std::unique_ptr<CBlendTreeEventHandler> instance;
        SHandlerEntry* next = nullptr;
        SHandlerEntry* previous = nullptr;
        String name;
        bool linked = false;
    };
    struct SParameter
    {
        int32_t kind;
        float rate;
        CBlendTreeControllerDefinition::TParameterCallback callback;
        float current[2];
        float target[2];
    };

    template <class TEntry>
    static void Link(TEntry*& head, TEntry& entry);
    template <class TEntry>
    static void Unlink(TEntry*& head, TEntry& entry);
    void AddActiveParameter(uint32_t index);
    // Steps parameter index; true when it reached its target.
    bool StepParameter(SParameter& parameter, float step);
    // The animation node a machine matches name with, or null; custom:
    // whether the match was on the custom slot.
    CAnimNode* MatchAnimation(const CBlendTreeFSM& fsm, const String& name, bool& custom) const;
    // The first active machine's matching node, skipping state matches
    // whose node is no animation node.
    CAnimNode* FindPlayingNode(const String& name) const;

    CBlendTreeControllerDefinition& m_definition;
    CAnimationSystem& m_system;
    int32_t m_owner;
    CAnimAnimatedSkeleton* m_skeleton = nullptr;
    CTimedEventHeap m_timedEvents;
    std::vector<SFsmEntry> m_fsms;
    SFsmEntry* m_activeFsms = nullptr;
    std::vector<SHandlerEntry> m_handlers;
    SHandlerEntry* m_activeHandlers = nullptr;
    float m_speed = 1.0f;
    int32_t m_customSlot = 0;
    float m_customBlendTime = 0.0f;
    std::vector<SParameter> m_parameters;
    std::vector<uint32_t> m_activeParameters;
    std::vector<CBlendTreeControllerDefinition::SPrivateValue> m_privateValues;
    CAnimNode* m_rootMotionNode = nullptr;
};
