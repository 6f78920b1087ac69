#pragma once
// The override-node handler: turns an override node of the controller's
// tree on (balance 1) on one signal and off (balance 0) on another, over
// the definition's blend time, and runs its nested machines while on. A
// signal matching either event answers true even when the override already
// was in that position. Deactivation always turns it off. The on hook runs
// after a turn on, the off hook after a turn off.
//
// Threads: the thread that updates the controller.

#include "animation/blendtree/BlendTreeCustomEventHandler.h"

#include <vector>

class CAnimNodeDefinition;
class CAnimNodeOverride;

class COverrideNodeEventHandlerDefinition final : public CBlendTreeCustomEventHandlerDefinition
{
public:
    // overrideNode: the override definition (named; owned by the tree).
    COverrideNodeEventHandlerDefinition(CAnimNodeDefinition& overrideNode, const CBlendTreeSignal& onEvent,
                                        const CBlendTreeSignal& offEvent, float blendTime, const String& name,
                                        bool activeAtStart, bool turnOnAtActivation);
    // Deletes the hooks that are not shared.
    ~COverrideNodeEventHandlerDefinition() override;

    // The hook becomes Combine(existing, hook).
    void AddOnHook(Signal* hook) { m_onHook = Combine(m_onHook, hook); }
    void AddOffHook(Signal* hook) { m_offHook = Combine(m_offHook, hook); }
    // Appends a machine's identifier (the state index is not used).
    void AddNestedFsm(uint32_t identifier, uint32_t stateIndex) override { m_nested.push_back(identifier); }
    CBlendTreeCustomEventHandler* CreateHandler(CAnimNodeBuildContext& nodes,
                                                CBlendTreeController& controller) const override;

    const CAnimNodeDefinition& GetOverrideNode() const { return m_overrideNode; }
    const CBlendTreeSignal& GetOnEvent() const { return m_onEvent; }
    const CBlendTreeSignal& GetOffEvent() const { return m_offEvent; }
    float GetBlendTime() const { return m_blendTime; }
    const std::vector<uint32_t>& GetNested() const { return m_nested; }
    bool TurnsOnAtActivation() const { return m_turnOnAtActivation; }
    Signal* GetOnHook() const { return m_onHook; }
    Signal* GetOffHook() const { return m_offHook; }

private:
    CAnimNodeDefinition& m_overrideNode;
    CBlendTreeSignal m_onEvent;
    CBlendTreeSignal m_offEvent;
    float m_blendTime;
    std::vector<uint32_t> m_nested;
    bool m_turnOnAtActivation;
    Signal* m_onHook = nullptr;
    Signal* m_offHook = nullptr;
};

class COverrideNodeEventHandler final : public CBlendTreeCustomEventHandler
{
public:
    // overrideNode: the instance (null: balances are not set).
    COverrideNodeEventHandler(const COverrideNodeEventHandlerDefinition& definition, CBlendTreeController& controller,
                              CAnimNodeOverride* overrideNode)
        : CBlendTreeCustomEventHandler(definition, controller), m_override(overrideNode)
    {
    }

    bool HandleEvent(const CBlendTreeSignal& event, bool keepIfUnmatched) override;
    void Activate() override;
    void Deactivate() override;
    void TurnOn();
    void TurnOff();
    bool IsOn() const { return m_on; }
    // The on flag, then the active flag (one byte each).
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;
    CAnimNodeOverride* GetOverrideNode() const { return m_override; }

private:
    const COverrideNodeEventHandlerDefinition& Definition() const
    {
        return static_cast<const COverrideNodeEventHandlerDefinition&>(m_definition);
    }

    CAnimNodeOverride* m_override;
    bool m_on = false;
};
