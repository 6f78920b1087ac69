#pragma once

// The node and link records of a waypoint graph (CWaypointGraph), the custom
// link that hangs hooks on a link record, and the node tree over node
// positions. Records carry no behaviour beyond their own lists; the graph
// and its node sets create, own and delete them.
//
// Flags: one word on nodes and links; the bits and what they mean on each
// kind are the constants below. Ids: a static element's id is its index in
// the graph's array (below 0x10000); a set element's id is (set id << 16) |
// its index in the set.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Vec3.h"
#include "navigation/KdTree.h"

#include <cstdint>

namespace PathLib
{
    class CPathfindData;
    struct CPathLink;

    template <typename T>
    using TGraphArray = TDynArray<T, TaggedAllocator<MEMTAG_PATH>>;

    namespace GraphFlags
    {
        // Removed (merged away or unhooked); dropped by Compact.
        constexpr uint32_t REMOVED = 0x1;
        // Node: took part in the running merge pass of generation.
        constexpr uint32_t MERGED = 0x2;
        // Node: an agent of the graph's radius fits (after run-time updates:
        // one of its links has it). Link: an agent fits along it.
        constexpr uint32_t WIDE = 0x4;
        // Node: kept out of islands. Link: not used by island numbering.
        constexpr uint32_t NO_ISLAND = 0x8;
        // Element of a registered node set.
        constexpr uint32_t NODE_SET = 0x10;
        // Link of a meta connection.
        constexpr uint32_t META_CONNECTION = 0x20;
        // Node: of a meta connection with a custom link. Link: the record is
        // the base of a CCustomLink object.
        constexpr uint32_t CUSTOM = 0x40;
        // Link: meta link switched off.
        constexpr uint32_t META_OFF = 0x80;
        // Link: the custom link is a CMetaLink.
        constexpr uint32_t META_LINK = 0x100;

        // The masks of island numbering: a link (and a node) counts only with
        // every include bit and no exclude bit.
        constexpr uint32_t ISLAND_INCLUDE = WIDE;
        constexpr uint32_t ISLAND_EXCLUDE = REMOVED | NO_ISLAND | META_OFF;
        // Links the navmesh re-tests leave alone: removed ones, custom ones
        // and the links of meta connections, which join what the navmesh
        // need not join (their WIDE mark is given, not measured).
        constexpr uint32_t NOT_RETESTED = REMOVED | CUSTOM | META_CONNECTION;
    }

    struct CGraphElement
    {
        uint32_t id = 0;
        uint32_t flags = 0;
    };

    // A place an agent can stand. The search fields belong to the graph's
    // searcher (CAStarPathfinder); a generation of 0 is never a search's.
    struct CPathNode : CGraphElement
    {
        CPathNode* predecessor = nullptr;
        float costSoFar = 0.0f;
        float estimatedTotal = 0.0f;
        uint32_t searchGeneration = 0;
        // -1 once a multi-goal sweep has reached the node.
        int32_t goalGeneration = 0;
        Vec3 position;
        // Links attached to the node, in attachment order; not owned.
        TGraphArray<CPathLink*> links;
        // 0 not yet numbered, -1 excluded, 2 and above a component number.
        int16_t island = 0;

        // Appends to the list.
        void AddLink(CPathLink* link) { links.PushBack(link); }
        // Removes the first occurrence, keeping the order of the rest;
        // nothing when absent.
        void RemoveLink(const CPathLink* link);
        // The first link of the list whose other end is other, removed links
        // included; null when none.
        CPathLink* FindLinkTo(const CPathNode* other) const;
        // Sets REMOVED on the node and on every link of its list.
        void MarkRemoved();
        // For each link in order: marks it removed, takes it out of the other
        // end's list and clears both ends; then empties the list.
        void DetachLinks();
        // Hands this node's links to target (generation's merge): links to
        // target and links to a node target already reaches are left; the
        // rest move, target taking this node's end. Then this node and the
        // links it kept are marked removed (they leave the other ends' lists
        // at Compact).
        void MergeInto(CPathNode* target);
        // Excluded from islands: REMOVED, NO_ISLAND or META_OFF, or no WIDE.
        bool IsIslandExcluded() const
        {
            return (flags & GraphFlags::ISLAND_EXCLUDE) != 0 || (flags & GraphFlags::WIDE) == 0;
        }
    };

    // A straight segment between two nodes with a cost. Usable both ways
    // when it stands in both ends' lists, from a only when only in a's.
    struct CPathLink : CGraphElement
    {
        // Its length when built or re-attached; the stored value when read.
        float cost = 0.0f;
        CPathNode* a = nullptr;
        CPathNode* b = nullptr;
        // Added to cost by the searcher: path weights load busy links.
        float extraCost = 0.0f;

        // The end that is not from (a unless a is from).
        CPathNode* Other(const CPathNode* from) const { return a == from ? b : a; }
        // Sets both ends and the cost to their 3-D distance.
        void Connect(CPathNode* first, CPathNode* second);
        // When the link has ends: out of both ends' lists, ends cleared.
        void Detach();
        // Admitted by a search: every include bit, no exclude bit.
        bool Admits(uint32_t include, uint32_t exclude) const
        {
            return (flags & exclude) == 0 && (flags & include) == include;
        }
    };

    // A link with hooks that path requests and path following call (the
    // meta link overrides them). The graph and node sets hold the CPathLink
    // part; CUSTOM on it says the full object exists.
    class CCustomLink : public CPathLink
    {
    public:
        CCustomLink() { flags |= GraphFlags::CUSTOM; }
        virtual ~CCustomLink() = default;
        // After a successful search whose path takes the link.
        virtual bool Reserve(CPathfindData* pathData);
        // When a path that took the link is released.
        virtual bool Release(CPathfindData* pathData);
        // When the follower reaches the link.
        virtual bool Traverse(CPathfindData* pathData);
    };

    // The custom link whose base the record is; null when CUSTOM is not set.
    inline CCustomLink* AsCustomLink(CPathLink* link)
    {
        return link && (link->flags & GraphFlags::CUSTOM) ? static_cast<CCustomLink*>(link) : nullptr;
    }
    // Deletes a link owned by a node set: a custom link through its virtual
    // destructor, a plain one plainly.
    void DeleteLink(CPathLink* link);

    struct SNodePointerTraits
    {
        static Vec3 Position(CPathNode* node) { return node->position; }
        static bool Same(CPathNode* l, CPathNode* r) { return l == r; }
    };

    // The node tree over a graph's node positions: pointers only, regions
    // per tree node for box queries.
    class CKdTree : public TKdTreeImpl<CPathNode*, SNodePointerTraits, true>
    {
    public:
        using CKdTreeNode = SNode;
    };

    // Box query record: nodes inside the closed box are appended to result.
    struct SNodeBoxQuery
    {
        TGraphArray<CPathNode*> result;
        Vec3 boxMin;
        Vec3 boxMax;
    };
}
