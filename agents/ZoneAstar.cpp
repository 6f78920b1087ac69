#include "agents/ZoneAstar.h"

#include <algorithm>

namespace ZoneAstar
{
SZoneLink* CAstar::FindLink(CNode& in, const CNode* to)
{
    for (SZoneLink& link : in.links)
        if (link.node == to)
            return &link;
    return nullptr;
}

void CAstar::Push(const SOpenEntry& entry)
{
    uint32_t i = m_open.Count();
    m_open.PushBack(entry);
    while (i > 0)
    {
        const uint32_t parent = (i - 1) / 2;
        if (entry.cost > m_open[parent].cost)
            break;
        m_open[i] = m_open[parent];
        i = parent;
    }
    m_open[i] = entry;
}

void CAstar::Pop()
{
    const SOpenEntry last = m_open.Back();
    m_open.PopBack();
    const uint32_t count = m_open.Count();
    if (count == 0)
        return;
    uint32_t i = 0;
    for (;;)
    {
        const uint32_t left = 2 * i + 1;
        if (left >= count)
            break;
        uint32_t child = left;
        if (left + 1 < count && m_open[left + 1].cost < m_open[left].cost)
            child = left + 1;
        if (!(m_open[child].cost < last.cost))
            break;
        m_open[i] = m_open[child];
        i = child;
    }
    m_open[i] = last;
}

bool CAstar::Search(CNode& start, const Vec3& startPoint, CNode* goal, CAcceptor* acceptor,
                    TDynArray<SZonePathPoint>& path)
{
    const int32_t stamp = ++m_stamp;
    m_open.Clear();
    for (SZoneLink& link : start.links)
    {
        link.stamp = stamp;
        link.cost = (link.point - startPoint).Length();
        link.from = nullptr;
        Push(SOpenEntry{link.node, &start, link.cost});
    }

    while (!m_open.Empty())
    {
        const SOpenEntry top = m_open[0];
        CNode& to = *top.to;
        SZoneLink* entered = FindLink(*top.via, top.to);
        if (entered == nullptr || entered->cost != top.cost)
        {
            Pop();
            continue;
        }

        bool reached = false;
        if (goal != nullptr)
            reached = &to == goal;
        else if (to.acceptStamp != stamp)
        {
            reached = acceptor->Accept(to);
            if (!reached)
                to.acceptStamp = stamp;
        }
        if (reached)
        {
            m_open.Clear();
            WritePath(start, startPoint, top.to, top.via, path);
            return true;
        }

        Pop();
        // The crossing back into the zone we came from is closed: no route
        // turns round through it.
        uint32_t back = to.links.Count();
        for (uint32_t k = 0; k < to.links.Count(); ++k)
            if (to.links[k].node == top.via)
            {
                back = k;
                to.links[k].stamp = stamp;
                to.links[k].cost = -1.0f;
                break;
            }

        m_expansion.Clear();
        for (uint32_t k = 0; k < to.links.Count(); ++k)
        {
            if (k == back)
                continue;
            // From the crossing we entered by to the crossing of link k; a
            // missing back link (never with symmetric links) starts at the
            // centre.
            const uint32_t enteredPoint = back < to.links.Count() ? back + 1 : 0;
            const float candidate = top.cost + to.distances[CNode::DistanceIndex(enteredPoint, k + 1)];
            SZoneLink& link = to.links[k];
            if (link.stamp != stamp || candidate < link.cost)
            {
                link.stamp = stamp;
                link.cost = candidate;
                link.from = top.via;
                m_expansion.PushBack(SOpenEntry{link.node, &to, candidate});
            }
        }
        for (const SOpenEntry& entry : m_expansion)
            Push(entry);
    }
    return false;
}

void CAstar::WritePath(CNode& start, const Vec3& startPoint, CNode* goal, CNode* via, TDynArray<SZonePathPoint>& path)
{
    const uint32_t first = path.Count();
    // Each step goes back one zone; the start zone ends the walk even when a
    // later expansion rewrote one of its links (a route never passes a zone
    // twice, so this bounds the walk as well).
    for (;;)
    {
        const SZoneLink* link = FindLink(*via, goal);
        path.PushBack(SZonePathPoint{link->point, GetNodeId(*goal)});
        if (via == &start || link->from == nullptr)
            break;
        goal = via;
        via = link->from;
    }
    path.PushBack(SZonePathPoint{startPoint, GetNodeId(start)});
    std::reverse(path.begin() + first, path.end());
}
} // namespace ZoneAstar
