/*
 * Drives TMap and TSet through insertions, removals, clears and copies, and compares what they
 * hold with standard containers or hand-worked results. CheckTree follows the links from the root
 * and recomputes every height, so damage shows even where lookups would still succeed. The
 * iterator tests change a tree while a walk is under way: the item under an iterator stays
 * readable until the iterator leaves it, and the walk then goes on to a larger key. Counted keeps
 * its tally in a static, which the tests using it reset before they build a tree.
 */
#include "core/AVLtree.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
using IntMap = TMap<int, int>;
using IntSet = TSet<int>;

// Checks links, balances, order and count; returns the subtree's height.
template <typename Item>
int CheckSubtree(const Item* item, const Item* parent, const int* low, const int* high, uint32_t& count)
{
    // An empty subtree has height 0, so a leaf comes out with balance 0 and height 1.
    if (!item)
        return 0;
    EXPECT_EQ(item->parent, parent);
    // The bounds point at ancestors' keys, and null means unbounded on that side, as both are at
    // the root. The comparisons are strict, so a duplicate key fails too.
    if (low)
    {
        EXPECT_GT(item->Key(), *low);
    }
    if (high)
    {
        EXPECT_LT(item->Key(), *high);
    }
    ++count;
    int left = CheckSubtree(item->child[0], item, low, &item->Key(), count);
    int right = CheckSubtree(item->child[1], item, &item->Key(), high, count);
    // Balance is right height minus left: a node with only a right leaf must store 1 - 0 = 1.
    EXPECT_EQ(item->balance, right - left) << "at key " << item->Key();
    EXPECT_LE(std::abs(right - left), 1);
    return 1 + std::max(left, right);
}

template <typename Tree>
void CheckTree(const Tree& tree)
{
    uint32_t count = 0;
    // The item type is spelled out because it can't be deduced from the null parent pointer.
    int height = CheckSubtree<typename Tree::AVLitem>(tree.Root(), nullptr, nullptr, nullptr, count);
    EXPECT_EQ(count, tree.Count());
    EXPECT_EQ(height, tree.Height());
}

