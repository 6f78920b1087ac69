/*
 * Sorts flyer zones into named groups, links the overlapping zones of a group both ways and
 * measures the distances between the crossings of a zone for the inherited path search. A change
 * of links runs in a fixed order: the neighbour lists first, then ComputeLinks, which turns them
 * into links and distances, then Flood, which spreads component numbers along those links.
 * FindPath relies on the numbers to reject unreachable targets without a search. Lookups go
 * through the group array, which must stay sorted for the binary search in LowerBound.
 */
#include "agents/FlyerZoneGraph.h"

#include "world/TriggerZone.h"

#include <algorithm>

using ZoneAstar::CNode;
using ZoneAstar::SZoneLink;

namespace
{
bool ContainsWithBounds(const CFlyerZone& zone, const Vec3& point)
{
    // The polygon test ignores z, so the box is what limits the height; it also spares the polygon
    // test for points outside it.
    return zone.GetBounds().ContainsPoint(point) && zone.ContainsPoint2D(Vec2(point.x, point.y));
}

template <class T>
bool RemoveFirst(TDynArray<T>& array, const T& value)
{
    for (uint32_t i = 0; i < array.Count(); ++i)
        if (array[i] == value)
        {
            array.RemoveAt(i);
            return true;
        }
    return false;
}
} // namespace

// The cast is unchecked: it holds because nothing but CFlyerZone objects is put into m_nodes and
// the links.
CFlyerZone& CFlyerZoneGraph::ZoneOf(CNode& node) { return static_cast<CFlyerZone&>(node); }
const CFlyerZone& CFlyerZoneGraph::ZoneOf(const CNode& node) { return static_cast<const CFlyerZone&>(node); }

uint32_t CFlyerZoneGraph::GetNodeId(const CNode& node) const { return ZoneOf(node).GetId(); }

// ---- Groups

uint32_t CFlyerZoneGraph::LowerBound(const String& name) const
{
    const SGroup* at = std::lower_bound(m_groups.begin(), m_groups.end(), name,
                                        [](const SGroup& group, const String& n) { return group.name < n; });
    return uint32_t(at - m_groups.begin());
}

const CFlyerZoneGraph::SGroup* CFlyerZoneGraph::FindGroup(const String& name) const
{
    const uint32_t at = LowerBound(name);
    return at < m_groups.Count() && m_groups[at].name == name ? &m_groups[at] : nullptr;
}

CFlyerZoneGraph::SGroup& CFlyerZoneGraph::FindOrAddGroup(const String& name)
{
    const uint32_t at = LowerBound(name);
    // Inserting at the lower bound keeps the array sorted. The returned reference points into the
    // array, so it must not be used after another group is inserted.
    if (at == m_groups.Count() || m_groups[at].name != name)
        m_groups.Insert(at, SGroup{name, {}});
    return m_groups[at];
}

// ---- Links and components

void CFlyerZoneGraph::LinkBothWays(CFlyerZone& a, CFlyerZone& b)
{
    a.AddNeighbour(&b);
    b.AddNeighbour(&a);
}

void CFlyerZoneGraph::ComputeLinks(CFlyerZone& zone)
{
    const TDynArray<CFlyerZone*>& neighbours = zone.GetNeighbours();
    const uint32_t n = neighbours.Count();
    zone.links.Resize(n);
    // The centre and n crossings make n + 1 points, with one entry for each unordered pair: 3
    // neighbours give 4 points and 4 * 3 / 2 = 6 distances.
    zone.distances.Resize(n * (n + 1) / 2);
    for (uint32_t k = 0; k < n; ++k)
        zone.links[k] = SZoneLink{neighbours[k], zone.GetLinkPoint(*neighbours[k]), -1, 0.0f, nullptr};
    // Point 0 is the centre, point k + 1 the crossing of link k.
    auto pointAt = [&](uint32_t i) { return i == 0 ? zone.GetCentroid() : zone.links[i - 1].point; };
    for (uint32_t b = 1; b <= n; ++b)
        for (uint32_t a = 0; a < b; ++a)
            zone.distances[CNode::DistanceIndex(a, b)] = (pointAt(b) - pointAt(a)).Length();
}

