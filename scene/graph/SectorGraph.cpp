/*
 * Keeps sectors in the order that lookups depend on: the null sector at 0, then a run of regular
 * sectors by falling priority and then name. Searches walk that run and stop at the first match,
 * so the order decides between overlapping sectors. m_regularCount marks the end of the run; after
 * blocks are added it has to be refreshed before SortRegularSectors uses it and renumbers.
 * Connections mirror themselves into their source sector's neighbour list, adding an entry in Link
 * and removing it on destruction.
 */
#include "scene/graph/SectorGraph.h"

#include <algorithm>

namespace
{
constexpr uint32_t kHidden = 0xFF7F7F7F;
constexpr uint32_t kCurrent = 0xFF7FFF7F;
constexpr uint32_t kSeen = 0xFF55FFF7;

// Byte by byte as signed 8-bit values, the shorter text's end counting as 0:
// the order stored sector lists were sorted in.
bool NameLess(const String& a, const String& b)
{
    const char* x = a.GetText();
    const char* y = b.GetText();
    for (;; ++x, ++y)
    {
        // Bytes above 127 count as negative: 0xE9 is -23, so it sorts before "a" (97) and even
        // before the end of a shorter text (0).
        const int8_t cx = int8_t(*x);
        const int8_t cy = int8_t(*y);
        if (cx != cy)
            return cx < cy;
        if (cx == 0)
            return false;
    }
}

// Higher priority comes first, 5 before 2; equal priorities fall back to the name. Two sectors
// equal in both give false either way round, as std::sort requires.
bool SectorBefore(const CSectorRegular* a, const CSectorRegular* b)
{
    if (a->m_priority != b->m_priority)
        return a->m_priority > b->m_priority;
    return NameLess(a->m_name, b->m_name);
}
} // namespace

// ---- CSector

uint32_t CSector::GetColor() const
{
    // Visibility is tested first, so a current sector that is not visible still gets the hidden
    // colour.
    if (!(m_state & STATE_VISIBLE))
        return kHidden;
    return (m_state & STATE_CURRENT) ? kCurrent : kSeen;
}

bool CSector::IsRegular() const
{
    return dynamic_cast<const CSectorRegular*>(this) != nullptr;
}

// Bounds are inclusive: a box touching a face from inside is still contained.
bool CSector::ContainsBox(const AABB& box) const
{
    return m_bounds.min.x <= box.min.x && m_bounds.min.y <= box.min.y && m_bounds.min.z <= box.min.z &&
           box.max.x <= m_bounds.max.x && box.max.y <= m_bounds.max.y && box.max.z <= m_bounds.max.z;
}

void CSector::DeclareSectorProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                      const CSector& probe)
{
    DeclareItemProperties(description, registry, probe);
    description.Declare(registry, "name", FieldOffset(probe, &probe.m_name), "String", PROPERTY_FLAG_POSITION);
}

// ---- CSectorRegular

bool CSectorRegular::IsConnectedTo(const CSector* sector) const
{
    for (const CSector* neighbour : m_neighbours)
        if (neighbour == sector)
            return true;
    return false;
}

String CSectorRegular::GetKind() const
{
    return String("reg");
}

void CSectorRegular::SetGraph(CGraph* graph)
{
    // A graph of another type leaves m_graph null, and property changes then cause no rebuild.
    m_graph = dynamic_cast<CSectorGraph*>(graph);
}

void CSectorRegular::OnPropertyChanged(const void* field)
{
    if (field != &m_priority && field != &m_noIntersections)
        return;
    if (m_graph == nullptr)
        return;
    TDynArray<SSectorDesc> descs;
    m_graph->CollectSectorDescs(descs);
    CSectorGraph* graph = m_graph;
    // This sector survives the rebuild: every described sector is kept.
    graph->Rebuild(descs);
    // Told after Rebuild has returned, so the listener sees the new sectors.
    if (ISectorRebuildListener* listener = graph->GetRebuildListener())
        listener->OnSectorsRebuilt();
}

void CSectorRegular::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorRegular probe;
    DeclareSectorProperties(description, registry, probe);
    description.Declare(registry, "priority", FieldOffset(probe, &probe.m_priority), "Int");
    description.Declare(registry, "noIntersections", FieldOffset(probe, &probe.m_noIntersections), "Bool");
}

// ---- CSectorIntersection

String CSectorIntersection::GetKind() const
{
    return String("int");
}

void CSectorIntersection::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorIntersection probe;
    DeclareSectorProperties(description, registry, probe);
}

// ---- CSectorConnection

CSectorConnection::CSectorConnection(CSector* from, CSector* to)
{
    m_from = from;
    m_to = to;
    Link();
}