// Tallies living instances, to show when a tree really frees an item. Declaring the copy
// constructor suppresses the implicit move, so moves are counted as copies; assignment creates no
// object and leaves the tally alone.
struct Counted
{
    static int alive;
    int value = 0;
    Counted() { ++alive; }
    Counted(const Counted& other) : value(other.value) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(AVLtree, ModelAgainstStdMap)
{
    // The fixed seed repeats the same sequence of operations on every run.
    std::mt19937 rng(1234);
    IntMap tree;
    std::map<int, int> model;
    for (int step = 0; step < 20000; ++step)
    {
        int key = int(rng() % 500);
        // About two steps in three insert. With only 500 keys for 20000 steps, both branches meet
        // present and absent keys.
        if (rng() % 3 != 0)
        {
            int32_t version = tree.Version();
            IntMap::InsertResult r = tree.Insert(key);
            EXPECT_EQ(r.existed, model.count(key) == 1);
            if (r.existed)
            {
                // Finding a known key is no structural change, so the version must stand still.
                EXPECT_EQ(tree.Version(), version);
            }
            else
            {
                // A new entry's int starts at zero rather than indeterminate.
                EXPECT_EQ(r.value->value, 0);
            }
            // The result refers to the stored entry, so this write is what the walk below compares
            // with the model.
            r.value->value = step;
            model[key] = step;
        }
        else
        {
            int32_t version = tree.Version();
            bool removed = tree.Remove(key);
            EXPECT_EQ(removed, model.erase(key) == 1);
            EXPECT_EQ(tree.Version(), removed ? version + 1 : version);
        }
        if (step % 97 == 0)
            CheckTree(tree);
    }
    CheckTree(tree);
    ASSERT_EQ(tree.Count(), model.size());
    auto m = model.begin();
    for (IntMap::Iterator it(tree); !it.AtEnd(); it.Next(), ++m)
    {
        // The map iterator must be checked before the next lines dereference it.
        ASSERT_NE(m, model.end());
        EXPECT_EQ(it->key, m->first);
        EXPECT_EQ(it->value, m->second);
    }
    EXPECT_EQ(m, model.end());
    for (int key = 0; key < 500; ++key)
    {
        TConstKeyPair<int, int>* found = tree.Find(key);
        EXPECT_EQ(found != nullptr, model.count(key) == 1);
    }
}

TEST(AVLtree, SequentialInsertionsStayBalanced)
{
    IntMap tree;
    for (int i = 0; i < 1000; ++i)
        tree.Insert(i);
    CheckTree(tree);
    // Ten levels is the least possible: nine hold at most 511 items, ten up to 1023.
    EXPECT_EQ(tree.Height(), 10);
    for (int i = 0; i < 1000; i += 2)
        tree.Remove(i);
    CheckTree(tree);
    // The even keys are already gone, so every second call here removes nothing.
    for (int i = 999; i >= 0; --i)
        tree.Remove(i);
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_EQ(tree.Height(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(AVLtree, ThreeInsertionsRotateToTheMiddle)
{
    IntSet tree;
    tree.Insert(1);
    tree.Insert(2);
    tree.Insert(3);
    ASSERT_NE(tree.Root(), nullptr);
    // Without a rotation, 1 would stay at the root with balance 2; rotating left lifts 2 above 1
    // and 3.
    EXPECT_EQ(tree.Root()->value, 2);
    EXPECT_EQ(tree.Root()->balance, 0);
    EXPECT_EQ(tree.Height(), 2);
}

TEST(AVLtree, RemovingAnItemWithTwoChildrenPromotesItsPredecessor)
{
    IntSet tree;
    // This order fills three levels completely without any rotation, so 4 is sure to be the root.
    for (int k : {4, 2, 6, 1, 3, 5, 7})
        tree.Insert(k);
    ASSERT_EQ(tree.Root()->value, 4);
    tree.Remove(4);
    // The replacement is the largest key of the left subtree {1, 2, 3}.
    EXPECT_EQ(tree.Root()->value, 3);
    EXPECT_EQ(tree.Count(), 6u);
}

TEST(AVLtree, RemovingAMissingKeyChangesNothing)
{
    IntSet tree;
    tree.Insert(1);
    int32_t version = tree.Version();
    EXPECT_FALSE(tree.Remove(2));
    EXPECT_EQ(tree.Version(), version);
    EXPECT_EQ(tree.Count(), 1u);
    EXPECT_EQ(tree.Height(), 1);
}

TEST(AVLtree, ClearingAnEmptyTreeKeepsTheVersion)
{
    IntSet tree;
    int32_t version = tree.Version();
    tree.Clear();
    EXPECT_EQ(tree.Version(), version);
    tree.Insert(5);
    tree.Clear();
    // One step for the insertion and one for the clear that had something to remove.
    EXPECT_EQ(tree.Version(), version + 2);
    EXPECT_EQ(tree.Count(), 0u);
}

TEST(AVLtreeIterator, RemovingTheCurrentItemKeepsItReadableAndAdvancesToTheNextKey)
{
    IntMap tree;
    for (int k = 0; k < 10; ++k)
        tree.Insert(k)->value = k * 10;
    IntMap::Iterator it(tree);
    while (it->key != 4)
        it.Next();
    tree.Remove(4);
    // 5 was the successor when the iterator reached 4. Removing it as well means Next must find
    // its way by the tree's present state and land on 6.
    tree.Remove(5);
    EXPECT_EQ(it->key, 4);
    EXPECT_EQ(it->value, 40);
    it.Next();
    EXPECT_EQ(it->key, 6);
    it.Next();
    EXPECT_EQ(it->key, 7);
}

TEST(AVLtreeIterator, RemovingEveryItemWhileWalkingVisitsEachOnce)
{
    IntSet tree;
    for (int k = 0; k < 300; ++k)
        tree.Insert(k * 3);
    std::vector<int> visited;
    for (IntSet::Iterator it(tree); !it.AtEnd(); it.Next())
    {
        visited.push_back(*it);
        // The current item is removed before Next is called, so each step starts from an item no
        // longer in the tree.
        tree.Remove(*it);
    }
    ASSERT_EQ(visited.size(), 300u);
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(visited[k], k * 3);
    EXPECT_TRUE(tree.Empty());
}

TEST(AVLtreeIterator, ItemsInsertedAfterTheStartAreSkipped)
{
    IntSet tree;
    for (int k = 0; k < 10; k += 2)
        tree.Insert(k);
    std::vector<int> visited;
    for (IntSet::Iterator it(tree); !it.AtEnd(); it.Next())
    {
        visited.push_back(*it);
        if (*it == 2)
        {
            // All three keys lie ahead of the iterator, between, before and after the old ones,
            // and still must not be visited.
            tree.Insert(3);
            tree.Insert(7);
            tree.Insert(100);
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 2, 4, 6, 8}));
}

TEST(AVLtreeIterator, ClearingKeepsThePinnedItemUntilTheIteratorMoves)
{
    Counted::alive = 0;
    {
        TMap<int, Counted> tree;
        for (int k = 0; k < 5; ++k)
            tree.Insert(k)->value.value = k + 100;
        EXPECT_EQ(Counted::alive, 5);
        TMap<int, Counted>::Iterator it(tree);
        it.Next();
        tree.Clear();
        // Clear frees four items at once; the fifth, with value 101, is held by the iterator's
        // pin.
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(it->value.value, 101);
        // Moving on drops the last pin and frees the item. The tree is empty, so the walk ends.
        it.Next();
        EXPECT_TRUE(it.AtEnd());
        EXPECT_EQ(Counted::alive, 0);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(AVLtreeIterator, RandomChangesDuringIterationMatchTheModel)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 50; ++round)
    {
        IntSet tree;
        std::set<int> original;
        for (int i = 0; i < 200; ++i)
        {
            int k = int(rng() % 400);
            tree.Insert(k);
            original.insert(k);
        }
        std::set<int> removedOnce;
        std::vector<int> visited;
        for (IntSet::Iterator it(tree); !it.AtEnd(); it.Next())
        {
            int current = *it;
            ASSERT_TRUE(tree.Contains(current)) << "a visited key is in the tree when reached";
            if (!visited.empty())
            {
                // Strictly rising keys also rule out visiting one twice, and keep the vector
                // sorted for the binary search below.
                ASSERT_GT(current, visited.back());
            }
            visited.push_back(current);
            for (int c = 0; c < 3; ++c)
            {
                int k = int(rng() % 400);
                if (rng() % 2)
                {
                    if (tree.Remove(k))
                        removedOnce.insert(k);
                }
                else
                {
                    tree.Insert(k);
                }
            }
            CheckTree(tree);
        }
        for (int k : original)
        {
            // Only keys that stayed in the tree for the whole walk are certain to be visited.
            if (!removedOnce.count(k))
            {
                ASSERT_TRUE(std::binary_search(visited.begin(), visited.end(), k)) << k;
            }
        }
    }
}

TEST(AVLtreeIterator, EqualityComparesKeysNotItems)
{
    IntSet tree;
    tree.Insert(1);
    tree.Insert(2);
    IntSet::Iterator a(tree);
    IntSet::Iterator b(tree);
    EXPECT_TRUE(a == b);
    b.Next();
    EXPECT_FALSE(a == b);
    tree.Remove(1);
    // The iterator a still stands on the removed item while c stands on its replacement: two
    // items, one key, and they compare equal.
    tree.Insert(1);
    IntSet::Iterator c(tree);
    EXPECT_TRUE(a == c);
    b.Next();
    EXPECT_TRUE(b == tree.end());
    // An iterator at the end still counts as live, so b is among the three.
    EXPECT_EQ(tree.LiveIterators(), 3);
}

TEST(AVLtreeIterator, RangeForAndLiveIteratorCount)
{
    IntSet tree;
    for (int k : {5, 3, 9})
        tree.Insert(k);
    std::vector<int> keys;
    for (int k : tree)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{3, 5, 9}));
    // The loop's own iterators are gone once it finishes.
    EXPECT_EQ(tree.LiveIterators(), 0);
}

TEST(AVLtreeIteratorDeathTest, PinCountSaturatesInsteadOfWrapping)
{
    Counted::alive = 0;
    using Map = TMap<int, Counted>;
    {
        Map tree;
        tree.Insert(1);
        std::vector<Map::Iterator> iterators;
        // Debug builds stop at the assertion; release builds saturate.
        EXPECT_DEBUG_DEATH(iterators.assign(300, Map::Iterator(tree)), "iterators on one tree item");
        // When the death test ran the statement in a child process, this process's vector was
        // never filled and there is nothing more to check.
        if (iterators.empty())
            return;
        // 300 iterators stand on the item, but the count stops at 255. From there it no longer
        // tells how many remain.
        EXPECT_EQ(tree.Root()->pins, 255);
        tree.Remove(1);
        // This destroys 290 iterators, more than 255, so a count that still went down would reach
        // zero with ten left.
        iterators.resize(10);
        EXPECT_EQ(Counted::alive, 1) << "a saturated item must never be freed under its iterators";
        EXPECT_EQ(iterators[9]->key, 1);
        iterators.clear();
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0) << "the tree frees its saturated items when it dies";
}

TEST(AVLtree, StringKeysOrderByBodyAddressWithoutReadingText)
{
    TMap<String, int> map;
    String names[] = {String("delta"), String("alpha"), String("charlie"), String("bravo")};
    for (int i = 0; i < 4; ++i)
        map.Insert(names[i])->value = i;
    const String::CStringContainer* last = nullptr;
    int count = 0;
    for (auto& entry : map)
    {
        // The null start lies below any body address, so the first entry passes.
        EXPECT_LT(last, entry.key.GetBody());
        last = entry.key.GetBody();
        ++count;
    }
    EXPECT_EQ(count, 4);
    // A newly made String finds the entry, so equal texts must share one body for address ordering
    // to work.
    EXPECT_EQ(map.Find(String("charlie"))->value, 2);
}

TEST(AVLtree, CopyHoldsTheSameEntries)
{
    TMap<int, String> map;
    map.Insert(2)->value = String("two");
    map.Insert(1)->value = String("one");
    TMap<int, String> copy(map);
    // Removing from the source after copying shows that the copy has items of its own.
    map.Remove(1);
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy.Find(1)->value, String("one"));
    EXPECT_EQ(copy.Find(2)->value, String("two"));
}