void CFlyerZoneGraph::Flood(CNode& node, int32_t c)
{
    // Depth first, in the order a recursion over the links would take.
    TDynArray<CNode*> stack;
    stack.PushBack(&node);
    while (!stack.Empty())
    {
        CNode* at = stack.Back();
        stack.PopBack();
        // A node can be pushed several times before its turn, so the test is made when it is
        // popped. It also ends loops, and it stops the flood at nodes that already have c.
        if (at->component == c)
            continue;
        at->component = c;
        // Pushed in reverse so that link 0 is popped first.
        for (uint32_t k = at->links.Count(); k-- > 0;)
            stack.PushBack(at->links[k].node);
    }
}

// ---- Build and Clear

void CFlyerZoneGraph::Build(const TDynArray<CFlyerZone*>& zones)
{
    if (m_built)
        return;
    // Set even when no zone is pending, so that a zone added later to an empty level takes the
    // incremental path in AddZone.
    m_built = true;
    if (!m_pending)
        return;

    m_groups.Clear();
    m_nodes.Clear();
    for (CFlyerZone* zone : zones)
    {
        if (zone->GetId() < kFlyerZoneIdBits || zone->GetGroupName().IsEmpty())
            continue;
        FindOrAddGroup(zone->GetGroupName()).zones.PushBack(zone);
        m_nodes.PushBack(zone);
        // Numbered afresh: a zone kept from an earlier build may be linked
        // differently now.
        zone->component = -1;
    }
    // Starting j at i + 1 tests each pair once: zones 0, 1, 2 give (0,1), (0,2), (1,2).
    for (SGroup& group : m_groups)
        for (uint32_t i = 0; i < group.zones.Count(); ++i)
            for (uint32_t j = i + 1; j < group.zones.Count(); ++j)
                if (group.zones[i]->Overlaps(*group.zones[j]))
                    LinkBothWays(*group.zones[i], *group.zones[j]);
    // Needs the finished neighbour lists, so it waits until every pair has been tested; the flood
    // below in turn needs the links.
    for (CNode* node : m_nodes)
        ComputeLinks(ZoneOf(*node));
    // With A and B linked, C alone and the counter at 1, A's flood gives A and B the number 1, B
    // is then skipped and C gets 2.
    for (CNode* node : m_nodes)
        if (node->component == -1)
            Flood(*node, m_nextComponent++);
}

void CFlyerZoneGraph::Clear()
{
    m_built = false;
    m_pending = false;
    for (CNode* node : m_nodes)
    {
        node->links.Clear();
        node->distances.Clear();
        ZoneOf(*node).ClearNeighbours();
    }
    m_nodes.Clear();
    m_groups.Clear();
}

// ---- Incremental changes

void CFlyerZoneGraph::AddZone(CFlyerZone& zone)
{
    m_pending = true;
    if (!m_built)
        return;
    for (const CNode* node : m_nodes)
        if (node == &zone)
            return;

    m_nodes.PushBack(&zone);
    SGroup& group = FindOrAddGroup(zone.GetGroupName());
    for (CFlyerZone* other : group.zones)
        if (other != &zone && zone.Overlaps(*other))
            LinkBothWays(zone, *other);
    group.zones.PushBack(&zone);

    // A neighbour's list has grown by this zone, so its links and its whole distance table are
    // rebuilt too.
    ComputeLinks(zone);
    for (CFlyerZone* neighbour : zone.GetNeighbours())
        ComputeLinks(*neighbour);

    int32_t c = -1;
    for (const SZoneLink& link : zone.links)
        if (link.node->component != -1)
        {
            c = link.node->component;
            break;
        }
    if (c == -1)
        c = m_nextComponent++;
    // The zone takes the number of its first numbered neighbour and passes it on. Bridging
    // components 3 and 5, with a neighbour from 3 listed first, turns the whole 5 side into 3. The
    // floods start at the neighbours because a flood started at the zone would stop at once, its
    // number being c already.
    if (c != zone.component)
    {
        zone.component = c;
        for (const SZoneLink& link : zone.links)
            Flood(*link.node, c);
    }
}

