/*
 * Chains signals by nesting pairs and frees them again, sparing shared ones.
 */
#include "animation/blendtree/BlendTreeCustomEventHandler.h"

CBlendTreeCustomEventHandlerDefinition::MultiSignal::~MultiSignal()
{
    Release(first);
    Release(second);
}

void CBlendTreeCustomEventHandlerDefinition::MultiSignal::Fire(CBlendTreeCustomEventHandler& handler)
{
    first->Fire(handler);
    second->Fire(handler);
}

CBlendTreeCustomEventHandlerDefinition::Signal* CBlendTreeCustomEventHandlerDefinition::Combine(Signal* a, Signal* b)
{
    if (b == nullptr)
        return a;
    if (a == nullptr)
        return b;
    // The pair takes over both parts. Neither is null here, which MultiSignal::Fire relies on when
    // it calls them unchecked.
    return new MultiSignal(a, b);
}

void CBlendTreeCustomEventHandlerDefinition::Release(Signal* signal)
{
    if (signal != nullptr && !signal->IsShared())
        delete signal;
}
