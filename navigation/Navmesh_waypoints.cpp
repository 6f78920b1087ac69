// The navigation data's graphs: their slots and ids, the ".waypoints" file,
// generation, and clearing and copying the whole.
//
// The ".waypoints" file, little-endian and packed:
//   u16          version, 3
//   u8           graph count G (at most 4 are read)
//   G x f32      agent size of graph 0 .. G - 1
//   G records    graph records in index order (WaypointGraph_file.cpp)
// and nothing after the last record.

#include "navigation/Navmesh.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "navigation/WaypointGraph.h"

#include <cstdio>

namespace PathLib
{
    namespace
    {
        // "<base><extension>" into out; false when it does not fit.
        bool FormatPath(char (&out)[CNavmesh::kMaxPathLength], const char* base, const char* extension)
        {
            // snprintf returns the length the whole text needs, without the terminator. A result
            // equal to the size of out has therefore already lost a character, hence the strict
            // comparison; a negative result is a formatting error.
            const int length = std::snprintf(out, sizeof out, "%s%s", base, extension);
            return length >= 0 && uint32_t(length) < sizeof out;
        }
    }

    // ---- Graph slots

    CWaypointGraph* CNavmesh::GetGraph(uint32_t index) const
    {
        // An index past the end gives the last graph: with three graphs, index 7 returns graph 2.
        // With no graphs there is no last one, so that case is answered first.
        if (m_graphCount == 0)
            return nullptr;
        return m_graphs[index < m_graphCount - 1 ? index : m_graphCount - 1].get();
    }

    CWaypointGraph* CNavmesh::GetGraphAt(uint32_t index) const
    {
        // Unlike GetGraph, an index out of range gives null and not a neighbouring graph.
        return index < m_graphCount ? m_graphs[index].get() : nullptr;
    }

    // Counts above kMaxGraphs are cut, and sizes must hold one value for each graph that remains.
    // Every slot is emptied, including those past the new count. Ids come from a running counter,
    // so a graph made later in the same slot gets a different id.
    void CNavmesh::CreateGraphs(uint32_t count, const float* sizes)
    {
        m_graphCount = count < kMaxGraphs ? count : kMaxGraphs;
        for (uint32_t i = 0; i < kMaxGraphs; ++i)
        {
            m_graphs[i].reset();
            if (i < m_graphCount)
                m_graphs[i] = std::make_unique<CWaypointGraph>(this, i, ++m_lastGraphId, sizes[i]);
        }
    }

    void CNavmesh::DestroyGraphs()
    {
        for (std::unique_ptr<CWaypointGraph>& graph : m_graphs)
            graph.reset();
        m_graphCount = 0;
    }

    // ---- Mesh

    bool CNavmesh::LoadNavmesh(const char* baseName)
    {
        char path[kMaxPathLength];
        if (!FormatPath(path, baseName, ".navmesh"))
            return false;
        if (!Read(path))
            return false;
        // Comes after the mesh has been read, and is skipped when reading fails.
        m_occluders.EnsureCells();
        return true;
    }

    void CNavmesh::UseDefaultNavmesh()
    {
        CreateDefault();
        m_occluders.EnsureCells();
    }

    // ---- The file

    bool CNavmesh::ReadWaypoints(const char* baseName)
    {
        char path[kMaxPathLength];
        if (!FormatPath(path, baseName, ".waypoints"))
            return false;
        CFileSystem* fileSystem = FileSystem();
        if (fileSystem == nullptr)
            return false;
        FileReaderPtr reader = fileSystem->OpenRead(path, true);
        // A level without waypoints is normal: the caller generates them.
        if (!reader->IsOpen())
            return false;
        // why is a format with at most one %u for value; texts without one ignore the value. The
        // reason is formatted here first and passed on as plain text.
        auto refuse = [&](const char* why, uint32_t value) {
            char reason[128];
            std::snprintf(reason, sizeof reason, why, value);
            ReportRefusedFile("Waypoint file", path, "%s", reason);
            return false;
        };

        uint16_t version = 0;
        if (reader->ReadInt16(version) != 2)
            return refuse("the file ends early", 0);
        if (version != kWaypointsVersion)
            return refuse("version %u, not 3", version);
        uint8_t count = 0;
        if (reader->ReadInt8(count) != 1)
            return refuse("the file ends early", 0);
        // One byte could name 255 graphs; the navigation has four slots.
        if (count > kMaxGraphs)
            return refuse("%u graphs, at most 4", count);
        float sizes[kMaxGraphs] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            if (reader->ReadInt32(sizes[i]) != 4)
                return refuse("the file ends early", 0);
        }

