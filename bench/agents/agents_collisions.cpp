// The creature tests over 1,000 moving creatures: TestPoint and TestLine
// through the x-sorted slice against a scan of every agent with the same
// test (the goal: at least 10 times faster), and UpdateAgentPosition for
// 1,000 creatures among 100 zones.
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kCreatures = 1000;
constexpr float kSide = 500.0f;

// The generator has a fixed seed, so each benchmark that builds a level gets the same creatures
// and probes, and the slice and scan times can be compared.
struct SLevel
{
    SLevel()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> coordinate(0.0f, kSide);
        for (int i = 0; i < kCreatures; ++i)
        {
            agents.push_back(CMoveAgent::Create(manager, uint32_t(i + 1), CREATURE));
            agents.back()->SetPosition(Vec3(coordinate(random), coordinate(random), 0.0f));
        }
        for (int i = 0; i < 200; ++i)
            probes.push_back(Vec3(coordinate(random), coordinate(random), 0.0f));
    }
    ~SLevel() { agents.clear(); }

    // The order of the members matters: the manager refers to the environment and the pathfinder,
    // and the agents are created in the manager. Destruction runs in reverse, so each outlives its
    // users.
    IAgentsEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
    std::vector<std::unique_ptr<CMoveAgent>> agents;
    std::vector<Vec3> probes;
};

// The same precise test as the manager's, over every agent.
bool ScanPoint(const std::vector<std::unique_ptr<CMoveAgent>>& agents, const Vec3& point, float radius)
{
    for (const auto& agent : agents)
    {
        const Vec3 p = agent->GetPosition();
        // Agents more than 2 units above or below the point are ignored, whatever their radius.
        if (p.z < point.z - 2.0f || p.z > point.z + 2.0f)
            continue;
        const float dx = p.x - point.x;
        const float dy = p.y - point.y;
        const float touch = radius + agent->GetRadius();
        // Compares squares to avoid a root. With a probe radius of 0.5 and an agent radius of 0.5,
        // touch is 1.0, so a distance of exactly 1.0 already counts as a hit. The result true
        // means the point is free.
        if (dx * dx + dy * dy <= touch * touch)
            return false;
    }
    return true;
}

void BM_TestPointSlice(benchmark::State& state)
{
    SLevel level;
    // Walks through the 200 probes in turn and starts over, so the time is an average over many
    // places.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(level.manager.TestPoint(level.probes[i++ % level.probes.size()], 0.5f, -1));
}
BENCHMARK(BM_TestPointSlice);

void BM_TestPointScanAll(benchmark::State& state)
{
    SLevel level;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanPoint(level.agents, level.probes[i++ % level.probes.size()], 0.5f));
}
BENCHMARK(BM_TestPointScanAll);

void BM_TestLineSlice(benchmark::State& state)
{
    SLevel level;
    size_t i = 0;
    for (auto _ : state)
    {
        const Vec3& a = level.probes[i++ % level.probes.size()];
        benchmark::DoNotOptimize(level.manager.TestLine(a, a + Vec3(3.0f, 2.0f, 0.0f), 0.5f, -1));
    }
}
BENCHMARK(BM_TestLineSlice);

void BM_TestLineScanAll(benchmark::State& state)
{
    // A scan of every agent with the segment test (the slice's own test).
    SLevel level;
    size_t i = 0;
    for (auto _ : state)
    {
        const Vec3& a = level.probes[i++ % level.probes.size()];
        const Vec3 b = a + Vec3(3.0f, 2.0f, 0.0f);
        bool free = true;
        for (const auto& agent : level.agents)
        {
            const Vec3 p = agent->GetPosition();
            const float dx = b.x - a.x, dy = b.y - a.y;
            // Projects the agent onto the segment: t is 0 at a and 1 at b. With a at (0, 0), b at
            // (3, 2) and an agent at (6, 4), t is 26 / 13 = 2, clamped to 1, so the distance is
            // measured to b. The offset is fixed, so the divisor stays near 13 and cannot be zero.
            float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
            const float touch = 0.5f + agent->GetRadius();
            if (ex * ex + ey * ey <= touch * touch)
            {
                free = false;
                // Stops at the first hit, as ScanPoint does, so a blocked probe costs less than a
                // free one.
                break;
            }
        }
        benchmark::DoNotOptimize(free);
    }
}
BENCHMARK(BM_TestLineScanAll);

void BM_UpdateAgentPositionAmongZones(benchmark::State& state)
{
    SLevel level;
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coordinate(0.0f, kSide);
    for (int i = 0; i < 100; ++i)
    {
        // Each zone is a 30 x 30 square, with its corners at z -1 and so below the creatures,
        // which stand at 0. Zones are placed at random and may overlap.
        auto* zone = static_cast<CTriggerZone*>(level.manager.CreateZone(TRIGGER_TYPE_DEFAULT, -1));
        const float x = coordinate(random), y = coordinate(random);
        zone->SetHeight(4.0f);
        for (Vec3 p : {Vec3(x, y, -1.0f), Vec3(x + 30.0f, y, -1.0f), Vec3(x + 30.0f, y + 30.0f, -1.0f),
                       Vec3(x, y + 30.0f, -1.0f)})
            zone->AddPoint(p);
    }
    float step = 0.1f;
    for (auto _ : state)
    {
        for (auto& agent : level.agents)
        {
            Vec3 p = agent->GetPosition();
            p.x += step;
            agent->SetPosition(p);
        }
        // Reversing the step moves the creatures 0.1 forward and then back, so they stay around
        // their starting places however many iterations run.
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_UpdateAgentPositionAmongZones);
} // namespace
