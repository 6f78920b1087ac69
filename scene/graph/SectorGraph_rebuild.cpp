// Computing the graph's derived part: intersections of overlapping regular
// sectors with their connections, and rebuilding from sector descriptions.
#include "scene/graph/SectorGraph.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Intersects the boxes axis by axis: [0, 4] and [3, 8] give [3, 4]. Boxes that only share a face
// count too, since [0, 4] and [4, 8] give the flat [4, 4]. out holds a usable box only when the
// answer is true.
bool Overlap(const AABB& a, const AABB& b, AABB& out)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        out.min[axis] = std::max(a.min[axis], b.min[axis]);
        out.max[axis] = std::min(a.max[axis], b.max[axis]);
        if (out.min[axis] > out.max[axis])
            return false;
    }
    return true;
}

CSectorConnection* Connect(CSector* from, CSector* to)
{
    // The constructor already enters to in from's neighbour list; the caller still has to hand the
    // connection to AddConnection.
    auto* connection = new CSectorConnection(from, to);
    connection->UpdatePosition();
    return connection;
}
} // namespace

uint32_t CSectorGraph::BuildIntersections()
{
    const uint32_t blockCount = m_blocks.Count();
    std::vector<CSectorIntersection*> created;
    for (uint32_t a = 1; a < m_regularCount; ++a)
    {
        auto* A = static_cast<CSectorRegular*>(m_blocks[a]);
        for (uint32_t b = a + 1; b < m_regularCount; ++b)
        {
            auto* B = static_cast<CSectorRegular*>(m_blocks[b]);
            if (A->m_noIntersections || B->m_noIntersections)
                continue;
            AABB overlap;
            if (!Overlap(A->m_bounds, B->m_bounds, overlap))
                continue;
            auto* I = new CSectorIntersection();
            I->m_bounds = overlap;
            // Blocks are appended only after the loops, so the position is worked out ahead: with
            // 5 blocks at the start and 2 intersections created, the third gets index 7.
            I->m_index = uint16_t(blockCount + created.size());
            I->m_name = String::Format("%s x %s", A->m_name.GetText(), B->m_name.GetText());
            // Sectors at (0, 0) and (200, 40) put their intersection at (100, 120).
            I->m_editorPos = Vec2((A->m_editorPos.x + B->m_editorPos.x) / 2,
                                  (A->m_editorPos.y + B->m_editorPos.y) / 2 + 100);
            AddConnection(Connect(A, I));
            AddConnection(Connect(B, I));
            A->m_intersections.PushBack(I);
            B->m_intersections.PushBack(I);
            // Other sectors reaching into the overlap are connected too, including those before a,
            // hence the full range. Three boxes sharing one region give three intersections with
            // three connections each.
            for (uint32_t e = 1; e < m_regularCount; ++e)
            {
                auto* E = static_cast<CSectorRegular*>(m_blocks[e]);
                AABB touch;
                if (e == a || e == b || E->m_noIntersections || !Overlap(E->m_bounds, overlap, touch))
                    continue;
                AddConnection(Connect(E, I));
                E->m_intersections.PushBack(I);
            }
            created.push_back(I);
        }
    }
    for (CSectorIntersection* intersection : created)
        AddBlock(intersection);
    return uint32_t(created.size());
}

void CSectorGraph::CollectSectorDescs(TDynArray<SSectorDesc>& list) const
{
    for (uint32_t i = 1; i < m_blocks.Count(); ++i)
    {
        const CSector* sector = GetSector(i);
        // Intersections are derived: Rebuild computes them anew from the regular boxes.
        if (!sector->IsRegular())
            continue;
        SSectorDesc desc;
        desc.name = sector->m_name;
        desc.box = sector->m_bounds;
        list.PushBack(desc);
    }
}

