#pragma once
// CTrigger: a vertical prism, a polygon in the horizontal plane extruded
// between a bottom and a top height, with the box that bounds it. It answers
// the geometric questions of the zones, the flyer paths and the audio
// volumes: inside tests, segment tests and traces, distances, random points,
// overlaps and link points between prisms.
//
// CAreaTrigger adds the identity the zone registry gives (id, the script's
// creation value) and the virtual operations the zone kinds override
// (TriggerZone.h). Scripts know CAreaTrigger as the class "CTriggerZone".
//
// Invariant: `bounds` contains every polygon vertex in x and y, and its top
// is always bottom + height; every inside test rejects on the box first.
// The polygon is closed (the last vertex joins the first); convexity is
// assumed only by Overlaps and GetLinkPoint.
//
// Threads: main thread (or the loading thread while the main thread runs no
// scripts). Every operation uses its own scratch, so nested calls are safe.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>

class CMersenneTwister;
class IWorldDrawing;
class CMoveableTriggerZone;
struct Quaternion;
class String;

class CTrigger
{
public:
    // Rejection draws before a random point gives up (see CalculateRandomPoint).
    static constexpr uint32_t kMaxRejectionDraws = 1000;

    CTrigger() = default;
    virtual ~CTrigger() = default;
    CTrigger(const CTrigger&) = delete;
    CTrigger& operator=(const CTrigger&) = delete;

    // Empties the polygon (storage kept) and inverts the box; the height stays.
    virtual void Init();
    // height = h and top = bottom + h.
    virtual void SetHeight(float h);

    // Grows the box by p (then top = bottom + height) and appends p's x and
    // y unless a vertex with exactly those coordinates exists.
    void AddPoint(const Vec3& p);
    // AddPoint(position + rotation applied to localPoint): the scripts'
    // "ComputePoint".
    void ComputePoint(const Vec3& position, const Quaternion& rotation, const Vec3& localPoint);
    // Moves every vertex and the box by (dx, dy); the heights stay (the
    // scripts' "Move", whose dz is not used).
    void Move(float dx, float dy);

    // ---- Point queries

    // Crossing-number rule on the polygon alone (no box test); an empty
    // polygon contains nothing.
    bool ContainsPoint2D(const Vec2& p) const;
    // Inside the box (z widened by margin when margin is not 0) and the polygon.
    bool ContainsPoint(const Vec3& p, float margin) const;
    // The box lies in the bounds, its minimum corner is inside the polygon
    // and no edge crosses its (x, y) rectangle.
    bool ContainsBox(const AABB& box) const;
    // The nearest point of the outline; ties keep the earlier edge, and an
    // edge at a squared distance of 99999 or more is never chosen: (0, 0)
    // then (and for an empty polygon).
    Vec2 GetNearestEdgePoint(const Vec2& p) const;
    // 0 inside the prism; else the squared distance to the nearest wall
    // point, plus the height difference above the top or below the bottom.
    float GetDistanceSq(const Vec3& p) const;
    float GetDistanceSq2D(const Vec2& p) const;

    // ---- Segment queries

    // The box spanned by p and q overlaps the bounds, and q is inside the
    // polygon or p-q crosses an edge.
    bool TouchesSegment(const Vec3& p, const Vec3& q) const;
    // The segment stays in the prism; without startTested only b's height
    // and the walls are tested (the caller knows a is inside).
    bool IsSegmentInside(const Vec3& a, const Vec3& b, bool startTested) const;
    // True when the whole segment is inside (end untouched); else false with
    // end = where it leaves the prism (a when the start is outside or the
    // segment cannot be clipped to the top or bottom plane).
    bool TraceSegment(const Vec3& a, const Vec3& b, bool startTested, Vec3& end) const;

    // ---- Prism pairs (convex polygons)

    // The boxes overlap (inclusive) and the polygons overlap (separating axes).
    bool Overlaps(const CTrigger& other) const;
    // The mean of other's polygon clipped by this one, at the middle of the
    // shared height range; (0, 0, 0) when the clip is empty.
    Vec3 GetLinkPoint(const CTrigger& other) const;

    // ---- Random points

    // Mode 1: rejection sampling in the box (at most kMaxRejectionDraws
    // draws; then the mean of the vertices). Other modes: a point of a fan
    // triangle picked by area. Fewer than 3 points answer the mean of the
    // vertices, or the box minimum without any; z is drawn in both cases.
    Vec3 CalculateRandomPoint(int32_t mode, CMersenneTwister& random) const;

    const AABB& GetBounds() const { return m_bounds; }
    float GetHeight() const { return m_height; }
    const TDynArray<Vec2>& GetPoints() const { return m_points; }
    uint32_t GetPointCount() const { return m_points.Count(); }
    // The mean of the vertices (a running mean); (0, 0) without any.
    Vec2 GetVertexMean() const;

protected:
    AABB m_bounds = AABB::Empty();
    float m_height = 0.0f;
    TDynArray<Vec2> m_points;

private:
    // The first edge crossed by a-b (x and y); its parameter along a-b, or
    // a value above 1 when none is.
    float FirstEdgeCrossing(const Vec2& a, const Vec2& b) const;
    bool CrossesAnyEdge(const Vec2& a, const Vec2& b) const;
    bool InsideBoxXY(const Vec2& p) const;
};

class CAreaTrigger : public CTrigger
{
public:
    static constexpr uint32_t NO_OBJECT = 0xFFFFFFFFu;

    // Called once the script has given the points and height; nothing here.
    virtual void PostConstruction() {}
    // IsSegmentInside and TraceSegment with the start tested; the trace
    // answers b when the whole segment is inside.
    virtual bool IsLineInside(const Vec3& a, const Vec3& b) const;
    virtual Vec3 TraceLineInside(const Vec3& a, const Vec3& b) const;
    virtual void SetFlags(uint32_t flags) {}
    virtual uint32_t GetObjectsInsideCount() const { return 0; }
    // NO_OBJECT for an index at or past the count.
    virtual uint32_t GetObjectInside(uint32_t index) const { return NO_OBJECT; }
    virtual void UpdateObjectsInside() {}
    virtual void SetGroupId(const String& name) {}
    virtual CMoveableTriggerZone* AsMoveable() { return nullptr; }

    // The debug view, for polygons of at least 2 points: one triangle batch
    // of the walls in colour (6 vertices per edge, the last edge closing the
    // polygon), then one line batch in opaque white of each edge's bottom,
    // top and first upright; the frame's translucent list. Nothing where
    // the frame's budget cannot take a batch.
    void DebugDraw(IWorldDrawing& drawing, uint32_t colour) const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    int32_t GetScriptId() const { return m_scriptId; }
    void SetScriptId(int32_t id) { m_scriptId = id; }

private:
    uint32_t m_id = 0;
    int32_t m_scriptId = -1;
};

// A prism that tracks nothing: only its geometry is asked.
class CPassiveTrigger : public CAreaTrigger
{
};
