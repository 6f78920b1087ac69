// NPCs walking by steering over the navigation benchmarks' grid (its
// 64 x 64 corner, waypoints for radius 0.5) with 10 occluders:
// - one frame of 100 NPCs' behaviour updates (steering, the free control
//   state; no physics characters, so the physics step is not in it), each
//   NPC moved by its desired velocity after the frame. Goal: at most 1 ms a
//   frame on one core;
// - the neighbours of 1,000 NPCs found through the x-sorted slice
//   (LowerBoundX) against a scan of every agent. Goal: at least 5 times
//   faster.
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/NPCMoveBehavior.h"
#include "bench/navigation/NavigationBenchLevel.h"
#include "navigation/WaypointGraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace navbench;

constexpr float kRegion = 64.0f;
constexpr float kStep = 1.0f / 30.0f;

class CBenchEnvironment final : public IAgentsEnvironment
{
public:
    float GetGameTime() override { return gameTime; }
    float GetFrameTime() override { return kStep; }
    float gameTime = 0.0f;
};

struct SWalkers
{
    explicit SWalkers(int count)
    {
        // Create takes both counts as 16-bit values, so a region with more than 65,535 vertices or
        // triangles would wrap at these casts without a message.
        const std::vector<CNavmesh::CTriangleVertexes> region = RegionTriangles(grid, kRegion);
        pathfinder.GetNavmesh().Create(grid.vertices.data(), uint16_t(grid.vertices.size()), region.data(),
                                       uint16_t(region.size()));
        PathLib::SWaypointBuildParams params;
        params.radii.PushBack(0.5f);
        pathfinder.GenerateWaypoints(params);
        // A fixed seed draws the same occluders, starts and goals on each run, so timings from
        // different runs compare the same scene.
        std::mt19937 random(78);
        // Centres stay 2 away from the region's edge; an occluder reaches 1 to each side of its
        // centre, so its box lies wholly inside.
        std::uniform_real_distribution<float> coordinate(2.0f, kRegion - 2.0f);
        for (int i = 0; i < 10; ++i)
        {
            const Vec3 c(coordinate(random), coordinate(random), 0.0f);
            pathfinder.CreateOccluderFromBox(true, AABB(Vec3(-1.0f, -1.0f, -1.0f), Vec3(1.0f, 1.0f, 2.0f)), c, 0);
        }
        pathfinder.FinalizeMapLoad();
        CNavmesh& mesh = pathfinder.GetNavmesh();
        // Starts are drawn until enough pass TestPoint. The attempt limit ends the loop when free
        // room is scarce, and then there are fewer agents than asked for, so later code goes by
        // agents.size() and not by count.
        for (int attempt = 0; attempt < 100000 && int(agents.size()) < count; ++attempt)
        {
            const Vec3 a(coordinate(random), coordinate(random), 0.15f);
            if (!mesh.TestPoint(a, 0.5f, 0))
                continue;
            agents.push_back(CMoveAgent::Create(manager, uint32_t(agents.size() + 1), CREATURE));
            CMoveAgent& agent = *agents.back();
            agent.SetPosition(a);
            // Goals run parallel to agents, one pushed for each. Unlike the start, a goal is not
            // tested against the mesh, so it may fall inside an occluder's box.
            goals.push_back(Vec3(coordinate(random), coordinate(random), 0.15f));
        }
    }
    ~SWalkers() { agents.clear(); }

    // The cast is unchecked: it relies on agents created as CREATURE carrying a CNPCMoveBehavior.
    CNPCMoveBehavior& Npc(size_t i) const { return static_cast<CNPCMoveBehavior&>(*agents[i]->GetBehavior()); }

    // Every NPC that is not following a path gets a new goal.
    void Replan()
    {
        for (size_t i = 0; i < agents.size(); ++i)
            if (Npc(i).GetSteering().state != PathLib::PATH_FOLLOWING)
            {
                // Goals are reshuffled, not drawn anew. With 100 goals NPC 0 swaps with entry 3
                // and NPC 14 with entry 101 % 100 = 1; i * 6 + 3 is odd, so no NPC swaps with
                // itself. The partner's entry changes too, but this step gives it no task.
                std::swap(goals[i], goals[(i * 7 + 3) % goals.size()]);
                Npc(i).TaskMove(goals[i], 0, 0.5f, 0.0f, -1);
            }
    }

    SGrid grid;
    CQuiet quiet;
    CFileSystem fileSystem{"/nonexistent/corv-bench"};
    PathLib::CPathfindManager pathfinder{&fileSystem, &quiet};
    CBenchEnvironment environment;
    // The manager is built from references to the environment and the pathfinder, so both are
    // declared before it and destroyed after it.
    CAgentsManager manager{environment, pathfinder};
    std::vector<std::unique_ptr<CMoveAgent>> agents;
    std::vector<Vec3> goals;
};