// Removes one entry, matching the one Link added, so a second connection between the same sectors
// keeps its own. The source sector must still be alive here, as its list is edited.
CSectorConnection::~CSectorConnection()
{
    auto* from = dynamic_cast<CSectorRegular*>(m_from);
    if (from == nullptr || m_to == nullptr)
        return;
    TDynArray<CSector*>& list = from->m_neighbours;
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (list[i] == m_to)
        {
            list.RemoveAt(i);
            return;
        }
}

// One-way: only the source learns of the target. There is no duplicate check, so call it once per
// connection; a second call would leave an entry behind after destruction.
void CSectorConnection::Link()
{
    auto* from = dynamic_cast<CSectorRegular*>(m_from);
    auto* to = dynamic_cast<CSector*>(m_to);
    if (from != nullptr && to != nullptr)
        from->m_neighbours.PushBack(to);
}

uint32_t CSectorConnection::GetColor() const
{
    const auto* from = dynamic_cast<const CSector*>(m_from);
    const auto* to = dynamic_cast<const CSector*>(m_to);
    if (from != nullptr && to != nullptr && (from->m_state & CSector::STATE_CURRENT) &&
        (to->m_state & CSector::STATE_VISIBLE))
        return kSeen;
    return kHidden;
}

bool CSectorConnection::CanDelete() const
{
    const auto* to = dynamic_cast<const CSector*>(m_to);
    // A connection leading to an intersection cannot be deleted on its own.
    return to != nullptr && to->IsRegular();
}

void CSectorConnection::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorConnection probe;
    DeclareItemProperties(description, registry, probe);
}

// ---- CSectorGraph

CSectorGraph::CSectorGraph()
{
    Reset();
}

void CSectorGraph::Reset()
{
    Clear();
    auto* null = new CSectorRegular();
    null->m_name = String("null");
    null->m_index = 0;
    null->SetGraph(this);
    AddBlock(null);
    m_regularCount = 1;
}

// Counts the leading regular blocks, null sector included, and stops at the first other block:
// null, reg, reg, int gives 3.
void CSectorGraph::UpdateRegularCount()
{
    uint32_t count = 0;
    while (count < m_blocks.Count() && dynamic_cast<CSectorRegular*>(m_blocks[count]) != nullptr)
        ++count;
    m_regularCount = count;
}

void CSectorGraph::Renumber()
{
    for (uint32_t i = 0; i < m_blocks.Count(); ++i)
        GetSector(i)->m_index = uint16_t(i);
}

void CSectorGraph::SortRegularSectors()
{
    // The null sector stays at 0, so sorting needs at least two regular sectors besides it. The
    // casts hold because the range ends at m_regularCount.
    if (m_regularCount > 2)
        std::sort(m_blocks.begin() + 1, m_blocks.begin() + m_regularCount, [](CGraphItem* a, CGraphItem* b) {
            return SectorBefore(static_cast<CSectorRegular*>(a), static_cast<CSectorRegular*>(b));
        });
    Renumber();
}

CSector* CSectorGraph::FindSectorByName(const String& name) const
{
    // Starting at 1 keeps the null sector from being found by its name.
    for (uint32_t i = 1; i < m_regularCount; ++i)
        if (GetSector(i)->m_name == name)
            return GetSector(i);
    return nullptr;
}

CSector* CSectorGraph::FindSectorAt(const Vec3& point) const
{
    for (uint32_t i = 1; i < m_regularCount; ++i)
        if (GetSector(i)->Contains(point))
            return GetSector(i);
    return nullptr;
}

uint16_t CSectorGraph::FindSector(const AABB& box) const
{
    for (uint32_t i = 1; i < m_regularCount; ++i)
    {
        const auto* sector = static_cast<const CSectorRegular*>(m_blocks[i]);
        if (!sector->ContainsBox(box))
            continue;
        // An intersection that holds the box wins over its sector: a box inside sector 2 and its
        // intersection 5 gives 5. Later regular sectors are not tried once one contains the box.
        for (const CSector* intersection : sector->m_intersections)
            if (intersection->ContainsBox(box))
                return intersection->m_index;
        return sector->m_index;
    }
    // Index 0, the null sector, means no regular sector holds the whole box, even if several
    // overlap it.
    return 0;
}

uint16_t CSectorGraph::FindSectorFrom(const AABB& box, uint16_t hint) const
{
    // The hint is kept while it still contains the box, even if a full search would choose another
    // sector. The range check comes first because a hint may be out of date.
    if (hint < m_blocks.Count() && GetSector(hint)->ContainsBox(box))
        return hint;
    return FindSector(box);
}

void CSectorGraph::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    (void)description, (void)registry;
}
