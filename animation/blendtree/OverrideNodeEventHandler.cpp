/*
 * Drives an override node, its nested machines and its hooks from one on/off state. The definition
 * holds the settings and creates a handler per controller; signals and activation both end in
 * TurnOn or TurnOff. Those two return early when nothing would change, so repeated signals neither
 * restart the blend nor fire a hook twice.
 */
#include "animation/blendtree/OverrideNodeEventHandler.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeOverride.h"

COverrideNodeEventHandlerDefinition::COverrideNodeEventHandlerDefinition(CAnimNodeDefinition& overrideNode,
                                                                         const CBlendTreeSignal& onEvent,
                                                                         const CBlendTreeSignal& offEvent,
                                                                         float blendTime, const String& name,
                                                                         bool activeAtStart, bool turnOnAtActivation)
    : CBlendTreeCustomEventHandlerDefinition(name, activeAtStart), m_overrideNode(overrideNode), m_onEvent(onEvent),
      m_offEvent(offEvent), m_blendTime(blendTime), m_turnOnAtActivation(turnOnAtActivation)
{
}

COverrideNodeEventHandlerDefinition::~COverrideNodeEventHandlerDefinition()
{
    Release(m_onHook);
    Release(m_offHook);
}

CBlendTreeCustomEventHandler* COverrideNodeEventHandlerDefinition::CreateHandler(CAnimNodeBuildContext& nodes,
                                                                                 CBlendTreeController& controller) const
{
    // The cast gives null when the lookup finds no node or one of another type; the handler then
    // still runs nested machines and hooks.
    auto* node = dynamic_cast<CAnimNodeOverride*>(nodes.GetNamedNode(m_overrideNode.GetIndex()));
    return new COverrideNodeEventHandler(*this, controller, node);
}

bool COverrideNodeEventHandler::HandleEvent(const CBlendTreeSignal& event, bool)
{
    if (event == Definition().GetOnEvent())
    {
        TurnOn();
        return true;
    }
    // The on event is tested first, so if both events were equal, the signal would only ever turn
    // the override on.
    if (event == Definition().GetOffEvent())
    {
        TurnOff();
        return true;
    }
    return false;
}

void COverrideNodeEventHandler::Activate()
{
    m_active = true;
    if (Definition().TurnsOnAtActivation())
        TurnOn();
}

void COverrideNodeEventHandler::Deactivate()
{
    // Cleared before turning off, so the off hook already finds the handler inactive.
    m_active = false;
    TurnOff();
}

void COverrideNodeEventHandler::TurnOn()
{
    if (m_on)
        return;
    if (m_override != nullptr)
        m_override->SetBalance(1.0f, Definition().GetBlendTime());
    for (uint32_t id : Definition().GetNested())
        m_controller.ActivateFSM(id);
    // Set before the hook fires, so a hook that calls back into TurnOn stops at the guard instead
    // of recursing. By then the balance is set and the nested machines are activated.
    m_on = true;
    if (CBlendTreeCustomEventHandlerDefinition::Signal* hook = Definition().GetOnHook())
        hook->Fire(*this);
}

void COverrideNodeEventHandler::TurnOff()
{
    if (!m_on)
        return;
    if (m_override != nullptr)
        m_override->SetBalance(0.0f, Definition().GetBlendTime());
    for (uint32_t id : Definition().GetNested())
        m_controller.DeactivateFSM(id);
    m_on = false;
    if (CBlendTreeCustomEventHandlerDefinition::Signal* hook = Definition().GetOffHook())
        hook->Fire(*this);
}