TEST(AVLtree, InsertMakesANewValueFromItsArgumentsOnceAndLeavesAKnownKeysValue)
{
    // Counts how a value came to be: made from arguments, by default, or
    // assigned afterwards.
    struct SMade
    {
        int value = 0;
        int fromArguments = 0;
        int byDefault = 0;
        SMade() : byDefault(1) {}
        SMade(int a, int b) : value(a * 10 + b), fromArguments(1) {}
    };
    TMap<int, SMade> map;
    const auto made = map.Insert(5, 4, 2);
    ASSERT_FALSE(made.existed);
    // The arguments 4 and 2 give 4 * 10 + 2 = 42. A zero byDefault below shows the value wasn't
    // default-made and then assigned.
    EXPECT_EQ(made->value.value, 42);
    EXPECT_EQ(made->value.fromArguments, 1);
    EXPECT_EQ(made->value.byDefault, 0);
    const auto plain = map.Insert(6);
    EXPECT_EQ(plain->value.byDefault, 1);

    const auto again = map.Insert(5, 9, 9);
    EXPECT_TRUE(again.existed);
    // Had the second call built or assigned a value, this would be 99.
    EXPECT_EQ(again->value.value, 42);
    EXPECT_EQ(map.Count(), 2u);

    // An rvalue argument stays the caller's when the key is known.
    TMap<int, String> texts;
    texts.Insert(1, String("one"));
    String other("other");
    // std::move is only a cast; nothing may take the text unless a new entry is made.
    EXPECT_TRUE(texts.Insert(1, std::move(other)).existed);
    EXPECT_EQ(other, String("other"));
    EXPECT_EQ(texts.Find(1)->value, String("one"));
    CheckTree(texts);
}
