// Flyers: FindPath between far corners of a 32 x 32 grid of overlapping
// flyer zones against a plain Dijkstra over the same crossings with
// std::priority_queue (the goal: at most 1.5 times its time), and the
// updates of 100 idling flyers per frame.
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/FlyerZoneGraph.h"
#include "agents/MoveAgent.h"
#include "world/TriggerZone.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <map>
#include <memory>
#include <queue>
#include <vector>

namespace
{
constexpr int kGridSide = 32;
constexpr float kCell = 10.0f;
constexpr float kOverlap = 2.0f;

// Flyer zones registered into a graph of their own.
class CGraphAgents : public IAgentsManager
{
public:
    // Passes zone registration straight on to the graph, so zones can be built without a full
    // agents manager. It keeps only a reference, so the graph must outlive it.
    explicit CGraphAgents(CFlyerZoneGraph& graph) : m_graph(graph) {}
    void RegisterFlyerZone(CFlyerZone& zone) override { m_graph.AddZone(zone); }
    void UnregisterFlyerZone(CFlyerZone& zone) override { m_graph.RemoveZone(zone); }

private:
    CFlyerZoneGraph& m_graph;
};

struct SFlyerGrid
{
    SFlyerGrid()
    {
        TDynArray<CFlyerZone*> all;
        for (int j = 0; j < kGridSide; ++j)
            for (int i = 0; i < kGridSide; ++i)
            {
                auto zone = std::make_unique<CFlyerZone>(agents);
                zone->SetId(uint32_t(zones.size() + 1) | 0xC0000000u);
                zone->SetGroupId(String("grid"));
                const float x = i * kCell;
                const float y = j * kCell;
                // Each square is 12 wide but placed every 10: the first spans 0 to 12 and the next
                // 10 to 22, sharing a strip 2 wide. Diagonal neighbours share a 2 x 2 corner.
                const float e = kCell + kOverlap;
                for (Vec3 p : {Vec3(x, y, 0), Vec3(x + e, y, 0), Vec3(x + e, y + e, 0), Vec3(x, y + e, 0)})
                    zone->AddPoint(p);
                zone->SetHeight(10.0f);
                zone->PostConstruction();
                // The list borrows the pointer while zones owns the object. Moving the unique_ptr
                // does not move the zone, so the address stays valid here and as a key in stateOf.
                all.PushBack(zone.get());
                zones.push_back(std::move(zone));
            }
        // BuildStates reads the zones' links, so the graph has to be built first.
        graph.Build(all);
        BuildStates();
    }

    // The plain search's graph: one state per link (entering link.node from
    // its zone), edges to the entered zone's other links.
    void BuildStates()
    {
        // All links are numbered before any edge is made, because an edge names a state that may
        // belong to a zone later in the list.
        for (auto& zone : zones)
            for (uint32_t k = 0; k < zone->links.Count(); ++k)
            {
                stateOf[{zone.get(), zone->links[k].node}] = int(states.size());
                states.push_back({zone.get(), zone->links[k].node});
            }
        edges.resize(states.size());
        for (size_t s = 0; s < states.size(); ++s)
        {
            ZoneAstar::CNode* to = states[s].second;
            uint32_t back = 0;
            // Finds the entered zone's own link back to the zone it was entered from. The loop has
            // no bound and relies on links being mutual.
            while (to->links[back].node != states[s].first)
                ++back;
            // Leaving by the crossing just used is left out. A zone with three links entered by
            // link 0 gets edges to links 1 and 2, whose lengths are looked up as (1, 2) and (1,
            // 3), since DistanceIndex is given link numbers raised by one.
            for (uint32_t k = 0; k < to->links.Count(); ++k)
                if (k != back)
                    edges[s].push_back({stateOf[{to, to->links[k].node}],
                                        to->distances[ZoneAstar::CNode::DistanceIndex(back + 1, k + 1)]});
        }
    }

    // Returns the length from start to the crossing that enters goal, without the way inside goal,
    // or -1 if goal cannot be reached. Only the cost is found; no path is recorded.
    float Dijkstra(CFlyerZone& from, ZoneAstar::CNode* goal, const Vec3& start)
    {
        std::vector<float> best(states.size(), FLT_MAX);
        using Item = std::pair<float, int>;
        // std::greater puts the cheapest state on top; the default order would give the dearest.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        for (const auto& link : from.links)
        {
            // operator[] would quietly insert state 0 for an unknown link, so this relies on
            // BuildStates having numbered all links of the zone.
            const int s = stateOf[{&from, link.node}];
            best[size_t(s)] = (link.point - start).Length();
            open.push({best[size_t(s)], s});
        }
        while (!open.empty())
        {
            const auto [cost, s] = open.top();
            open.pop();
            // The queue cannot lower an entry's cost, so an improved state is pushed again. If a
            // state was pushed at 7 and then at 5, the 5 is handled first and the 7 is skipped
            // here.
            if (cost > best[size_t(s)])
                continue;
            // Tested when a state is taken out, not when it is pushed: only then is its cost known
            // to be the lowest, given that lengths are not negative.
            if (states[size_t(s)].second == goal)
                return cost;
            for (const auto& [t, w] : edges[size_t(s)])
                if (cost + w < best[size_t(t)])
                {
                    best[size_t(t)] = cost + w;
                    open.push({cost + w, t});
                }
        }
        return -1.0f;
    }

