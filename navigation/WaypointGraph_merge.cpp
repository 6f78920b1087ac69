// Generation's optional merge pass: close nodes that see each other become
// one node at their mean, which takes over their links.

#include "navigation/Navmesh.h"
#include "navigation/WaypointGraph.h"

namespace PathLib
{
    namespace
    {
        constexpr uint32_t kMergedAway = GraphFlags::REMOVED | GraphFlags::MERGED;

        // Needs both bits: the node that takes the others in carries MERGED alone and must not be
        // passed over as gone.
        bool MergedAway(const CPathNode* node) { return (node->flags & kMergedAway) == kMergedAway; }

        // Keeps the place where a member stood when it joined, so that later moves of the mean are
        // tested from there.
        struct SClusterMember
        {
            CPathNode* node;
            Vec3 position;
        };
    }

    // Hands this node's links to target and then marks this node removed. Removed links, links to
    // target itself (they would join it to itself) and links to a node that target already reaches
    // stay behind.
    void CPathNode::MergeInto(CPathNode* target)
    {
        for (uint32_t i = 0; i < links.Count();)
        {
            CPathLink* link = links[i];
            CPathNode* other = link->Other(this);
            bool move = (link->flags & GraphFlags::REMOVED) == 0 && other != target;
            if (move)
            {
                for (const CPathLink* held : target->links)
                {
                    if ((held->flags & GraphFlags::REMOVED) == 0 && held->Other(target) == other)
                    {
                        move = false;
                        break;
                    }
                }
            }
            if (!move)
            {
                ++i;
                continue;
            }
            target->AddLink(link);
            if (link->a == this)
                link->a = target;
            else
                link->b = target;
            // i is not advanced, since another link now fills this place.
            links.RemoveAt(i);
        }
        MarkRemoved();
    }

    // Grows a cluster around each node in turn. The node itself stays put until its cluster is
    // complete and then moves once to the final mean.
    void CWaypointGraph::MergeNodes()
    {
        if (!m_tree)
            RebuildTree();
        const float reach = kMaxLinkLength;
        bool anyJoined = false;
        TGraphArray<CPathNode*> found;
        TGraphArray<SClusterMember> cluster;
        const uint32_t present = m_nodes.Count();
        for (uint32_t i = 0; i < present; ++i)
        {
            CPathNode* g = &m_nodes[i];
            if (MergedAway(g))
                continue;
            cluster.Clear();
            cluster.PushBack({g, g->position});
            Vec3 p = g->position;
            float m = 1.0f;
            found.Clear();
            m_tree->QueryBox(g->position - Vec3{reach, reach, reach}, g->position + Vec3{reach, reach, reach}, found);
            for (CPathNode* o : found)
            {
                if (o == g || MergedAway(o))
                    continue;
                const float share = 1.0f / (m + 1.0f);
                // A running mean: with x at 0, 3 and 6, the first join gives 1.5 and the second
                // 1.5 * 2/3 + 6 * 1/3 = 3. The height is then taken from the navmesh, and a mean
                // that lies off it rejects the candidate.
                Vec3 b = p * (m * share) + o->position * share;
                float height = 0.0f;
                if (!m_navmesh->GetHeight(b, height))
                    continue;
                b.z = height;
                bool movable = CanMoveNodeTo(o, b);
                // Each earlier member must also reach the new mean from its own first place, or a
                // series of joins could drag the cluster through a wall.
                for (uint32_t x = 0; x < cluster.Count() && movable; ++x)
                    movable = CanMoveNodeTo(cluster[x].node, b, &cluster[x].position);
                if (!movable)
                    continue;
                p = b;
                g->flags |= GraphFlags::MERGED;
                cluster.PushBack({o, o->position});
                m += 1.0f;
                o->MergeInto(g);
                o->flags |= GraphFlags::MERGED;
            }
            if (cluster.Count() > 1)
            {
                MoveNode(g, p);
                g->flags |= GraphFlags::MERGED;
                anyJoined = true;
            }
        }
        if (!anyJoined)
            return;
        // The tree hands out node pointers, so it is dropped before Compact and built again
        // afterwards.
        m_tree.reset();
        Compact();
        for (CPathNode& node : m_nodes)
            node.flags &= ~GraphFlags::MERGED;
        for (CPathLink& link : m_links)
        {
            // Moved nodes change the lengths of their links, so costs are measured again; links
            // that became too long are cut below.
            if (link.a != nullptr && link.b != nullptr)
                link.cost = (link.a->position - link.b->position).Length();
        }
        RebuildTree();
        SplitLongLinks();
        ++m_changeStamp;
    }
}