void CSectorGraph::AddOrUpdateSector(const SSectorDesc& desc)
{
    // Names identify sectors, so a second description of the same name replaces the box set by the
    // first.
    CSector* sector = FindSectorByName(desc.name);
    if (sector == nullptr)
    {
        auto* created = new CSectorRegular();
        created->m_index = uint16_t(m_blocks.Count());
        created->SetGraph(this);
        AddBlock(created);
        // BuildIntersections stops at m_regularCount, so a sector not counted here would get no
        // intersections.
        UpdateRegularCount();
        const Matrix44& t = desc.transform;
        // Only a new sector takes its canvas position from the translation, with y negated: (5, 3)
        // gives (100, -60).
        created->m_editorPos = Vec2(t.m[3][0] * 20.0f, -(t.m[3][1] * 20.0f));
        created->m_name = desc.name;
        sector = created;
    }
    // The result is the axis-aligned box around the transformed one. Translation moves only the
    // centre; the absolute values keep the parts of a rotation from cancelling out. With half size
    // (1, 2, 3) and a quarter turn about z, x gets |1 * 0| + |2 * -1| + |3 * 0| = 2 and y gets 1,
    // so the new half size is (2, 1, 3).
    const Vec3 c = (desc.box.min + desc.box.max) / 2.0f;
    const Vec3 h = desc.box.max - c;
    const Vec3 centre = desc.transform.TransformPoint(c);
    Vec3 half;
    for (int j = 0; j < 3; ++j)
        half[j] = std::fabs(h.x * desc.transform.m[0][j]) + std::fabs(h.y * desc.transform.m[1][j]) +
                  std::fabs(h.z * desc.transform.m[2][j]);
    sector->m_bounds = AABB(centre - half, centre + half);
}

// Carries the author's work over by name, because the objects themselves do not all survive: every
// connection and intersection is deleted and made again, and so are pointers to them invalid
// afterwards. A regular sector that is still described keeps its object and only gets a new box.
void CSectorGraph::Rebuild(const TDynArray<SSectorDesc>& list)
{
    struct SKeptConnection
    {
        String from;
        String to;
        Vec2 editorPos;
    };
    std::vector<SKeptConnection> kept;
    for (CGraphItem* item : m_connections)
    {
        auto* connection = static_cast<CSectorConnection*>(item);
        const auto* to = static_cast<const CSector*>(connection->m_to);
        // Connections into intersections are not noted, as BuildIntersections makes those itself.
        if (to != nullptr && to->IsRegular() && connection->m_from != nullptr)
            kept.push_back({static_cast<const CSector*>(connection->m_from)->m_name, to->m_name,
                            connection->m_editorPos});
    }
    // Must come before any sector is deleted: a connection's destructor reaches into its source's
    // neighbour list.
    for (CGraphItem* connection : m_connections)
        delete connection;
    m_connections.Clear();

    std::vector<std::pair<String, Vec2>> intersectionPositions;
    auto described = [&list](const String& name) {
        for (const SSectorDesc& desc : list)
            if (desc.name == name)
                return true;
        return false;
    };
    // Runs backwards so that RemoveAt does not shift blocks still to be visited; the last index is
    // 1, which spares the null sector.
    for (uint32_t i = m_blocks.Count(); i-- > 1;)
    {
        CSector* sector = GetSector(i);
        auto* regular = dynamic_cast<CSectorRegular*>(sector);
        if (regular == nullptr)
            intersectionPositions.emplace_back(sector->m_name, sector->m_editorPos);
        else if (described(regular->m_name))
        {
            regular->m_neighbours.Clear();
            regular->m_intersections.Clear();
            continue;
        }
        m_blocks.RemoveAt(i);
        delete sector;
    }
    GetNullSector()->m_neighbours.Clear();
    GetNullSector()->m_intersections.Clear();

    UpdateRegularCount();
    SortRegularSectors();
    // The intersections are gone by now, so sectors added here land directly behind the regular
    // ones.
    for (const SSectorDesc& desc : list)
        AddOrUpdateSector(desc);
    for (const SKeptConnection& connection : kept)
    {
        CSector* from = FindSectorByName(connection.from);
        CSector* to = FindSectorByName(connection.to);
        // An end that no longer exists drops the connection.
        if (from == nullptr || to == nullptr)
            continue;
        auto* restored = new CSectorConnection(from, to);
        restored->m_editorPos = connection.editorPos;
        AddConnection(restored);
    }
    BuildIntersections();
    // The intersections are new objects, so old canvas positions are matched by name; one without
    // an earlier namesake keeps the midpoint position from BuildIntersections.
    for (uint32_t i = m_regularCount; i < m_blocks.Count(); ++i)
        for (const auto& [name, position] : intersectionPositions)
            if (GetSector(i)->m_name == name)
            {
                GetSector(i)->m_editorPos = position;
                break;
            }
}