void CFlyerZoneGraph::RemoveZone(CFlyerZone& zone)
{
    // Copied: the neighbours' lists change below, not this one, but the
    // zone's own list is emptied at the end.
    const TDynArray<CFlyerZone*> neighbours = zone.GetNeighbours();
    for (CFlyerZone* neighbour : neighbours)
    {
        neighbour->RemoveNeighbour(&zone);
        if (m_built)
            ComputeLinks(*neighbour);
    }
    zone.ClearNeighbours();
    zone.links.Clear();
    zone.distances.Clear();
    if (!m_built)
        return;

    // The neighbours' links no longer lead through the zone, so each flood stays within one
    // remaining part. If A and B are still linked, C is cut off and the counter is at 9, A and B
    // become 9 and C becomes 10; B is skipped because A's flood has already changed its number.
    const int32_t removed = zone.component;
    for (CFlyerZone* neighbour : neighbours)
        if (neighbour->component == removed)
            Flood(*neighbour, m_nextComponent++);

    // The group is looked up by the zone's present name, so a zone changing groups must be removed
    // before its name changes.
    const uint32_t at = LowerBound(zone.GetGroupName());
    if (at < m_groups.Count() && m_groups[at].name == zone.GetGroupName())
        RemoveFirst(m_groups[at].zones, &zone);
    for (uint32_t i = 0; i < m_nodes.Count(); ++i)
        if (m_nodes[i] == &zone)
        {
            // The last node fills the gap, so the order of m_nodes is not kept.
            m_nodes[i] = m_nodes.Back();
            m_nodes.PopBack();
            break;
        }
    zone.component = -1;
}

// ---- Queries

CFlyerZone* CFlyerZoneGraph::FindZoneContaining(const Vec3& point, const String& group) const
{
    const SGroup* found = FindGroup(group);
    if (found == nullptr)
        return nullptr;
    for (CFlyerZone* zone : found->zones)
        if (ContainsWithBounds(*zone, point))
            return zone;
    return nullptr;
}

CFlyerZone* CFlyerZoneGraph::FindNearestZone(const Vec3& point, const String& group, float maxDistanceSq,
                                             int32_t component) const
{
    const SGroup* found = FindGroup(group);
    if (found == nullptr)
        return nullptr;
    CFlyerZone* best = nullptr;
    float bestDistance = maxDistanceSq;
    for (CFlyerZone* zone : found->zones)
    {
        if (component != -1 && zone->component != component)
            continue;
        const float d = zone->GetDistanceSq(point);
        // Returned whatever maxDistanceSq is, so a limit of 0 still finds a zone holding the
        // point. The component filter above comes first, though.
        if (d == 0.0f)
            return zone;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = zone;
        }
    }
    return best;
}

bool CFlyerZoneGraph::FindPath(CFlyerZone& from, CFlyerZone& to, const Vec3& start, TDynArray<SZonePathPoint>& path)
{
    if (from.component != to.component)
        return false;
    return Search(from, start, &to, nullptr, path);
}

bool CFlyerZoneGraph::FindPathToAccepted(CFlyerZone& from, CAcceptor& acceptor, const Vec3& start,
                                         TDynArray<SZonePathPoint>& path)
{
    // The target is not known beforehand, so there is no component test to end a hopeless search
    // early.
    return Search(from, start, nullptr, &acceptor, path);
}

uint32_t CFlyerZoneGraph::CountLinks() const
{
    uint32_t count = 0;
    for (const CNode* node : m_nodes)
        count += node->links.Count();
    return count;
}

uint32_t CFlyerZoneGraph::CountComponents() const
{
    TDynArray<int32_t> seen;
    for (const CNode* node : m_nodes)
        seen.PushBack(node->component);
    // std::unique drops adjacent repeats only, hence the sort: 2, 1, 2 becomes 1, 2, 2 and counts
    // as 2.
    std::sort(seen.begin(), seen.end());
    return uint32_t(std::unique(seen.begin(), seen.end()) - seen.begin());
}
