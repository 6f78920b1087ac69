#pragma once

// PathLib::TPathfindAgent: path data bound to an agent of type T. The
// steering agent derives from TPathfindAgent<CMoveAgent>; the hooks of
// CPathfindData stay its to override.

#include "navigation/PathfindData.h"
#include "navigation/PathfindManager.h"

namespace PathLib
{
    template <typename T>
    class TPathfindAgent : public CPathfindData
    {
    public:
        // agent: not owned (null allowed: an agent not placed yet); manager
        // must outlive the data.
        TPathfindAgent(CPathfindManager& manager, T* agent) : m_agent(agent) { Bind(manager); }

        T* GetAgent() const { return m_agent; }
        void SetAgent(T* agent) { m_agent = agent; }

    private:
        T* m_agent;
    };
}
