#pragma once

// Ordered containers kept as AVL trees: AVLtree, the map entry TConstKeyPair,
// and the TSet and TMap forms.
//
// Iterators stay usable while the tree changes under them on the same
// thread. Each item carries a small pin count (the tree's reference plus one
// per iterator standing on it) and the tree a version that every insertion,
// removal and non-empty clearing increments. An iterator that sees the
// version changed finds its place again by the copy of its key; when its item
// is gone it moves on to the next greater key. An iteration visits every item
// present when it started and still present when reached, in key order, once,
// and skips items inserted after it started unless re-synchronisation lands
// directly on one. A removed item stays readable through an iterator pinning
// it; the last pin destroys it.
//
// Keys are ordered by TAVLKeyOrder<K> (numbers and pointers numerically,
// interned strings by body address, text buffers by length then characters).
// No locks: a tree shared between threads is guarded by its owner's lock.
// Insertion climbs back up by the parent links; removal walks a fixed path
// stack, which bounds a tree to 48 levels: more than any tree of 2^32 items
// needs.

#include "core/Memory.h"

#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Total order of keys: negative, zero or positive like strcmp. Key types
// with an order of their own specialise it.
template <typename K>
struct TAVLKeyOrder
{
    static int Compare(const K& a, const K& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

// A map entry: the key, which does not change while the entry is in a tree,
// then the mapped value.
template <typename K, typename V>
struct TConstKeyPair
{
    K key;
    V value;

    TConstKeyPair() = default;
    // The mapped value made from args; none value-initialises it.
    template <typename... Args>
    explicit TConstKeyPair(const K& k, Args&&... args) : key(k), value(std::forward<Args>(args)...)
    {
    }
};

// How a tree finds the key inside its value: the value itself for sets, the
// key field for maps.
template <typename Value, typename K>
struct TAVLKeyOf
{
    static const K& Get(const Value& value) { return value; }
    static Value Make(const K& key) { return Value(key); }
};

template <typename K, typename V>
struct TAVLKeyOf<TConstKeyPair<K, V>, K>
{
    static const K& Get(const TConstKeyPair<K, V>& value) { return value.key; }
    template <typename... Args>
    static TConstKeyPair<K, V> Make(const K& key, Args&&... args)
    {
        return TConstKeyPair<K, V>(key, std::forward<Args>(args)...);
    }
};

template <typename Value, typename K, typename Alloc>
class AVLtree
{
public:
    static constexpr int kMaxHeight = 48;
    static constexpr uint8_t kMaxPins = 255;

    struct AVLitem
    {
        AVLitem* parent = nullptr;
        AVLitem* child[2] = {nullptr, nullptr};  // left, right
        int32_t stamp = 0;                       // the tree's version right after insertion
        Value value;
        int8_t balance = 0;                      // right height minus left height
        uint8_t pins = 1;                        // the tree's reference plus iterators

        template <typename... Args>
        explicit AVLitem(const K& key, Args&&... args)
            : value(TAVLKeyOf<Value, K>::Make(key, std::forward<Args>(args)...))
        {
        }
        const K& Key() const { return TAVLKeyOf<Value, K>::Get(value); }
    };

    // Result of Insert: the value in the tree and whether its key was there.
    struct InsertResult
    {
        Value* value;
        bool existed;

        Value* operator->() const { return value; }
        Value& operator*() const { return *value; }
    };

    class Iterator;

    AVLtree() = default;
    AVLtree(const AVLtree& other) { CopyFrom(other); }
    AVLtree& operator=(const AVLtree& other)
    {
        if (this != &other)
        {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    AVLtree(AVLtree&& other) noexcept { TakeFrom(other); }
    AVLtree& operator=(AVLtree&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }

    // Releases every item as Clear does; iterators must not outlive the tree.
    ~AVLtree()
    {
        Clear();
        FreeStuck();
    }

    uint32_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Version() const { return m_version; }
    int Height() const { return m_height; }
    uint8_t LiveIterators() const { return m_liveIterators; }
    AVLitem* Root() const { return m_root; }

    // The value with an equal key, or null.
    Value* Find(const K& key) const
    {
        AVLitem* item = m_root;
        while (item)
        {
            int c = TAVLKeyOrder<K>::Compare(key, item->Key());
            if (c == 0)
                return &item->value;
            item = item->child[c > 0];
        }
        return nullptr;
    }

    bool Contains(const K& key) const { return Find(key) != nullptr; }

    // Find-or-insert. A new item holds a copy of the key and, in maps, a
    // mapped value made from args: none gives a default-constructed value
    // for the caller to fill; with args the value is made once, not made
    // empty and then assigned. An existing key's value is left as it is and
    // args are not touched (an rvalue argument is still the caller's).
    // Inserting an existing key changes neither the count nor the version.
    template <typename... Args>
    InsertResult Insert(const K& key, Args&&... args)
    {
        // Down to the key, or to the leaf it goes under. The way back up is
        // the parent links, so the descent records nothing.
        AVLitem* parent = nullptr;
        int dir = 0;
        for (AVLitem* item = m_root; item; item = item->child[dir])
        {
            const int c = TAVLKeyOrder<K>::Compare(key, item->Key());
            if (c == 0)
                return {&item->value, true};
            parent = item;
            dir = c > 0;
        }

        AVLitem* fresh = new (Alloc::allocate(sizeof(AVLitem))) AVLitem(key, std::forward<Args>(args)...);
        fresh->stamp = int32_t(uint32_t(m_version) + 1);
        if (!parent)
            m_root = fresh;
        else
            Link(parent, dir, fresh);
        ++m_count;
        m_version = fresh->stamp;

        // Up from the new leaf while the subtree below grew; a rotation ends it.
        bool grew = true;
        for (AVLitem *below = fresh, *node = parent; node && grew; below = node, node = node->parent)
        {
            const int side = node->child[1] == below;
            const int s = side ? 1 : -1;
            if (node->balance == 0)
            {
                node->balance = int8_t(s);
            }
            else if (node->balance == -s)
            {
                node->balance = 0;
                grew = false;
            }
            else
            {
                AVLitem* c = node->child[side];
                if (c->balance == s)
                    RotateOnce(node, side);
                else if (s < 0)
                    RotateLeftRight(node);
                else
                    RotateRightLeft(node);
                grew = false;
            }
        }
        if (grew)
            ++m_height;
        return {&fresh->value, false};
    }

    // Removes the item with an equal key; true when there was one. The item
    // is destroyed at once unless an iterator pins it.
    bool Remove(const K& key)
    {
        AVLitem* path[kMaxHeight];
        int dirs[kMaxHeight];
        int depth = 0;
        AVLitem* item = Descend(key, path, dirs, depth);
        if (!item)
            return false;

        AVLitem* parent = item->parent;
        int parentDir = parent ? (parent->child[1] == item) : 0;
        if (!item->child[1] || !item->child[0])
        {
            AVLitem* replacement = item->child[1] ? item->child[1] : item->child[0];
            if (parent)
                Link(parent, parentDir, replacement);
            else
                SetRoot(replacement);
        }
        else
        {
            // The in-order predecessor takes the item's place, links and balance.
            int itemIndex = depth;
            path[depth] = item;
            dirs[depth] = 0;
            ++depth;
            AVLitem* pred = item->child[0];
            while (pred->child[1])
            {
                path[depth] = pred;
                dirs[depth] = 1;
                ++depth;
                pred = pred->child[1];
            }
            Link(pred->parent, pred->parent->child[1] == pred, pred->child[0]);
            Link(pred, 0, item->child[0]);
            Link(pred, 1, item->child[1]);
            pred->balance = item->balance;
            if (parent)
                Link(parent, parentDir, pred);
            else
                SetRoot(pred);
            path[itemIndex] = pred;
        }
        --m_count;
        m_version = int32_t(uint32_t(m_version) + 1);

        bool shrank = true;
        for (int i = depth - 1; i >= 0 && shrank; --i)
        {
            AVLitem* node = path[i];
            int s = dirs[i] ? 1 : -1;
            if (node->balance == s)
            {
                node->balance = 0;
            }
            else if (node->balance == 0)
            {
                node->balance = int8_t(-s);
                shrank = false;
            }
            else if (s > 0)
            {
                shrank = RebalanceLeftGrown(node);
            }
            else
            {
                shrank = RebalanceRightGrown(node);
            }
        }
        if (shrank)
            --m_height;

        item->parent = item->child[0] = item->child[1] = nullptr;
        Drop(item);
        return true;
    }

    // Releases every item of a non-empty tree (children before their parent,
    // left before right); pinned items live on until their iterators let go.
    // Clearing an empty tree changes nothing, not even the version.
    void Clear()
    {
        if (!m_root)
            return;
        DeleteSubtree(m_root);
        m_root = nullptr;
        m_count = 0;
        m_height = 0;
        m_version = int32_t(uint32_t(m_version) + 1);
    }

    Iterator begin() const { return Iterator(*this); }
    static Iterator end() { return Iterator(); }
    static Iterator End() { return Iterator(); }

    // Positioned on the smallest item and bound to the tree (Next advances,
    // operator* reads the value). Iterators belong to the tree's thread and
    // must not outlive the tree.
    class Iterator
    {
    public:
        // The end iterator, bound to no tree.
        Iterator() = default;

        explicit Iterator(const AVLtree& tree) { First(tree); }

        Iterator(const Iterator& other) { CopyFrom(other); }
        Iterator& operator=(const Iterator& other)
        {
            if (this != &other)
            {
                Unbind();
                CopyFrom(other);
            }
            return *this;
        }
        ~Iterator() { Unbind(); }

        void First(const AVLtree& tree)
        {
            Unbind();
            m_tree = const_cast<AVLtree*>(&tree);
            if (m_tree->m_liveIterators < kMaxPins)
                ++m_tree->m_liveIterators;
            m_startVersion = m_seenVersion = m_tree->m_version;
            AVLitem* item = m_tree->m_root;
            if (!item)
            {
                m_end = true;
                return;
            }
            while (item->child[0])
                item = item->child[0];
            Settle(item);
        }

        bool AtEnd() const { return m_end; }
        Value& operator*() const { return m_item->value; }
        Value* operator->() const { return &m_item->value; }
        const K& Key() const { return m_key; }

        void Next()
        {
            if (m_end)
                return;
            if (m_tree->m_version != m_seenVersion)
            {
                Unpin(m_item);
                m_item = nullptr;
                m_seenVersion = m_tree->m_version;
                AVLitem* last = nullptr;
                AVLitem* item = m_tree->m_root;
                while (item)
                {
                    last = item;
                    int c = TAVLKeyOrder<K>::Compare(m_key, item->Key());
                    if (c == 0)
                        break;
                    item = item->child[c > 0];
                }
                if (!last)
                {
                    m_end = true;
                    return;
                }
                if (!item)
                {
                    // Our item is gone: landing on the next greater key is the advance.
                    if (TAVLKeyOrder<K>::Compare(last->Key(), m_key) < 0)
                        last = SkipNew(Successor(last));
                    Settle(last);
                    return;
                }
                Pin(item);
                m_item = item;
            }
            AVLitem* next = SkipNew(Successor(m_item));
            Unpin(m_item);
            m_item = nullptr;
            Settle(next);
        }

        Iterator& operator++()
        {
            Next();
            return *this;
        }

        // Equal when both are at the end, or neither is and their keys are
        // equal; items are never compared by address.
        bool operator==(const Iterator& other) const
        {
            if (m_end != other.m_end)
                return false;
            return m_end || TAVLKeyOrder<K>::Compare(m_key, other.m_key) == 0;
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        AVLitem* SkipNew(AVLitem* item) const
        {
            while (item && int32_t(uint32_t(item->stamp) - uint32_t(m_startVersion)) > 0)
                item = Successor(item);
            return item;
        }

        void Settle(AVLitem* item)
        {
            if (!item)
            {
                m_end = true;
                return;
            }
            Pin(item);
            m_item = item;
            m_key = item->Key();
            m_end = false;
        }

        void CopyFrom(const Iterator& other)
        {
            m_tree = other.m_tree;
            m_item = other.m_item;
            m_seenVersion = other.m_seenVersion;
            m_startVersion = other.m_startVersion;
            m_key = other.m_key;
            m_end = other.m_end;
            if (m_tree && m_tree->m_liveIterators < kMaxPins)
                ++m_tree->m_liveIterators;
            if (m_item)
                Pin(m_item);
        }

        void Unbind()
        {
            if (m_item)
                Unpin(m_item);
            m_item = nullptr;
            if (m_tree && m_tree->m_liveIterators > 0 && m_tree->m_liveIterators < kMaxPins)
                --m_tree->m_liveIterators;
            m_tree = nullptr;
            m_end = true;
        }

        AVLitem* m_item = nullptr;
        AVLtree* m_tree = nullptr;
        int32_t m_seenVersion = 0;
        int32_t m_startVersion = 0;
        K m_key{};
        bool m_end = true;
    };

    // In-order successor through the parent links, or null.
    static AVLitem* Successor(AVLitem* item)
    {
        if (item->child[1])
        {
            item = item->child[1];
            while (item->child[0])
                item = item->child[0];
            return item;
        }
        while (item->parent && item->parent->child[1] == item)
            item = item->parent;
        return item->parent;
    }

    // A pin saturates at 255 rather than wrap: the item's count is then lost,
    // so once out of the tree it is kept until the tree itself dies (which no
    // iterator may outlive) instead of being freed under its iterators.
    static void Pin(AVLitem* item)
    {
        assert(item->pins < kMaxPins && "more than 254 iterators on one tree item");
        if (item->pins < kMaxPins)
            ++item->pins;
    }

    static void Unpin(AVLitem* item) { Release(item); }

private:
    static void Release(AVLitem* item)
    {
        if (item->pins == kMaxPins)
            return;
        if (--item->pins == 0)
        {
            item->~AVLitem();
            Alloc::free(item);
        }
    }

    // The tree lets go of an item it no longer holds.
    void Drop(AVLitem* item)
    {
        if (item->pins == kMaxPins)
        {
            item->child[0] = m_stuck;
            m_stuck = item;
            return;
        }
        Release(item);
    }

    void FreeStuck()
    {
        while (m_stuck)
        {
            AVLitem* next = m_stuck->child[0];
            m_stuck->~AVLitem();
            Alloc::free(m_stuck);
            m_stuck = next;
        }
    }

    // Post-order release of everything below and including item.
    void DeleteSubtree(AVLitem* item)
    {
        if (item->child[0])
            DeleteSubtree(item->child[0]);
        if (item->child[1])
            DeleteSubtree(item->child[1]);
        item->parent = item->child[0] = item->child[1] = nullptr;
        Drop(item);
    }

    // Walks from the root towards key, recording every item passed and the
    // side taken below it; returns the item with an equal key (not recorded)
    // or null with the path ending at the leaf where key would go.
    AVLitem* Descend(const K& key, AVLitem** path, int* dirs, int& depth) const
    {
        AVLitem* item = m_root;
        while (item)
        {
            int c = TAVLKeyOrder<K>::Compare(key, item->Key());
            if (c == 0)
                return item;
            path[depth] = item;
            dirs[depth] = c > 0;
            ++depth;
            item = item->child[c > 0];
        }
        return nullptr;
    }

    static void Link(AVLitem* parent, int dir, AVLitem* child)
    {
        parent->child[dir] = child;
        if (child)
            child->parent = parent;
    }

    void SetRoot(AVLitem* item)
    {
        m_root = item;
        if (item)
            item->parent = nullptr;
    }

    void Replace(AVLitem* parent, AVLitem* oldTop, AVLitem* newTop)
    {
        if (!parent)
            SetRoot(newTop);
        else
            Link(parent, parent->child[1] == oldTop, newTop);
    }

    // Child c on side dir takes node's place; balances are the caller's.
    AVLitem* RotateOnce(AVLitem* node, int dir)
    {
        AVLitem* parent = node->parent;
        AVLitem* c = node->child[dir];
        Link(node, dir, c->child[!dir]);
        Link(c, !dir, node);
        Replace(parent, node, c);
        node->balance = c->balance = 0;
        return c;
    }

    // The grandchild g on the inner side takes node's place with node and c
    // as its children.
    AVLitem* RotateTwice(AVLitem* node, int dir)
    {
        AVLitem* parent = node->parent;
        AVLitem* c = node->child[dir];
        AVLitem* g = c->child[!dir];
        Link(node, dir, g->child[!dir]);
        Link(c, !dir, g->child[dir]);
        Link(g, !dir, node);
        Link(g, dir, c);
        Replace(parent, node, g);
        AVLitem* left = g->child[0];
        AVLitem* right = g->child[1];
        left->balance = g->balance == 1 ? -1 : 0;
        right->balance = g->balance == -1 ? 1 : 0;
        g->balance = 0;
        return g;
    }

    AVLitem* RotateLeftRight(AVLitem* node) { return RotateTwice(node, 0); }
    AVLitem* RotateRightLeft(AVLitem* node) { return RotateTwice(node, 1); }

    // After a removal the right side of node got lower while node leaned
    // left (the same step as a left side that grew). True when the subtree
    // got lower.
    bool RebalanceLeftGrown(AVLitem* node) { return RebalanceAfterRemoval(node, 1); }
    bool RebalanceRightGrown(AVLitem* node) { return RebalanceAfterRemoval(node, -1); }

    bool RebalanceAfterRemoval(AVLitem* node, int s)
    {
        int heavy = s > 0 ? 0 : 1;
        AVLitem* c = node->child[heavy];
        if (c->balance == s)
        {
            RotateTwice(node, heavy);
            return true;
        }
        bool balanced = c->balance == 0;
        RotateOnce(node, heavy);
        if (balanced)
        {
            c->balance = int8_t(s);
            node->balance = int8_t(-s);
            return false;
        }
        return true;
    }

    void CopyFrom(const AVLtree& other)
    {
        for (Iterator it(other); !it.AtEnd(); it.Next())
        {
            InsertResult r = Insert(TAVLKeyOf<Value, K>::Get(*it));
            *r.value = *it;
        }
    }

    void TakeFrom(AVLtree& other)
    {
        m_root = other.m_root;
        m_count = other.m_count;
        m_height = other.m_height;
        m_version = int32_t(uint32_t(m_version) + 1);
        other.m_root = nullptr;
        other.m_count = 0;
        other.m_height = 0;
        other.m_version = int32_t(uint32_t(other.m_version) + 1);
    }

    AVLitem* m_root = nullptr;
    AVLitem* m_stuck = nullptr;  // saturated items out of the tree, freed with it
    uint32_t m_count = 0;
    int32_t m_version = 0;
    uint8_t m_liveIterators = 0;
    int8_t m_height = 0;
};

// An ordered set whose value is its key (default tag 16).
template <typename T, typename Alloc = TaggedAllocator<16>>
using TSet = AVLtree<T, T, Alloc>;

// An ordered map of TConstKeyPair entries (default tag 15).
template <typename K, typename V, typename Alloc = TaggedAllocator<15>>
using TMap = AVLtree<TConstKeyPair<K, V>, K, Alloc>;
