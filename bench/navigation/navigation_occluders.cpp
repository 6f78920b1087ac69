// Occluder queries on the benchmark level with 1,000 random occluders (small
// convex polygons, boxes and groups of two). The goal: the grid's
// TestSegment, TestCircle and FindNearestPoint at least 10 times faster than
// a loop over all occluders with the same pre-tests (compare each BM_Grid*
// with its BM_Loop*). The mesh's combined TestLine and FindSafeLocation are
// reported per second.

#include "NavigationBenchLevel.h"

#include "navigation/Occluder.h"
#include "navigation/OccluderGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>

namespace
{
    using namespace navbench;
    using PathLib::COccluder;
    using PathLib::SOccluderBoxTests;

    constexpr int kOccluders = 1000;

    // The base SLevel is complete before this constructor's body runs, so the mesh and its
    // occluder grid exist when the occluders are added.
    struct SScene : SLevel
    {
        SScene()
        {
            PathLib::COccluderGrid& grid = mesh.GetOccluderGrid();
            grid.EnsureCells();
            std::mt19937 random(1000);
            // Polygon corners lie at most 1.5 from their centre, so with centres at 2 or more a
            // single polygon stays at least 0.5 away from the lower borders.
            std::uniform_real_distribution<float> across(2.0f, kQuads - 2.0f), unit(0.0f, 1.0f);
            auto polygon = [&](Vec2 centre) {
                const float size = 0.3f + 1.2f * unit(random);
                // Gives 3 to 6 corners, as random() % 4 is 0 to 3.
                std::vector<float> angles(3 + random() % 4);
                for (float& a : angles)
                    a = 6.2831853f * unit(random);
                // Corners on one circle taken in order of angle form a convex outline; unsorted,
                // its edges could cross.
                std::sort(angles.begin(), angles.end());
                std::vector<Vec2> points;
                for (float a : angles)
                    points.push_back(centre + Vec2(std::cos(a), std::sin(a)) * size);
                auto occluder = std::make_unique<PathLib::CDynamicOccluder>();
                occluder->SetPolygon(points.data(), uint32_t(points.size()), -0.5f + unit(random), 2.0f);
                return occluder;
            };
            for (int i = 0; i < kOccluders; ++i)
            {
                const Vec2 centre(across(random), across(random));
                // Holds for i = 0, 20, ..., 980, giving 50 groups and 950 single polygons. A group
                // counts as one occluder of the 1,000 though it holds two polygons.
                if (i % 20 == 0)
                {
                    auto group = std::make_unique<PathLib::COccludersGroup>(false);
                    group->AddOccluder(polygon(centre));
                    group->AddOccluder(polygon(centre + Vec2(1.5f, 0.5f)));
                    // Ownership moves to the grid, so group is empty after this call.
                    grid.AddOccluder(std::move(group));
                }
                else
                {
                    grid.AddOccluder(polygon(centre));
                }
            }
        }

        // Every occluder in turn, as the grid would ask it without cells.
        template <typename Visit>
        bool AnyOccluder(Visit&& visit) const
        {
            const PathLib::COccluderGrid& grid = mesh.GetOccluderGrid();
            for (uint32_t i = 0; i < grid.GetOccluderCount(); ++i)
            {
                if (visit(*grid.GetOccluderAt(i)))
                    return true;
            }
            return false;
        }
    };

    SScene& Scene()
    {
        static SScene scene;
        return scene;
    }

    template <typename Query>
    void OverScenePairs(benchmark::State& state, Query query)
    {
        navbench::OverPairs(state, Scene(), query);
    }

    // Shared by the grid benchmarks and their loop partners, so that both sides answer the same
    // query; changing a value in one place alone would make the comparison meaningless.
    constexpr float kDisc = 0.75f;
    constexpr float kReach = 1.5f;
}

static void BM_GridTestSegment(benchmark::State& state)
{
    OverScenePairs(state, [](const Vec3& p, const Vec3& e) { return Scene().mesh.GetOccluderGrid().TestSegment(p, e, 0); });
}
BENCHMARK(BM_GridTestSegment);

static void BM_LoopTestSegment(benchmark::State& state)
{
    OverScenePairs(state, [](const Vec3& p, const Vec3& e) {
        // The visitor returns true for a blocking occluder, so the negated result means a free
        // segment, as with the grid's TestSegment. The tests short-circuit: the box test comes
        // first, and the exact TestLine runs only for occluders that pass it and have a zero
        // ignoreMask.
        return !Scene().AnyOccluder([&](COccluder& o) {
            return SOccluderBoxTests::MeetsSegment(o.box, p, e, 0.0f) && o.ignoreMask == 0 && !o.TestLine(p, e);
        });
    });
}
BENCHMARK(BM_LoopTestSegment);

static void BM_GridTestCircle(benchmark::State& state)
{
    OverScenePairs(state, [](const Vec3& p, const Vec3&) { return Scene().mesh.GetOccluderGrid().TestCircle(p, kDisc, 0); });
}
BENCHMARK(BM_GridTestCircle);

static void BM_LoopTestCircle(benchmark::State& state)
{
    OverScenePairs(state, [](const Vec3& p, const Vec3&) {
        return !Scene().AnyOccluder([&](COccluder& o) {
            // Same order as in the segment loop, with the disc against the box first. The first
            // occluder that rejects the location ends the walk.
            return SOccluderBoxTests::MeetsDisc(o.box, p, kDisc) && o.ignoreMask == 0 && !o.TestLocation(p, kDisc);
        });
    });
}
BENCHMARK(BM_LoopTestCircle);

static void BM_GridFindNearestPoint(benchmark::State& state)
{
    Vec3 out;
    OverScenePairs(state, [&out](const Vec3& p, const Vec3&) {
        return Scene().mesh.GetOccluderGrid().FindNearestPoint(p, kReach, out, 0);
    });
}
BENCHMARK(BM_GridFindNearestPoint);

static void BM_LoopFindNearestPoint(benchmark::State& state)
{
    Vec3 out;
    OverScenePairs(state, [&out](const Vec3& p, const Vec3&) {
        // Stays FLT_MAX when no occluder gives a nearer distance; out then keeps its value from an
        // earlier query.
        float best = FLT_MAX;
        Scene().AnyOccluder([&](COccluder& o) {
            if (SOccluderBoxTests::MeetsDisc(o.box, p, kReach) && o.ignoreMask == 0)
            {
                Vec3 nearest;
                const float distance = o.GetNearestPoint(p, kReach, nearest);
                // The strict comparison keeps the earlier occluder when two are equally near.
                if (distance < best)
                {
                    best = distance;
                    out = nearest;
                }
            }
            // The walk must go on after a hit, since a later occluder may be nearer. AnyOccluder's
            // own result is therefore ignored here.
            return false;
        });
        return best;
    });
}
BENCHMARK(BM_LoopFindNearestPoint);

// Asks the mesh rather than the occluder grid, so the time covers the combined query.
static void BM_CombinedTestLine(benchmark::State& state)
{
    OverScenePairs(state, [](const Vec3& p, const Vec3& e) { return Scene().mesh.TestLine(p, e, 0.5f, 0); });
}
BENCHMARK(BM_CombinedTestLine);

static void BM_FindSafeLocation(benchmark::State& state)
{
    // Lives outside the lambda, which writes to it by reference; the measured value is the call's
    // return value.
    Vec3 out;
    OverScenePairs(state, [&out](const Vec3& p, const Vec3&) { return Scene().mesh.FindSafeLocation(p, 0.5f, 2.0f, out, 0); });
}
BENCHMARK(BM_FindSafeLocation);
