#pragma once

// The sector graph of an area: named axis-aligned boxes placed by the
// level's author (regular sectors), the computed boxes where two of them
// overlap (intersections) and directed connections saying which sectors are
// seen from which. Visibility gives every object the sector that wholly
// holds it and hides objects of sectors the camera's sector does not see.
//
// Invariants: block 0 is the null sector (a regular sector named "null",
// never written or matched); blocks 1 .. regularCount-1 are the regular
// sectors, the rest intersections; every sector's index is its position;
// a regular sector's neighbour list holds the target of every connection
// leaving it. One thread changes a graph at a time.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

#include <cstdint>

class CLineRender;
class CSectorGraph;

class CSector : public CGraphBlock
{
public:
    static constexpr uint16_t kNoIndex = 0xFFFF;
    static constexpr uint8_t STATE_VISIBLE = 1;
    static constexpr uint8_t STATE_CURRENT = 2;

    String GetCaption() const override { return m_name; }
    // Grey when hidden, green when current, cyan when seen from it.
    uint32_t GetColor() const override;

    // The null sector counts as regular, but not here.
    virtual bool IsRegularNonNull() const = 0;
    virtual bool IsConnectedTo(const CSector* sector) const = 0;
    // "reg" or "int": what sector files store.
    virtual String GetKind() const = 0;
    bool IsRegular() const;

    // min <= point <= max on every axis.
    bool Contains(const Vec3& point) const { return m_bounds.ContainsPoint(point); }
    // The box lies wholly inside, faces included.
    bool ContainsBox(const AABB& box) const;

    AABB m_bounds = AABB::Empty();
    String m_name;
    uint16_t m_index = kNoIndex;
    uint8_t m_state = 0;

protected:
    static void DeclareSectorProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                        const CSector& probe);
};

class CSectorRegular : public CSector
{
    CORV_REFLECTED_CLASS(CSectorRegular)
public:
    bool IsRegularNonNull() const override { return m_index != 0; }
    bool IsConnectedTo(const CSector* sector) const override;
    String GetKind() const override;
    void SetGraph(CGraph* graph) override;
    // Priority and noIntersections rebuild the owning manager's graph.
    void OnPropertyChanged(const void* field) override;

    TDynArray<CSector*> m_neighbours;     // not owned; one entry per connection
    TDynArray<CSector*> m_intersections;  // not owned; creation order
    int32_t m_priority = 0;
    bool m_noIntersections = false;

private:
    CSectorGraph* m_graph = nullptr;  // set when added to a graph
};

class CSectorIntersection : public CSector
{
    CORV_REFLECTED_CLASS(CSectorIntersection)
public:
    bool IsRegularNonNull() const override { return false; }
    bool IsConnectedTo(const CSector*) const override { return false; }
    String GetKind() const override;
};

class CSectorConnection : public CGraphConnection
{
    CORV_REFLECTED_CLASS(CSectorConnection)
public:
    CSectorConnection() = default;
    // Links to into from's neighbour list. Both are sectors of one graph.
    CSectorConnection(CSector* from, CSector* to);
    // Removes the first occurrence of to from from's neighbour list; both
    // must still exist (or be unset).
    ~CSectorConnection() override;

    // Appends to to from's neighbour list (once the ends are set; a source
    // that is not regular links nothing).
    void Link();
    uint32_t GetColor() const override;
    // Connections into intersections belong to the computed part.
    bool CanDelete() const override;
};

// A regular sector as a rebuild receives it: its local box placed by a
// transform.
struct SSectorDesc
{
    String name;
    Matrix44 transform;
    AABB box;
};

// Told when a rebuild has changed the sectors, so everything placed in them
// is placed anew.
class ISectorRebuildListener
{
public:
    virtual ~ISectorRebuildListener() = default;
    virtual void OnSectorsRebuilt() = 0;
};

class CSectorGraph : public CGraph
{
    CORV_REFLECTED_CLASS(CSectorGraph)
public:
    // Holds the null sector only.
    CSectorGraph();

    // Blocks 1 .. regularCount-1 by priority (higher first), then by name
    // (signed bytes); renumbers every sector.
    void SortRegularSectors();
    void UpdateRegularCount();
    void Renumber();
    // The debug view, by v_show_sector: nothing at 0 or below; at 1 the
    // visible sectors, above 1 every sector with a box, each as its box's
    // edges (its colour AND 0xFF7F7F7F, the drawer's opaque list) and the
    // box filled (its colour AND 0x80FFFFFF, the translucent list).
    // Answers how many were drawn.
    uint32_t DebugDraw(CLineRender& drawer) const;

    uint32_t GetRegularCount() const { return m_regularCount; }
    uint32_t GetSectorCount() const { return m_blocks.Count(); }
    CSector* GetSector(uint32_t index) const { return static_cast<CSector*>(m_blocks[index]); }
    CSectorRegular* GetNullSector() const { return static_cast<CSectorRegular*>(m_blocks[0]); }

    // First regular sector (null excluded) of that name / holding the point.
    CSector* FindSectorByName(const String& name) const;
    CSector* FindSectorAt(const Vec3& point) const;
    // The index of the first regular sector wholly holding the box, refined
    // to its first intersection that does; 0 when none.
    uint16_t FindSector(const AABB& box) const;
    // hint when that sector still wholly holds the box; a hint at or beyond
    // the sector count is no hint.
    uint16_t FindSectorFrom(const AABB& box, uint16_t hint) const;

    // Creates an intersection (with its connections) for every overlapping
    // pair of regular sectors; returns how many.
    uint32_t BuildIntersections();
    void CollectSectorDescs(TDynArray<SSectorDesc>& list) const;
    void AddOrUpdateSector(const SSectorDesc& desc);
    // New boxes for the described sectors, keeping the author's connections
    // and canvas positions; sectors not described go.
    void Rebuild(const TDynArray<SSectorDesc>& list);
    // Back to the null sector only.
    void Reset();

    // The manager told of property-driven rebuilds (not owned; may be null).
    void SetRebuildListener(ISectorRebuildListener* listener) { m_listener = listener; }
    ISectorRebuildListener* GetRebuildListener() const { return m_listener; }

    // A whole sector file into this graph, which must hold only its null
    // sector. False on damaged input, the graph then back to the null sector
    // and reason (when given) set to a static text saying why.
    bool ReadFile(class CFileReaderContainer& reader, const char** reason = nullptr);
    // A version-2 file; false when a write comes up short.
    bool WriteFile(class CFileWriterContainer& writer) const;

private:
    friend class CSectorSerializer_ver_1;
    uint32_t m_regularCount = 0;
    ISectorRebuildListener* m_listener = nullptr;
};
