#pragma once
// CAnimationSystem: the program-wide objects of skeletal animation, owned
// together (the custom animation cache). The program makes one; tests make
// fresh ones. Main thread.

#include "animation/nodes/CustomAnimationCache.h"

class CAnimationSystem
{
public:
    // services: see SCustomAnimationServices (not owned, must outlive).
    explicit CAnimationSystem(const SCustomAnimationServices& services) : m_cache(services) {}

    CCustomAnimationCache& GetCustomAnimationCache() { return m_cache; }
    const CCustomAnimationCache& GetCustomAnimationCache() const { return m_cache; }

private:
    CCustomAnimationCache m_cache;
};
