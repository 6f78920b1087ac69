#pragma once
// CIKBlockerList: invisible oriented rectangles that level scripts place
// where feet must stand (steps, props, slopes the physics shapes do not
// follow). The leg IK's ground probe tests every ray against them as well
// as against the physics world; nothing is added to the physics world.
//
// Blockers are kept sorted by id; a ray is answered by the first blocker in
// id order that it crosses from the upper side, even when a later one is
// nearer. Only the ray's start is tested against a blocker's world bounds
// in x and y (a start exactly on a bound is inside); a crossing exactly on
// the rectangle's edge does not count.
//
// The program's animation system owns one list (tests make fresh ones).
// No lock: it changes through the script class and is read by the IK
// passes, one thread at a time.

#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Memory.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>

struct CIKBlocker
{
    int32_t id = 0;
    // World point x inversePlacement = the point in the blocker's frame
    // (rows, row vectors).
    Matrix44 inversePlacement;
    // The blocker's local z axis in the world.
    Vec3 normal;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    float halfWidth = 0.0f, halfDepth = 0.0f;
};

// One blocker's answer (or the list's).
struct SIKBlockerHit
{
    float fraction = 0.0f;
    Vec3 normal;
};

class CIKBlockerList
{
public:
    // A width x depth rectangle centred on position, its plane the local
    // x-y plane of orientation (need not be unit; its rows are used as
    // written). An id already present leaves the list unchanged (false).
    bool AddBlocker(int32_t id, const Vec3& position, const Quaternion& orientation, float width, float depth);
    // False when no blocker has that id; later blockers move down.
    bool RemoveBlocker(int32_t id);
    // The segment from..to against the blockers in id order: true with the
    // fraction along it and the blocker's normal for the first it crosses
    // from the upper side.
    bool RayTest(const Vec3& from, const Vec3& to, SIKBlockerHit& hit) const;

    uint32_t GetCount() const { return m_blockers.Count(); }
    // index below GetCount(), in id order.
    const CIKBlocker& GetBlocker(uint32_t index) const { return m_blockers[index]; }
    void Clear() { m_blockers.Clear(); }

private:
    // The index of the first blocker whose id is not below id.
    uint32_t LowerBound(int32_t id) const;

    TDynArray<CIKBlocker, TaggedAllocator<MEMTAG_ANIMATION>> m_blockers;
};