void BM_SteerHundredNpcs(benchmark::State& state)
{
    SWalkers walkers(100);
    // The first tasks are given before the timed loop, so that the first frame already has goals
    // to steer to.
    walkers.Replan();
    for (auto _ : state)
    {
        walkers.environment.gameTime += kStep;
        // The environment and the pathfinder each hold a clock; both are set to the same time
        // before any agent updates.
        walkers.pathfinder.SetGameTime(walkers.environment.gameTime);
        for (auto& agent : walkers.agents)
            agent->PrePhysicsUpdate();
        // Moving the NPCs and the TaskMove calls in Replan fall outside the measured time.
        state.PauseTiming();
        // What the physics step would do: each NPC where its velocity goes.
        for (size_t i = 0; i < walkers.agents.size(); ++i)
        {
            CMoveAgent& agent = *walkers.agents[i];
            const Vec3 local = walkers.Npc(i).GetControlState();
            // The control state is in the agent's own frame and is rotated into the world before
            // it is added. A length of 1 moves the NPC 2/30, about 0.067, per frame.
            agent.SetPosition(agent.GetPosition() + agent.GetOrientation().Rotate(local) * (2.0f * kStep));
        }
        walkers.Replan();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walkers.agents.size()));
    // Counted after the last Replan, as a check on the run: a low number would mean that the
    // frames timed few walking NPCs.
    int following = 0;
    for (size_t i = 0; i < walkers.agents.size(); ++i)
        following += walkers.Npc(i).GetSteering().state == PathLib::PATH_FOLLOWING ? 1 : 0;
    state.counters["following"] = double(following);
    state.counters["npcs"] = double(walkers.agents.size());
}
BENCHMARK(BM_SteerHundredNpcs)->Unit(benchmark::kMicrosecond);

// The NPCs within 4 (plus the 5 of slack the steering keeps) of a point.
template <typename TAgents>
int CountNear(const TAgents& agents, uint32_t first, const Vec3& q)
{
    int found = 0;
    for (uint32_t i = first; i < agents.Count(); ++i)
    {
        const Vec3 p = agents[i]->GetPosition();
        // Stopping here is right only if agents are in ascending x. For q.x = 100 the caller
        // starts at x = 91 and the loop ends past 109: about 36 of 1,000 agents spread over 500,
        // instead of all of them.
        if (p.x > q.x + 9.0f)
            break;
        const float dx = p.x - q.x, dy = p.y - q.y;
        // Compares squares (20.25) to avoid a root. An agent standing at q itself is counted, as
        // it is in the full scan.
        found += dx * dx + dy * dy <= 4.5f * 4.5f ? 1 : 0;
    }
    return found;
}

struct SCrowd
{
    SCrowd()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(0.0f, 500.0f);
        for (int i = 0; i < 1000; ++i)
        {
            agents.push_back(CMoveAgent::Create(manager, uint32_t(i + 1), CREATURE));
            agents.back()->SetPosition(Vec3(coordinate(random), coordinate(random), 0.0f));
        }
    }
    ~SCrowd() { agents.clear(); }
    IAgentsEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
    std::vector<std::unique_ptr<CMoveAgent>> agents;
};

void BM_NeighboursSlice(benchmark::State& state)
{
    SCrowd crowd;
    const TDynArray<CMoveAgent*>& moving = crowd.manager.GetMovingAgents();
    size_t k = 0;
    for (auto _ : state)
    {
        const Vec3 q = crowd.agents[k]->GetPosition();
        benchmark::DoNotOptimize(CountNear(moving, crowd.manager.LowerBoundX(q.x - 9.0f), q));
        // Each pass queries from the next agent's position, so the time averages crowded and
        // sparse places, and the window cut short at the region's edges.
        k = (k + 1) % crowd.agents.size();
    }
}
BENCHMARK(BM_NeighboursSlice);

void BM_NeighboursScan(benchmark::State& state)
{
    SCrowd crowd;
    size_t k = 0;
    for (auto _ : state)
    {
        const Vec3 q = crowd.agents[k]->GetPosition();
        int found = 0;
        // Same distance test as CountNear but with no early end, so the two benchmarks differ in
        // how many agents they visit and not in what they count.
        for (const auto& agent : crowd.agents)
        {
            const Vec3 p = agent->GetPosition();
            const float dx = p.x - q.x, dy = p.y - q.y;
            found += dx * dx + dy * dy <= 4.5f * 4.5f ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
        k = (k + 1) % crowd.agents.size();
    }
}
BENCHMARK(BM_NeighboursScan);
} // namespace
