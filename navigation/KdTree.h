#pragma once

// PathLib::TKdTreeImpl: a 3-d tree of positioned items, one item per tree
// node, split by the median on an axis that cycles x, y, z with depth. It is
// built once by median splits, grows by leaf insertion (never rebalanced) and
// loses items by rebuilding the subtree under the removed one. Two instances:
// CKdTree over waypoint nodes (with a region per tree node that steers box
// queries) and TKdTree<SKdPoint> over meta-connection start points.
//
// Traits give the item's position (Vec3 Position(const Item&)) and identity
// (bool Same(const Item&, const Item&)). Child 0 holds items at or below the
// split, child 1 items at or above it; an inserted item goes to child 1 only
// when greater.
//
// Deep trees: insertion never rebalances, so a tree may be as deep as it has
// items. Every walk below uses an explicit stack (no recursion) so such a
// tree cannot exhaust a small thread stack; only the median build recurses,
// and its depth is log2 of the item count.
//
// Threads: none of its own; the owner serialises use.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Vec3.h"
#include "navigation/KdMedianOrder.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace PathLib
{
    struct SKdRegion
    {
        Vec3 min;
        Vec3 max;
    };

    template <typename Item, typename Traits, bool kRegions>
    class TKdTreeImpl
    {
    public:
        // A tree node. Region exists only in the instances that ask for one.
        struct SNode
        {
            float split = 0.0f;
            SKdRegion region;
            SNode* children[2] = {nullptr, nullptr};
            Item item;
        };

        // The region a built tree covers, and the smaller one of a tree
        // rebuilt because its root's item was removed. Regions do not bound
        // where items may lie; they only let box queries take whole subtrees.
        static constexpr float kBuildExtent = 10000.0f;
        static constexpr float kRebuildExtent = 1000.0f;

        TKdTreeImpl() = default;
        ~TKdTreeImpl() { Clear(); }
        TKdTreeImpl(const TKdTreeImpl&) = delete;
        TKdTreeImpl& operator=(const TKdTreeImpl&) = delete;

        // Null for an empty tree.
        const SNode* Root() const { return m_root; }
        bool Empty() const { return m_root == nullptr; }

        // Replaces the tree by one built over the items (the array is not
        // changed); an empty list leaves the tree as it was.
        void Build(const Item* items, uint32_t count)
        {
            if (count == 0)
                return;
            Clear();
            ReserveNodes(count);
            m_root = BuildFrom(items, count, 0, WholeRegion(kBuildExtent));
        }

        // Deletes every tree node.
        void Clear()
        {
            FreeBlocks();
            m_root = nullptr;
        }

        // Adds the item as a new leaf. Into an empty tree it becomes the
        // root, split on x, with the build's region.
        void Insert(const Item& item)
        {
            if (!m_root)
            {
                m_root = MakeLeaf(item, 0, WholeRegion(kBuildExtent));
                return;
            }
            SNode* node = m_root;
            uint32_t axis = 0;
            for (;;)
            {
                const int side = Coord(item, axis) > node->split ? 1 : 0;
                const uint32_t next = NextAxis(axis);
                if (!node->children[side])
                {
                    node->children[side] = MakeLeaf(item, next, ChildRegion(*node, axis, side));
                    return;
                }
                node = node->children[side];
                axis = next;
            }
        }

        // Takes the item out (by identity); the subtree under it is rebuilt
        // by median splits. Nothing when the tree does not hold it.
        void Remove(const Item& item)
        {
            if (!m_root)
                return;
            SNode** slot = &m_root;
            uint32_t axis = 0;
            while (!Traits::Same((*slot)->item, item))
            {
                SNode* node = *slot;
                const float c = Coord(item, axis);
                int side;
                if (c != node->split)
                    side = c > node->split ? 1 : 0;
                else
                    side = node->children[0] && Contains(node->children[0], item) ? 0 : 1;
                if (!node->children[side])
                    return;
                slot = &node->children[side];
                axis = NextAxis(axis);
            }
            SNode* removed = *slot;
            TDynArray<Item, TaggedAllocator<MEMTAG_PATH>> rest;
            for (SNode* child : removed->children)
                if (child)
                    CollectAll(child, rest);
            const SKdRegion region = slot == &m_root ? WholeRegion(kRebuildExtent) : removed->region;
            DeleteSubtree(removed);
            *slot = rest.Empty() ? nullptr : BuildFrom(rest.Data(), rest.Count(), axis, region);
        }

        // True when the subtree (null: none) holds an item with that
        // identity: the held item first, then child 0's subtree, then child
        // 1's.
        static bool Contains(const SNode* subtree, const Item& item)
        {
            bool found = false;
            Walk(subtree, [&](const SNode& node) {
                found = Traits::Same(node.item, item);
                return !found;
            });
            return found;
        }

        // Calls f on every held item (as a reference it may change in place,
        // keeping the item's position: the owner re-points moved items).
        template <typename F>
        void ForEachItem(F&& f)
        {
            Walk(m_root, [&](const SNode& node) {
                f(const_cast<SNode&>(node).item);
                return true;
            });
        }

        // Appends every item of the subtree: the held one, then child 0's,
        // then child 1's.
        template <typename Array>
        static void CollectAll(const SNode* subtree, Array& out)
        {
            Walk(subtree, [&](const SNode& node) {
                out.PushBack(node.item);
                return true;
            });
        }

        // Appends every item inside the closed box, in the order held item,
        // child 0's results, child 1's. A child whose region lies inside the
        // box is taken whole without tests.
        template <typename Array>
        void QueryBox(const Vec3& boxMin, const Vec3& boxMax, Array& out) const
            requires kRegions
        {
            VisitBox(boxMin, boxMax, [&out](const Item& item) {
                out.PushBack(item);
                return true;
            });
        }

        // Calls visit(item) on every item inside the closed box, in
        // QueryBox's order, while it answers true.
        template <typename Visit>
        void VisitBox(const Vec3& boxMin, const Vec3& boxMax, Visit&& visit) const
            requires kRegions
        {
            if (!m_root)
                return;
            // A frame whose axis is kWhole stands for a subtree taken whole.
            constexpr uint32_t kWhole = ~0u;
            struct SFrame
            {
                const SNode* node;
                uint32_t axis;
            };
            TDynArray<SFrame, TaggedAllocator<MEMTAG_PATH>> stack;
            stack.PushBack({m_root, 0});
            while (!stack.Empty())
            {
                const SFrame frame = stack.Back();
                stack.PopBack();
                if (frame.axis == kWhole)
                {
                    bool going = true;
                    Walk(frame.node, [&](const SNode& node) { return going = visit(node.item); });
                    if (!going)
                        return;
                    continue;
                }
                const SNode& node = *frame.node;
                bool overlaps[2];
                for (int side = 0; side < 2; ++side)
                    overlaps[side] = node.children[side] && Overlaps(node.children[side]->region, boxMin, boxMax);
                const bool both = node.children[0] && node.children[1];
                const Vec3 p = Traits::Position(node.item);
                if (overlaps[0] && overlaps[1])
                {
                    // The split lies inside both children's regions, hence
                    // inside the box: only the other two axes are asked.
                    bool inside = true;
                    for (uint32_t k = 0; k < 3; ++k)
                        if (k != frame.axis && (Get(p, k) < Get(boxMin, k) || Get(p, k) > Get(boxMax, k)))
                            inside = false;
                    if (inside && !visit(node.item))
                        return;
                }
                else if (!both && Inside(p, boxMin, boxMax))
                {
                    if (!visit(node.item))
                        return;
                }
                // Child 1 goes on the stack first so that child 0's results
                // come out first.
                for (int side = 1; side >= 0; --side)
                {
                    if (!overlaps[side])
                        continue;
                    const SNode* child = node.children[side];
                    if (Inside(child->region.min, boxMin, boxMax) && Inside(child->region.max, boxMin, boxMax))
                        stack.PushBack({child, kWhole});
                    else
                        stack.PushBack({child, NextAxis(frame.axis)});
                }
            }
        }

        // The nearest item whose squared 3-D distance to the point is below
        // radius squared and which the filter accepts; null when none. Items
        // exactly at the radius are not found; of two at the same distance
        // the first accepted in visiting order stays.
        template <typename Filter>
        const Item* FindNearest(const Vec3& point, float radius, Filter&& filter) const
        {
            float best = radius * radius;
            const Item* result = nullptr;
            if (!m_root)
                return nullptr;
            // Stage 0: descend into the near child; stage 1: the item and the
            // far child.
            struct SFrame
            {
                const SNode* node;
                uint32_t axis;
                bool second;
            };
            TDynArray<SFrame, TaggedAllocator<MEMTAG_PATH>> stack;
            stack.PushBack({m_root, 0, false});
            while (!stack.Empty())
            {
                SFrame& frame = stack.Back();
                const SNode& node = *frame.node;
                const float a = Get(point, frame.axis);
                const int nearSide = a > node.split ? 1 : 0;
                const uint32_t next = NextAxis(frame.axis);
                if (!frame.second)
                {
                    frame.second = true;
                    if (node.children[nearSide])
                        stack.PushBack({node.children[nearSide], next, false});
                    continue;
                }
                stack.PopBack();
                const float gap = a - node.split;
                if (gap * gap > best)
                    continue;
                const float d = (Traits::Position(node.item) - point).LengthSq();
                if (d < best && filter(node.item))
                {
                    best = d;
                    result = &node.item;
                }
                if (node.children[1 - nearSide])
                    stack.PushBack({node.children[1 - nearSide], next, false});
            }
            return result;
        }

    private:
        static uint32_t NextAxis(uint32_t axis) { return axis == 2 ? 0 : axis + 1; }
        static float Get(const Vec3& v, uint32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
        static float& Get(Vec3& v, uint32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
        static float Coord(const Item& item, uint32_t axis) { return Get(Traits::Position(item), axis); }

        static SKdRegion WholeRegion(float extent)
        {
            return {{-extent, -extent, -extent}, {extent, extent, extent}};
        }
        static SKdRegion ChildRegion(const SNode& parent, uint32_t axis, int side)
        {
            SKdRegion region = parent.region;
            Get(side == 0 ? region.max : region.min, axis) = parent.split;
            return region;
        }
        static bool Inside(const Vec3& p, const Vec3& boxMin, const Vec3& boxMax)
        {
            return p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y && p.z >= boxMin.z &&
                   p.z <= boxMax.z;
        }
        static bool Overlaps(const SKdRegion& r, const Vec3& boxMin, const Vec3& boxMax)
        {
            return r.min.x <= boxMax.x && r.max.x >= boxMin.x && r.min.y <= boxMax.y && r.max.y >= boxMin.y &&
                   r.min.z <= boxMax.z && r.max.z >= boxMin.z;
        }

        // A new tree node holding the item, split on axis at its coordinate.
        SNode* MakeLeaf(const Item& item, uint32_t axis, const SKdRegion& region)
        {
            return MakeNode(item, Coord(item, axis), region);
        }
        SNode* MakeNode(const Item& item, float split, const SKdRegion& region)
        {
            SNode* node = new (TakeNode()) SNode;
            node->item = item;
            node->split = split;
            if constexpr (kRegions)
                node->region = region;
            return node;
        }

        // Median build (KdMedianOrder gives its shape and rules). The tree
        // nodes are made in pre-order from its lists, which hold the splits
        // too: items lie scattered in memory, and reading each one's
        // position again missed the cache on nearly every tree node.
        SNode* BuildFrom(const Item* items, uint32_t count, uint32_t axis, const SKdRegion& region)
        {
            TDynArray<Vec3, TaggedAllocator<MEMTAG_PATH>> positions;
            TDynArray<uint32_t, TaggedAllocator<MEMTAG_PATH>> order;
            TDynArray<float, TaggedAllocator<MEMTAG_PATH>> splits;
            positions.Resize(count);
            order.Resize(count);
            splits.Resize(count);
            for (uint32_t i = 0; i < count; ++i)
                positions[i] = Traits::Position(items[i]);
            KdMedianOrder(positions.Data(), count, axis, order.Data(), splits.Data());
            return MakeSubtree(items, order.Data(), splits.Data(), count, axis, region);
        }
        // The subtree over count items of KdMedianOrder's lists.
        SNode* MakeSubtree(const Item* items, const uint32_t* order, const float* splits, uint32_t count,
                           uint32_t axis, const SKdRegion& region)
        {
            SNode* node = MakeNode(items[order[0]], splits[0], region);
            const uint32_t m = count / 2;
            const uint32_t next = NextAxis(axis);
            if (m > 0)
                node->children[0] = MakeSubtree(items, order + 1, splits + 1, m, next, ChildRegion(*node, axis, 0));
            if (count - m > 1)
                node->children[1] = MakeSubtree(items, order + 1 + m, splits + 1 + m, count - m - 1, next,
                                                ChildRegion(*node, axis, 1));
            return node;
        }

        // Pre-order walk (node, child 0's subtree, child 1's) while visit
        // answers true.
        template <typename Visit>
        static void Walk(const SNode* subtree, Visit&& visit)
        {
            if (!subtree)
                return;
            TDynArray<const SNode*, TaggedAllocator<MEMTAG_PATH>> stack;
            stack.PushBack(subtree);
            while (!stack.Empty())
            {
                const SNode* node = stack.Back();
                stack.PopBack();
                if (!visit(*node))
                    return;
                if (node->children[1])
                    stack.PushBack(node->children[1]);
                if (node->children[0])
                    stack.PushBack(node->children[0]);
            }
        }

        // Tree nodes come from blocks the tree owns: a build takes one block
        // for all its nodes (one allocation, not one per node, and the nodes
        // lie together in pre-order, which the walks of the queries like);
        // the nodes of a removed subtree go to a free list that the rebuild
        // after it (which needs one node fewer) and later inserts take from
        // first; inserts beyond that take small blocks. Clear frees the
        // blocks, not node by node.
        static_assert(std::is_trivially_destructible_v<SNode>, "tree nodes are freed with their block");
        static constexpr uint32_t kInsertBlockNodes = 64;

        // Room for a node, uninitialised.
        void* TakeNode()
        {
            if (m_free)
            {
                SNode* node = m_free;
                m_free = node->children[0];
                return node;
            }
            if (m_spare == m_spareEnd)
                ReserveNodes(kInsertBlockNodes);
            return m_spare++;
        }
        // At least count nodes can be taken past the free list without
        // allocating.
        void ReserveNodes(uint32_t count)
        {
            if (uint32_t(m_spareEnd - m_spare) >= count)
                return;
            void* block = TaggedAllocator<MEMTAG_PATH>::allocate(size_t(count) * sizeof(SNode));
            m_blocks.PushBack(block);
            m_spare = static_cast<SNode*>(block);
            m_spareEnd = m_spare + count;
        }
        // The subtree's nodes go to the free list.
        void DeleteSubtree(SNode* subtree)
        {
            if (!subtree)
                return;
            TDynArray<SNode*, TaggedAllocator<MEMTAG_PATH>> stack;
            stack.PushBack(subtree);
            while (!stack.Empty())
            {
                SNode* node = stack.Back();
                stack.PopBack();
                for (SNode* child : node->children)
                    if (child)
                        stack.PushBack(child);
                node->children[0] = m_free;
                m_free = node;
            }
        }
        void FreeBlocks()
        {
            for (void* block : m_blocks)
                TaggedAllocator<MEMTAG_PATH>::free(block);
            m_blocks.Clear();
            m_free = nullptr;
            m_spare = m_spareEnd = nullptr;
        }

        SNode* m_root = nullptr;
        TDynArray<void*, TaggedAllocator<MEMTAG_PATH>> m_blocks;
        // The free list, linked through child 0.
        SNode* m_free = nullptr;
        // The unused end of the newest block.
        SNode* m_spare = nullptr;
        SNode* m_spareEnd = nullptr;
    };

    // ---- The point instance: meta-connection start points by index.

    struct SKdPoint
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        // The item's identity.
        uint32_t index = 0;
    };

    struct SKdPointTraits
    {
        static Vec3 Position(const SKdPoint& p) { return {p.x, p.y, p.z}; }
        static bool Same(const SKdPoint& l, const SKdPoint& r) { return l.index == r.index; }
    };

    template <typename Item>
    class TKdTree;

    // The point tree: FindNearest answers an index, 0xFFFFFFFF when none.
    template <>
    class TKdTree<SKdPoint> : public TKdTreeImpl<SKdPoint, SKdPointTraits, false>
    {
    public:
        static constexpr uint32_t kNone = 0xFFFFFFFFu;

        template <typename Filter>
        uint32_t FindNearest(const Vec3& point, float radius, Filter&& filter) const
        {
            const SKdPoint* found = TKdTreeImpl::FindNearest(point, radius, filter);
            return found ? found->index : kNone;
        }
        uint32_t FindNearest(const Vec3& point, float radius) const
        {
            return FindNearest(point, radius, [](const SKdPoint&) { return true; });
        }
        // Destroys every node.
        void Destroy() { Clear(); }
    };
}
