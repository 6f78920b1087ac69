#pragma once

// A path-finding manager over a small generated level: a 24 x 12 grid of
// unit quads from the origin with a wall (x 10 .. 11, y 0 .. 8, a gap above
// it) and a cut (x 16 .. 17, all of y) that leaves the strip x 17 .. 24 an
// island of its own. The mesh is written as "level.navmesh" in a temporary
// folder; loading it generates the waypoints (radius 0.75).

#include "NavmeshFixtures.h"
#include "navigation/PathfindAgent.h"
#include "navigation/PathfindManager.h"
#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <vector>

namespace navtest
{
    using PathLib::CPathfindData;
    using PathLib::CPathfindManager;

    // The agent a test's path data stands for.
    struct STestAgent
    {
        int id = 7;
    };

    // A test agent's path data: records the hooks in order.
    class CRecordingData : public PathLib::TPathfindAgent<STestAgent>
    {
    public:
        explicit CRecordingData(CPathfindManager& manager) : TPathfindAgent(manager, &agent) {}
        STestAgent agent;
        std::vector<std::string> calls;
        std::vector<int> scripts;
        void RunExternalScript(int scriptId) override { scripts.push_back(scriptId); }
        void OnPathCompleted() override
        {
            calls.push_back("completed");
            CPathfindData::OnPathCompleted();
        }
        void OnPathBlocked() override
        {
            calls.push_back("blocked");
            CPathfindData::OnPathBlocked();
        }
        void OnOutOfNavGraph() override { calls.push_back("out of graph"); }
    };

    // Records the creature questions and reservation releases.
    class CRecordingCreatures : public CPathfindManager::CCreatureCollisions
    {
    public:
        using CCreatureCollisions::CCreatureCollisions;
        int lines = 0, points = 0, releases = 0;
        bool TestLine(const Vec3&, const Vec3&, float, int32_t) override
        {
            ++lines;
            return false;
        }
        bool TestPoint(const Vec3&, float, int32_t) override
        {
            ++points;
            return false;
        }
        void ReleaseCreatureReservations() override { ++releases; }
    };

    inline SMeshData WalledLevel()
    {
        SGridLayout layout;
        layout.width = 24;
        layout.height = 12;
        layout.hole = [](int i, int j) { return (i == 10 && j < 8) || i == 16; };
        return MakeGrid(layout);
    }

    struct CManagerFixture : ::testing::Test
    {
        CTempFolder folder;
        CFileSystem fileSystem{folder.Path().string().c_str()};
        CRecordingWarnings warnings;
        CPathfindManager manager{&fileSystem, &warnings};

        // Writes the mesh as "<name>.navmesh".
        void WriteMesh(const SMeshData& data, const char* name)
        {
            CNavmesh mesh(&fileSystem, &warnings);
            data.Fill(mesh);
            ASSERT_TRUE(mesh.Write(String::Format("%s.navmesh", name)));
        }
        void LoadWalledLevel()
        {
            WriteMesh(WalledLevel(), "level");
            ASSERT_TRUE(manager.LoadNavigation("level"));
            manager.FinalizeMapLoad();
        }
        // A request data on the manager with the graph's radius.
        void Prepare(CPathfindData& data, const Vec3& start, const Vec3& goal)
        {
            data.Bind(manager);
            data.radius = 0.3f;
            data.start = start;
            data.goal = goal;
        }
    };
}
