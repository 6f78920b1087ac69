#pragma once
// Flyer zones for the graph's and the flyers' tests: axis-aligned boxes
// (x0..x1, y0..y1, bottom..bottom + height) registered into a graph the
// fixture owns, as the agents manager would register them.

#include "agents/FlyerZoneGraph.h"
#include "world/TriggerZone.h"
#include "world/WorldAgent.h"

#include <memory>
#include <vector>

class CGraphZonesAgents : public IAgentsManager
{
public:
    explicit CGraphZonesAgents(CFlyerZoneGraph& graph) : m_graph(graph) {}
    void RegisterFlyerZone(CFlyerZone& zone) override { m_graph.AddZone(zone); }
    void UnregisterFlyerZone(CFlyerZone& zone) override { m_graph.RemoveZone(zone); }

private:
    CFlyerZoneGraph& m_graph;
};

struct SBox
{
    float x0, y0, x1, y1;
    float bottom = 0.0f;
    float height = 10.0f;
};

class CFlyerZoneFixture
{
public:
    // A flyer zone of the group (registered at once, like a script's
    // PostConstruction).
    CFlyerZone& Zone(const char* group, const SBox& box)
    {
        auto zone = std::make_unique<CFlyerZone>(agents);
        zone->SetId(m_nextId++ | 0xC0000000u);
        zone->SetGroupId(String(group));
        for (Vec3 p : {Vec3(box.x0, box.y0, box.bottom), Vec3(box.x1, box.y0, box.bottom),
                       Vec3(box.x1, box.y1, box.bottom), Vec3(box.x0, box.y1, box.bottom)})
            zone->AddPoint(p);
        zone->SetHeight(box.height);
        zone->PostConstruction();
        zones.push_back(std::move(zone));
        return *zones.back();
    }
    void Destroy(CFlyerZone& zone)
    {
        for (auto it = zones.begin(); it != zones.end(); ++it)
            if (it->get() == &zone)
            {
                zones.erase(it);
                return;
            }
    }
    TDynArray<CFlyerZone*> All() const
    {
        TDynArray<CFlyerZone*> all;
        for (const auto& zone : zones)
            all.PushBack(zone.get());
        return all;
    }
    void Build() { graph.Build(All()); }

    CFlyerZoneGraph graph;
    CGraphZonesAgents agents{graph};
    // After the graph: zones leave it as they go.
    std::vector<std::unique_ptr<CFlyerZone>> zones;

private:
    uint32_t m_nextId = 1;
};