        // Up to here a refusal leaves the present graphs alone. From here on they are replaced,
        // and a refusal further down returns false with the new, partly read graphs still in their
        // slots.
        CreateGraphs(count, sizes);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!m_graphs[i]->Read(*reader))
                return refuse("graph %u is damaged or cut short", i);
        }
        uint8_t extra = 0;
        // A read of one byte that succeeds shows there is more in the file than the graph count
        // accounts for.
        if (reader->Read(&extra, 1) != 0)
            return refuse("bytes follow the last graph", 0);
        return true;
    }

    bool CNavmesh::WriteWaypoints(const char* fileName)
    {
        // Everything that can be known before writing is checked before the
        // old file or a temporary is touched.
        for (uint32_t i = 0; i < m_graphCount; ++i)
        {
            if (!m_graphs[i]->CanWrite())
                return false;
        }
        char target[kMaxPathLength];
        char temporary[kMaxPathLength];
        if (!FormatPath(target, fileName, "") || !FormatPath(temporary, fileName, ".tmp"))
            return false;
        CFileSystem* fileSystem = FileSystem();
        if (fileSystem == nullptr)
            return false;
        bool written = false;
        {
            // The writer lives only in this block, so it is gone before CopyFile reads the
            // temporary and DeleteFile removes it.
            FileWriterPtr writer = fileSystem->OpenWrite(temporary);
            if (!writer->IsOpen())
                return false;
            // The order has to match ReadWaypoints: version, count, all agent sizes, then the
            // graph records. The first short write clears written, and the loops below then stop.
            written = writer->WriteInt16(kWaypointsVersion) == 2 && writer->WriteInt8(uint8_t(m_graphCount)) == 1;
            for (uint32_t i = 0; i < m_graphCount && written; ++i)
            {
                const float size = m_graphs[i]->AgentRadius();
                written = writer->WriteInt32(size) == 4;
            }
            for (uint32_t i = 0; i < m_graphCount && written; ++i)
                written = m_graphs[i]->Write(*writer);
        }
        // The copy writes its own temporary and renames it over the target,
        // so the old file is replaced whole or not at all.
        written = written && fileSystem->CopyFile(temporary, target, true);
        // Runs after success and failure alike, so a write that breaks off does not leave the
        // temporary behind.
        fileSystem->DeleteFile(temporary);
        return written;
    }

    // ---- Generation

    bool CNavmesh::GenerateWaypoints(const SWaypointBuildParams& params)
    {
        DestroyGraphs();
        CreateGraphs(params.radii.Count(), params.radii.Data());
        for (uint32_t i = 0; i < m_graphCount; ++i)
        {
            CWaypointGraph& graph = *m_graphs[i];
            // The flag is on only around the build and the link refinement, and it is cleared
            // before the result is looked at, so a failed graph does not keep it.
            graph.SetGenerating(true);
            const bool built = graph.BuildFromNavmesh(params);
            if (built)
                graph.RefineLinks();
            graph.SetGenerating(false);
            // The first failure ends the whole run. Graphs built so far stay in their slots, later
            // ones stay unbuilt, and the persistent occluders are not registered.
            if (!built)
                return false;
        }
        m_occluders.RegisterPersistentOccluders();
        return true;
    }

    bool CNavmesh::MergeWaypoints()
    {
        for (uint32_t i = 0; i < m_graphCount; ++i)
        {
            m_graphs[i]->SetGenerating(true);
            m_graphs[i]->MergeNodes();
            m_graphs[i]->SetGenerating(false);
        }
        return true;
    }

    void CNavmesh::ComputeIslands()
    {
        for (uint32_t i = 0; i < m_graphCount; ++i)
            m_graphs[i]->ComputeIslands();
    }

    // ---- Clearing and copying

    void CNavmesh::ClearWaypointsAndOccluders()
    {
        DestroyGraphs();
        m_occluders.ClearOccluders();
    }

    void CNavmesh::Clear()
    {
        // Occluders and meta connections go first, while the graphs and the mesh they work on
        // still exist.
        m_occluders.ClearOccluders();
        m_metaConnections.ClearAll();
        DestroyGraphs();
        FreeMesh();
    }

    void CNavmesh::CopyTransformed(const CNavmesh& source, const Matrix44& matrix)
    {
        // Obstacles are taken off before the old mesh and graphs are destroyed. They are not
        // attached again here; that is left to the caller.
        m_metaConnections.Unapply();
        m_occluders.DetachAllOccluders();
        FreeMesh();
        DestroyGraphs();
        CopyMeshTransformed(source, matrix);
        // CreateGraphs takes the sizes as one array, so they are collected first. The copies get
        // ids of their own, not those of the source's graphs.
        float sizes[kMaxGraphs] = {};
        for (uint32_t i = 0; i < source.m_graphCount; ++i)
            sizes[i] = source.m_graphs[i]->AgentRadius();
        CreateGraphs(source.m_graphCount, sizes);
        for (uint32_t i = 0; i < m_graphCount; ++i)
            m_graphs[i]->CopyTransformed(*source.m_graphs[i], matrix);
    }

    void CNavmesh::UpdateTransformed(const CNavmesh& source, const Matrix44& matrix)
    {
        UpdateMeshTransformed(source, matrix);
        // Stops at the smaller of the two counts, so graphs without a partner in the source keep
        // their positions.
        for (uint32_t i = 0; i < m_graphCount && i < source.m_graphCount; ++i)
            m_graphs[i]->Transform(*source.m_graphs[i], matrix);
    }
}