    // The graph comes before agents, which refers to it, and both before zones, so the zones are
    // destroyed while the object they were constructed with still exists.
    CFlyerZoneGraph graph;
    CGraphAgents agents{graph};
    std::vector<std::unique_ptr<CFlyerZone>> zones;
    std::vector<std::pair<ZoneAstar::CNode*, ZoneAstar::CNode*>> states;
    std::map<std::pair<ZoneAstar::CNode*, ZoneAstar::CNode*>, int> stateOf;
    std::vector<std::vector<std::pair<int, float>>> edges;
};

SFlyerGrid& FlyerGrid()
{
    // Built on the first call and shared by both searches, which therefore run over the same
    // graph. They fetch it before their timed loops, so building is not measured.
    static SFlyerGrid grid;
    return grid;
}

void BM_FlyerFindPathAcrossGrid(benchmark::State& state)
{
    SFlyerGrid& grid = FlyerGrid();
    CFlyerZone& from = *grid.zones.front();
    CFlyerZone& to = *grid.zones.back();
    TDynArray<SZonePathPoint> path;
    for (auto _ : state)
    {
        path.Clear();
        benchmark::DoNotOptimize(grid.graph.FindPath(from, to, from.GetCentroid(), path));
    }
}
BENCHMARK(BM_FlyerFindPathAcrossGrid);

void BM_FlyerPlainDijkstraAcrossGrid(benchmark::State& state)
{
    SFlyerGrid& grid = FlyerGrid();
    CFlyerZone& from = *grid.zones.front();
    CFlyerZone& to = *grid.zones.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.Dijkstra(from, &to, from.GetCentroid()));
}
BENCHMARK(BM_FlyerPlainDijkstraAcrossGrid);

class CFlyerEnvironment : public IAgentsEnvironment
{
public:
    float GetGameTime() override { return time; }
    float GetFrameTime() override { return 1.0f / 60.0f; }
    float time = 0.0f;
};

// 100 idling flyers in one agents manager over a 4 x 4 grid of zones.
void BM_HundredFlyersPerFrame(benchmark::State& state)
{
    CFlyerEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager(environment, pathfinder);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // Zones are 22 wide and placed every 20, so neighbours overlap by 2 and the whole grid
            // spans 0 to 82.
            CAreaTrigger* zone = manager.CreateZone(TRIGGER_TYPE_FLYER, -1);
            for (Vec3 p : {Vec3(i * 20.0f, j * 20.0f, 0), Vec3(i * 20.0f + 22, j * 20.0f, 0),
                           Vec3(i * 20.0f + 22, j * 20.0f + 22, 0), Vec3(i * 20.0f, j * 20.0f + 22, 0)})
                zone->AddPoint(p);
            zone->SetHeight(10.0f);
            zone->SetGroupId(String("air"));
            zone->PostConstruction();
        }
    manager.BuildFlyerGraph();
    std::vector<std::unique_ptr<CMoveAgent>> flyers;
    for (int n = 0; n < 100; ++n)
    {
        flyers.push_back(CMoveAgent::Create(manager, uint32_t(n + 1), FLYER));
        // Ten rows of ten, 7 apart: flyer 99 starts at 5 + 9 * 7 = 68 on both axes, still inside
        // the zones, and at half their height of 10.
        flyers.back()->SetPosition(Vec3(5.0f + (n % 10) * 7.0f, 5.0f + (n / 10) * 7.0f, 5.0f));
        auto* flyer = static_cast<CFlyerMovementBehavior*>(flyers.back()->GetBehavior());
        flyer->SetMovementSpeed(3.0f, 2.0f);
        flyer->SetZoneId(String("air"));
        flyer->AssignTask_Idle(1.0f, 5.0f);
    }
    for (auto _ : state)
    {
        // Advances by the same sixtieth of a second that GetFrameTime reports, so both clocks
        // agree.
        environment.time += 1.0f / 60.0f;
        for (auto& agent : flyers)
            agent->PrePhysicsUpdate();
        // All agents finish the first update before any starts the second. No physics step runs
        // between them, so only the flyers' own updates are timed.
        for (auto& agent : flyers)
            agent->PostPhysicsUpdate();
    }
    // Releases the agents while the manager they were created in still exists.
    flyers.clear();
}
BENCHMARK(BM_HundredFlyersPerFrame);
} // namespace
