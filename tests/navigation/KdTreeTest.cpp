// The one kd-tree in its two instances: the node tree of waypoint graphs
// (regions, box queries) and the point tree of meta-connection starts
// (nearest with a filter).

#include "navigation/KdTree.h"

#include "core/Memory.h"
#include "navigation/PathGraphRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace
{
    using PathLib::CKdTree;
    using PathLib::CPathNode;
    using PathLib::SKdPoint;
    using PathLib::TKdTree;

    struct SNodes
    {
        std::deque<CPathNode> store;
        CPathNode* Add(float x, float y, float z)
        {
            store.emplace_back();
            store.back().position = {x, y, z};
            store.back().id = uint32_t(store.size() - 1);
            return &store.back();
        }
    };

    std::vector<CPathNode*> All(const CKdTree& tree)
    {
        std::vector<CPathNode*> out;
        struct SOut
        {
            std::vector<CPathNode*>& v;
            void PushBack(CPathNode* n) { v.push_back(n); }
        } sink{out};
        CKdTree::CollectAll(tree.Root(), sink);
        return out;
    }

    std::vector<CPathNode*> Query(const CKdTree& tree, const Vec3& lo, const Vec3& hi)
    {
        PathLib::TGraphArray<CPathNode*> result;
        tree.QueryBox(lo, hi, result);
        return {result.begin(), result.end()};
    }

    TEST(NodeTreeTest, BuildInsertRemoveEdgeCases)
    {
        SNodes nodes;
        CKdTree tree;
        CPathNode* one = nodes.Add(3, 4, 5);
        CPathNode* list[3] = {one};
        tree.Build(list, 1);
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_EQ(tree.Root()->item, one);
        EXPECT_EQ(tree.Root()->split, 3.0f);
        EXPECT_EQ(tree.Root()->children[0], nullptr);
        EXPECT_EQ(tree.Root()->children[1], nullptr);
        EXPECT_EQ(tree.Root()->region.min.x, -10000.0f);

        // Two nodes: the larger x at the root, the other in child 0.
        CPathNode* big = nodes.Add(7, 0, 0);
        CPathNode* small = nodes.Add(1, 0, 0);
        list[0] = big;
        list[1] = small;
        tree.Build(list, 2);
        EXPECT_EQ(tree.Root()->item, big);
        ASSERT_NE(tree.Root()->children[0], nullptr);
        EXPECT_EQ(tree.Root()->children[0]->item, small);
        EXPECT_EQ(tree.Root()->children[1], nullptr);
        EXPECT_EQ(tree.Root()->children[0]->region.max.x, 7.0f);

        // Equal to the split goes to child 0 (which exists: one level down).
        CPathNode* equal = nodes.Add(7, 5, 0);
        tree.Insert(equal);
        EXPECT_EQ(tree.Root()->children[0]->children[1]->item, equal); // y 5 > split 0 on y

        // An empty build keeps the tree.
        tree.Build(list, 0);
        EXPECT_EQ(All(tree).size(), 3u);

        // Removing a node not held changes nothing.
        CPathNode* stranger = nodes.Add(7, 0, 0);
        tree.Remove(stranger);
        EXPECT_EQ(All(tree).size(), 3u);

        // Removing the root of a three-node tree: two nodes, region +-1000.
        tree.Remove(big);
        std::vector<CPathNode*> left = All(tree);
        EXPECT_EQ(left.size(), 2u);
        EXPECT_EQ(std::count(left.begin(), left.end(), big), 0);
        EXPECT_EQ(tree.Root()->region.min.y, -1000.0f);
        EXPECT_EQ(tree.Root()->region.max.z, 1000.0f);

        // Removing everything leaves no root; inserting again makes one
        // split on x with the build's region.
        tree.Remove(small);
        tree.Remove(equal);
        EXPECT_EQ(tree.Root(), nullptr);
        tree.Remove(small);
        tree.Insert(one);
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_EQ(tree.Root()->split, 3.0f);
        EXPECT_EQ(tree.Root()->region.max.x, 10000.0f);
    }

    // Checks that every tree node below holds the median of its subtree in
    // the order a stable sort on its axis gives, ties kept in the parent
    // level's order (the given list's order at the root), and that its
    // children hold the nodes before and after it.
    void ExpectStableMedianSplits(const CKdTree::SNode* node, std::vector<CPathNode*> range, uint32_t axis)
    {
        ASSERT_NE(node, nullptr);
        const auto coord = [axis](const CPathNode* n) {
            return axis == 0 ? n->position.x : axis == 1 ? n->position.y : n->position.z;
        };
        std::stable_sort(range.begin(), range.end(),
                         [&](const CPathNode* l, const CPathNode* r) { return coord(l) < coord(r); });
        const size_t m = range.size() / 2;
        ASSERT_EQ(node->item, range[m]);
        EXPECT_EQ(node->split, coord(range[m]));
        const uint32_t next = (axis + 1) % 3;
        if (m > 0)
            ExpectStableMedianSplits(node->children[0], {range.begin(), range.begin() + ptrdiff_t(m)}, next);
        if (range.size() > 2)
            ExpectStableMedianSplits(node->children[1], {range.begin() + ptrdiff_t(m) + 1, range.end()}, next);
        else
            EXPECT_EQ(node->children[1], nullptr);
    }

    TEST(NodeTreeTest, BuildSplitsAtTheStableMedianAmongManyEqualCoordinates)
    {
        // A coarse lattice in shuffled order, so nearly every comparison
        // meets equal coordinates; -0 and +0 count as equal.
        SNodes nodes;
        std::mt19937 random(98);
        std::vector<CPathNode*> list;
        for (int i = 0; i < 3000; ++i)
        {
            const auto pick = [&random] { return float(int(random() % 9) - 4) * 0.5f; };
            const float x = pick();
            list.push_back(nodes.Add(x == 0.0f && random() % 2 ? -0.0f : x, pick(), pick()));
        }
        CKdTree tree;
        tree.Build(list.data(), uint32_t(list.size()));
        ExpectStableMedianSplits(tree.Root(), list, 0);
    }

    // Tree nodes come in blocks: a build allocates a few times whatever the
    // count (its work arrays and one block), inserts take a block of 64 now
    // and then, and a rebuild after a removal takes the removed nodes back.
    TEST(NodeTreeTest, NodesComeInBlocks)
    {
        SNodes nodes;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> any(-50.0f, 50.0f);
        std::vector<CPathNode*> list;
        for (int i = 0; i < 5000; ++i)
            list.push_back(nodes.Add(any(random), any(random), any(random)));
        CKdTree tree;
        const auto allocationsOfBuild = [&](uint32_t count) {
            const uint64_t before = GetThreadAllocationCount();
            tree.Build(list.data(), count);
            return GetThreadAllocationCount() - before;
        };
        EXPECT_LE(allocationsOfBuild(5000), 8u);
        EXPECT_LE(allocationsOfBuild(50), 8u);

        tree.Build(list.data(), 5000);
        std::vector<CPathNode*> extra;
        for (int i = 0; i < 200; ++i)
            extra.push_back(nodes.Add(any(random), any(random), any(random)));
        uint64_t before = GetThreadAllocationCount();
        for (CPathNode* n : extra)
            tree.Insert(n);
        EXPECT_LE(GetThreadAllocationCount() - before, 200u / 64 + 2);

        // The root's removal rebuilds the other 5199 nodes from the freed
        // ones; its work arrays grow by doubling.
        CPathNode* root = tree.Root()->item;
        before = GetThreadAllocationCount();
        tree.Remove(root);
        EXPECT_LT(GetThreadAllocationCount() - before, 50u);
        EXPECT_EQ(All(tree).size(), 5199u);
        before = GetThreadAllocationCount();
        tree.Insert(root);
        EXPECT_EQ(GetThreadAllocationCount(), before);
        EXPECT_EQ(All(tree).size(), 5200u);
    }

    TEST(NodeTreeTest, QueryBoxIsClosed)
    {
        SNodes nodes;
        CKdTree tree;
        std::vector<CPathNode*> list;
        for (int i = 0; i < 5; ++i)
            list.push_back(nodes.Add(float(i), float(i), 0));
        tree.Build(list.data(), uint32_t(list.size()));
        EXPECT_EQ(Query(tree, {1, 1, 0}, {3, 3, 0}).size(), 3u);
        EXPECT_EQ(Query(tree, {4, 4, 0}, {9, 9, 9}).size(), 1u);
        EXPECT_TRUE(Query(tree, {4.001f, 0, 0}, {9, 9, 9}).empty());
    }

    // Random builds, inserts and removals: queries give exactly the nodes
    // inside, in the tree's pre-order (held node, child 0, child 1).
    TEST(NodeTreeTest, RandomQueriesMatchBruteForceInTreeOrder)
    {
        for (uint32_t seed : {1u, 2u, 3u})
        {
            std::mt19937 random(seed);
            // Coarse coordinates so that many lie exactly on splits.
            std::uniform_int_distribution<int> coord(-20, 20);
            SNodes nodes;
            CKdTree tree;
            std::vector<CPathNode*> held;
            for (int i = 0; i < 200; ++i)
                held.push_back(nodes.Add(float(coord(random)), float(coord(random)), float(coord(random) / 4)));
            std::vector<CPathNode*> build = held;
            tree.Build(build.data(), uint32_t(build.size()));
            for (int step = 0; step < 300; ++step)
            {
                if (random() % 2 == 0 && !held.empty())
                {
                    const size_t k = random() % held.size();
                    tree.Remove(held[k]);
                    held.erase(held.begin() + long(k));
                }
                else
                {
                    CPathNode* n = nodes.Add(float(coord(random)), float(coord(random)), float(coord(random) / 4));
                    tree.Insert(n);
                    held.push_back(n);
                }
                std::vector<CPathNode*> all = All(tree);
                ASSERT_EQ(all.size(), held.size());
                const Vec3 lo(float(coord(random)), float(coord(random)), -3.0f);
                const Vec3 hi = lo + Vec3(float(random() % 15), float(random() % 15), float(random() % 4));
                std::vector<CPathNode*> expected;
                for (CPathNode* n : all)
                    if (n->position.x >= lo.x && n->position.x <= hi.x && n->position.y >= lo.y &&
                        n->position.y <= hi.y && n->position.z >= lo.z && n->position.z <= hi.z)
                        expected.push_back(n);
                ASSERT_EQ(Query(tree, lo, hi), expected) << "seed " << seed << " step " << step;
            }
        }
    }

    TEST(PointTreeTest, EdgeCases)
    {
        TKdTree<SKdPoint> tree;
        EXPECT_EQ(tree.FindNearest({0, 0, 0}, 100.0f), TKdTree<SKdPoint>::kNone);
        SKdPoint one[1] = {{1, 0, 0, 7}};
        tree.Build(one, 1);
        EXPECT_EQ(tree.FindNearest({0, 0, 0}, 1.5f), 7u);
        EXPECT_EQ(tree.FindNearest({1, 0, 0}, 0.0f), TKdTree<SKdPoint>::kNone);
        EXPECT_EQ(tree.FindNearest({0, 0, 0}, 1.0f), TKdTree<SKdPoint>::kNone); // exactly at the radius

        // Equal x: both findable; removing either keeps the other.
        for (uint32_t gone : {1u, 2u})
        {
            SKdPoint twins[2] = {{5, 0, 0, 1}, {5, 3, 0, 2}};
            tree.Build(twins, 2);
            EXPECT_EQ(tree.FindNearest({5, 0, 0}, 1.0f), 1u);
            EXPECT_EQ(tree.FindNearest({5, 3, 0}, 1.0f), 2u);
            tree.Remove({5, gone == 1 ? 0.0f : 3.0f, 0, gone});
            const uint32_t kept = 3 - gone;
            EXPECT_EQ(tree.FindNearest({5, kept == 1 ? 0.0f : 3.0f, 0}, 1.0f), kept);
            EXPECT_EQ(tree.FindNearest({5, gone == 1 ? 0.0f : 3.0f, 0}, 1.0f), TKdTree<SKdPoint>::kNone);
        }

        // The root of three removed: both others found; a stranger removed
        // changes nothing; an empty build keeps the items.
        SKdPoint three[3] = {{0, 0, 0, 10}, {4, 0, 0, 11}, {8, 0, 0, 12}};
        tree.Build(three, 3);
        tree.Remove({4, 0, 0, 11});
        tree.Remove({4, 0, 0, 99});
        tree.Build(three, 0);
        EXPECT_EQ(tree.FindNearest({0, 0, 0}, 1.0f), 10u);
        EXPECT_EQ(tree.FindNearest({8, 0, 0}, 1.0f), 12u);
        EXPECT_EQ(tree.FindNearest({4, 0, 0}, 1.0f), TKdTree<SKdPoint>::kNone);

        // A filter that rejects the nearest gives the next accepted one.
        EXPECT_EQ(tree.FindNearest({1, 0, 0}, 10.0f, [](const SKdPoint& p) { return p.index != 10; }), 12u);
        tree.Destroy();
        EXPECT_EQ(tree.FindNearest({0, 0, 0}, 100.0f), TKdTree<SKdPoint>::kNone);
    }

    TEST(PointTreeTest, RandomNearestMatchesBruteForce)
    {
        for (uint32_t seed : {4u, 5u, 6u})
        {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> coord(-30, 30);
            auto point = [&](uint32_t index) {
                return SKdPoint{float(coord(random)) / 2, float(coord(random)) / 2, float(coord(random)) / 8, index};
            };
            std::vector<SKdPoint> held;
            for (uint32_t i = 0; i < 150; ++i)
                held.push_back(point(i));
            std::vector<SKdPoint> build = held;
            TKdTree<SKdPoint> tree;
            tree.Build(build.data(), uint32_t(build.size()));
            uint32_t next = 150;
            for (int step = 0; step < 400; ++step)
            {
                if (random() % 3 == 0 && !held.empty())
                {
                    const size_t k = random() % held.size();
                    tree.Remove(held[k]);
                    held.erase(held.begin() + long(k));
                }
                else if (random() % 2 == 0)
                {
                    held.push_back(point(next++));
                    tree.Insert(held.back());
                }
                const Vec3 q(float(coord(random)) / 2, float(coord(random)) / 2, float(coord(random)) / 8);
                const float radius = float(random() % 12);
                auto accept = [](const SKdPoint& p) { return p.index % 5 != 0; };
                float best = radius * radius;
                bool any = false;
                for (const SKdPoint& p : held)
                {
                    const float d = (Vec3(p.x, p.y, p.z) - q).LengthSq();
                    if (d < best && accept(p))
                    {
                        best = d;
                        any = true;
                    }
                }
                const uint32_t found = tree.FindNearest(q, radius, accept);
                if (!any)
                {
                    ASSERT_EQ(found, TKdTree<SKdPoint>::kNone) << "seed " << seed << " step " << step;
                    continue;
                }
                auto it = std::find_if(held.begin(), held.end(), [&](const SKdPoint& p) { return p.index == found; });
                ASSERT_NE(it, held.end());
                EXPECT_EQ((Vec3(it->x, it->y, it->z) - q).LengthSq(), best) << "seed " << seed << " step " << step;
            }
        }
    }

    // A tree as deep as it is long (sorted inserts) is walked without
    // recursion.
    TEST(PointTreeTest, DegenerateDepth)
    {
        TKdTree<SKdPoint> tree;
        SKdPoint first[1] = {{0, 0, 0, 0}};
        tree.Build(first, 1);
        for (uint32_t i = 1; i < 20000; ++i)
            tree.Insert({float(i), float(i), float(i), i});
        EXPECT_EQ(tree.FindNearest({19999, 19999, 19999}, 0.5f), 19999u);
        tree.Remove({1, 1, 1, 1});
        EXPECT_EQ(tree.FindNearest({10000, 10000, 10000}, 0.5f), 10000u);
    }
}
