// The median build's order by selection: each level moves its median into
// place, the items before it in the level's order below it and the rest
// above, then hands its two parts to the next level with their keys
// rewritten for the next axis.
//
// An item's key is one 128-bit number (its coordinates as integers that
// order as the floats do, in the level's order, then its position in the
// given list), so a comparison is one compare of the entry as it lies and
// does not branch on a grid's many equal coordinates.

#include "navigation/KdMedianOrder.h"

#include "core/DynArray.h"
#include "core/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace PathLib
{
    namespace
    {
        // Ranges this short are sorted by insertion.
        constexpr uint32_t kShortRange = 8;
        // Ranges this long take their pivot from a sample (see Select).
        constexpr uint32_t kSampledRange = 256;

        // An unsigned integer that orders as the float does (finite values;
        // -0 and +0 equal, as they compare).
        uint32_t OrderKey(float value)
        {
            uint32_t bits = 0;
            if (value != 0.0f)
                std::memcpy(&bits, &value, sizeof bits);
            return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        }

        // An item's key at one level, most significant lane last: the
        // position in the given list, the grandparent axis's coordinate, the
        // parent's, this level's axis's. (Laid out so, the key is the
        // entry's 16 bytes as they lie on a little-endian machine, which
        // compilers see.)
        struct SEntry
        {
            uint32_t lane[4];
        };
        enum : uint32_t
        {
            kPositionLane,
            kGrandparentLane,
            kParentLane,
            kAxisLane
        };

        // The key two levels down and more: every coordinate takes part.
        struct SFullKey
        {
            unsigned __int128 operator()(const SEntry& e) const
            {
                return static_cast<unsigned __int128>(uint64_t(e.lane[kAxisLane]) << 32 | e.lane[kParentLane]) << 64 |
                       (uint64_t(e.lane[kGrandparentLane]) << 32 | e.lane[kPositionLane]);
            }
        };
        // The key of the top two levels: the coordinates of levels that do
        // not exist take no part (masked to equal).
        struct STopKey
        {
            uint32_t parentMask;

            explicit STopKey(uint32_t depth) : parentMask(depth >= 1 ? ~0u : 0u) {}
            unsigned __int128 operator()(const SEntry& e) const
            {
                const uint64_t high = uint64_t(e.lane[kAxisLane]) << 32 | (e.lane[kParentLane] & parentMask);
                return static_cast<unsigned __int128>(high) << 64 | e.lane[kPositionLane];
            }
        };

        // Moves the entry of rank m (by key, a total order) to m, the ones
        // before it in the order below it and the rest above; what ends up
        // where depends only on the sets, so the tree does not depend on how
        // the selection goes.
        //
        // Quickselect with a partition that does not branch on the
        // comparison (half of its outcomes are a coin toss, which a branch
        // predictor loses). A long range takes as its pivot the entry that
        // has rank m within a window of about n^(2/3) entries around m (Floyd
        // and Rivest's sampling, the window selected the same way): the
        // first pass then halves the range and the second leaves m in a
        // short part: about 1.7 n entries visited where a median of three
        // visits 2.6 n. std::nth_element finishes a range that shrinks too
        // slowly, so the worst case stays n log n.
        template <typename Key>
        void Select(SEntry* entries, uint32_t count, uint32_t m, const Key& key)
        {
            uint32_t low = 0;
            uint32_t high = count;
            for (uint32_t rounds = 2 * (32 - __builtin_clz(count)); high - low > kShortRange; --rounds)
            {
                if (rounds == 0)
                {
                    std::nth_element(entries + low, entries + m, entries + high,
                                     [&key](const SEntry& l, const SEntry& r) { return key(l) < key(r); });
                    return;
                }
                const uint32_t n = high - low;
                const uint32_t last = high - 1;
                uint32_t pivotAt;
                if (n >= kSampledRange)
                {
                    // The window leans away from the nearer end of the range
                    // by about a standard deviation, so that m falls on the
                    // shorter side of the pivot.
                    const double z = std::log(double(n));
                    const double s = 0.5 * std::exp(2.0 * z / 3.0);
                    const double i = double(m - low);
                    const double side = i * 2 < n ? -1.0 : i * 2 > n ? 1.0 : 0.0;
                    const double lean = 0.5 * std::sqrt(z * s * (n - s) / n) * side;
                    const double from = std::max(double(low), double(m) - i * s / n + lean);
                    const double to = std::min(double(last), double(m) + (n - i) * s / n + lean);
                    const uint32_t first = std::min(m, uint32_t(from));
                    const uint32_t end = std::max(m, uint32_t(to)) + 1;
                    Select(entries + first, end - first, m - first, key);
                    pivotAt = m;
                }
                else
                {
                    // Median of three.
                    const uint32_t mid = low + n / 2;
                    if (key(entries[mid]) < key(entries[low]))
                        std::swap(entries[mid], entries[low]);
                    if (key(entries[last]) < key(entries[mid]))
                    {
                        std::swap(entries[last], entries[mid]);
                        if (key(entries[mid]) < key(entries[low]))
                            std::swap(entries[mid], entries[low]);
                    }
                    pivotAt = mid;
                }
                std::swap(entries[pivotAt], entries[last]);
                const auto pivot = key(entries[last]);
                // Entries [low, store) are below the pivot, [store, i) not.
                uint32_t store = low;
                for (uint32_t i = low; i < last; ++i)
                {
                    const SEntry entry = entries[i];
                    const bool below = key(entry) < pivot;
                    entries[i] = entries[store];
                    entries[store] = entry;
                    store += below ? 1 : 0;
                }
                std::swap(entries[store], entries[last]);
                if (m < store)
                    high = store;
                else if (m > store)
                    low = store + 1;
                else
                    return;
            }
            // A short range: insertion sort.
            for (uint32_t i = low + 1; i < high; ++i)
            {
                const SEntry entry = entries[i];
                const auto k = key(entry);
                uint32_t j = i;
                for (; j > low && k < key(entries[j - 1]); --j)
                    entries[j] = entries[j - 1];
                entries[j] = entry;
            }
        }

        // The entries' keys for the next axis, whose coordinate is the
        // grandparent's of this level: this axis's becomes the parent's and
        // the parent's the grandparent's.
        void RotateKeys(SEntry* entries, uint32_t count)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const SEntry e = entries[i];
                entries[i] = {
                    {e.lane[kPositionLane], e.lane[kParentLane], e.lane[kAxisLane], e.lane[kGrandparentLane]}};
            }
        }

        // The float of a key: exact but for zero, whose sign the key lost.
        float KeyValue(uint32_t key)
        {
            const uint32_t bits = (key & 0x80000000u) != 0 ? key & 0x7FFFFFFFu : ~key;
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }

        struct SOut
        {
            const Vec3* positions;
            uint32_t* order;
            float* splits;

            // The entry's item at place at, split on axis; lane holds its
            // coordinate on that axis.
            void Put(const SEntry& entry, uint32_t lane, uint32_t axis, uint32_t at) const
            {
                const uint32_t item = entry.lane[kPositionLane];
                order[at] = item;
                // Both zeros have one key; only the position knows which it is.
                const uint32_t key = entry.lane[lane];
                const Vec3& p = positions[item];
                splits[at] = key != OrderKey(0.0f) ? KeyValue(key) : axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            }
        };

        // Writes the pre-order of the subtree over the entries (their keys
        // at that depth, the level split on axis) from place at on.
        void BuildOrder(SEntry* entries, uint32_t count, uint32_t axis, uint32_t depth, const SOut& out,
                        uint32_t at)
        {
            const uint32_t m = count / 2;
            if (count > 1)
            {
                if (depth >= 2)
                    Select(entries, count, m, SFullKey());
                else
                    Select(entries, count, m, STopKey(depth));
            }
            out.Put(entries[m], kAxisLane, axis, at);
            const uint32_t next = axis == 2 ? 0 : axis + 1;
            if (count <= 3)
            {
                // Children of one item each (half of all tree nodes are
                // leaves): the next axis's coordinate is this level's
                // grandparent's, read where it lies.
                if (count >= 2)
                    out.Put(entries[0], kGrandparentLane, next, at + 1);
                if (count == 3)
                    out.Put(entries[2], kGrandparentLane, next, at + 2);
                return;
            }
            RotateKeys(entries, count);
            BuildOrder(entries, m, next, depth + 1, out, at + 1);
            BuildOrder(entries + m + 1, count - m - 1, next, depth + 1, out, at + 1 + m);
        }
    }

    void KdMedianOrder(const Vec3* positions, uint32_t count, uint32_t axis, uint32_t* order, float* splits)
    {
        if (count == 0)
            return;
        TDynArray<SEntry, TaggedAllocator<MEMTAG_PATH>> entries;
        entries.Resize(count);
        const uint32_t a1 = axis == 0 ? 2 : axis - 1;
        const uint32_t a2 = a1 == 0 ? 2 : a1 - 1;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vec3& p = positions[i];
            const uint32_t key[3] = {OrderKey(p.x), OrderKey(p.y), OrderKey(p.z)};
            entries[i] = {{i, key[a2], key[a1], key[axis]}};
        }
        BuildOrder(entries.Data(), count, axis, 0, {positions, order, splits}, 0);
    }
}
