// The median build's order (KdMedianOrder) against the rule it follows:
// every level stable-sorts its range on its axis, ties keeping the parent
// level's order, and takes the middle. The sets tie often, hold zeros of
// both signs, repeat whole positions or come sorted, and their sizes lie
// around the ranges where the selection changes method.

#include "navigation/KdMedianOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
    float AxisCoord(const Vec3& p, uint32_t axis)
    {
        return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    }

    // Writes the nodes parent first, then the whole left half, then the right. The range is passed
    // by value: each level sorts its own copy, and the children inherit that order for their ties.
    // With x values 3, 1, 2 the sorted indices are 1, 2, 0, so the order becomes 2, 1, 0 and the
    // first split is 2.
    void RuleOrder(const std::vector<Vec3>& points, std::vector<uint32_t> range, uint32_t axis,
                   std::vector<uint32_t>& order, std::vector<float>& splits)
    {
        if (range.empty())
            return;
        // -0.0 and 0.0 compare as equal, so they count as a tie and keep the parent's order.
        std::stable_sort(range.begin(), range.end(), [&](uint32_t l, uint32_t r) {
            return AxisCoord(points[l], axis) < AxisCoord(points[r], axis);
        });
        // An even range takes the upper middle: of four points the third, leaving two on the left
        // and one on the right.
        const size_t m = range.size() / 2;
        order.push_back(range[m]);
        splits.push_back(AxisCoord(points[range[m]], axis));
        const uint32_t next = (axis + 1) % 3;
        // The middle belongs to neither half, so each point is written exactly once and the
        // recursion ends.
        RuleOrder(points, {range.begin(), range.begin() + long(m)}, next, order, splits);
        RuleOrder(points, {range.begin() + long(m) + 1, range.end()}, next, order, splits);
    }

    struct SPointSet
    {
        const char* name;
        std::function<Vec3(uint32_t i, uint32_t count, std::mt19937& random)> point;
    };

    TEST(KdMedianOrderTest, FollowsStableSortsLevelByLevel)
    {
        // Gives -1, -0.5, 0, 0.5 or 1. The remainder is made signed before 2 is taken off, as an
        // unsigned value would wrap.
        const auto coarse = [](std::mt19937& random) { return float(int(random() % 5) - 2) * 0.5f; };
        const std::vector<SPointSet> sets = {
            {"coarse lattice, zeros of both signs",
             [&](uint32_t, uint32_t, std::mt19937& random) {
                 // Zeros come out of the lattice positive; about half of those in x and y are then
                 // turned negative.
                 const float x = coarse(random);
                 const float y = coarse(random);
                 return Vec3(x == 0.0f && random() % 2 ? -0.0f : x, y == 0.0f && random() % 2 ? -0.0f : y,
                             coarse(random));
             }},
            {"five positions repeated",
             [](uint32_t, uint32_t, std::mt19937& random) {
                 // y falls as x rises, and k = 0 gives a negative zero in y.
                 const float k = float(random() % 5);
                 return Vec3(k, -k, k * 0.25f);
             }},
            {"distinct",
             [](uint32_t, uint32_t, std::mt19937& random) {
                 std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
                 return Vec3(any(random), any(random), any(random));
             }},
            {"rows of a grid with a wave in z",
             [](uint32_t i, uint32_t, std::mt19937& random) {
                 std::uniform_real_distribution<float> wave(0.0f, 0.3f);
                 // Rows hold 37 points, an odd number, so the half step alternates along a row and
                 // also between rows: point 0 has x 0, point 37 has x 0.5.
                 return Vec3(float(i % 37) + (i % 2 ? 0.5f : 0.0f), float(i / 37), wave(random));
             }},
            {"sorted on x", [](uint32_t i, uint32_t, std::mt19937&) { return Vec3(float(i), 0.0f, 0.0f); }},
            {"sorted backwards on every axis",
             [](uint32_t i, uint32_t count, std::mt19937&) {
                 const float k = float(count - i);
                 return Vec3(k, k, k);
             }},
            {"organ pipe",
             [](uint32_t i, uint32_t count, std::mt19937&) {
                 // x climbs to the middle and falls again; for 8 points it is 0, 1, 2, 3, 4, 3, 2,
                 // 1, so most values come in pairs far apart.
                 return Vec3(float(std::min(i, count - i)), float(i % 7), 1.0f);
             }},
            {"all equal", [](uint32_t, uint32_t, std::mt19937&) { return Vec3(2.0f, 2.0f, 2.0f); }},
        };
        for (const SPointSet& set : sets)
        {
            for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 16u, 17u, 100u, 255u, 256u, 257u, 1000u, 4099u})
            {
                // Seeded by the size, so a failing case repeats with the same points.
                std::mt19937 random(count);
                std::vector<Vec3> points;
                for (uint32_t i = 0; i < count; ++i)
                    points.push_back(set.point(i, count, random));
                // The first level's ties fall back on the input order, hence the rising indices.
                std::vector<uint32_t> all(count);
                for (uint32_t i = 0; i < count; ++i)
                    all[i] = i;
                for (uint32_t axis = 0; axis < 3; ++axis)
                {
                    std::vector<uint32_t> ruleOrder;
                    std::vector<float> ruleSplits;
                    RuleOrder(points, all, axis, ruleOrder, ruleSplits);
                    // Both outputs need one entry per point, because every point becomes the
                    // middle of exactly one range.
                    std::vector<uint32_t> order(count);
                    std::vector<float> splits(count);
                    PathLib::KdMedianOrder(points.data(), count, axis, order.data(), splits.data());
                    ASSERT_EQ(order, ruleOrder) << set.name << ", " << count << " points, axis " << axis;
                    // Bit for bit: a split keeps the sign of its zero.
                    ASSERT_EQ(std::memcmp(splits.data(), ruleSplits.data(), count * sizeof(float)), 0)
                        << set.name << ", " << count << " points, axis " << axis;
                }
            }
        }
    }
}
