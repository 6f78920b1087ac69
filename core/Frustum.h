#pragma once

// A view volume as six planes taken from a view-projection matrix. The planes are
// not normalised: their values are comparable only in sign and against box extents
// projected with the same normal. Frustum corners are numbered as the
// normalised-device points 0 (-1,-1,0), 1 (1,-1,0), 2 (1,1,0), 3 (-1,1,0) on the
// near face and 4..7 the same on the far face; the silhouette table and every
// user of GetCorners rely on that order.

#include "core/Matrix44.h"
#include "core/Plane.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

class CFrustum
{
public:
    static constexpr int kPlaneCount = 6;
    static constexpr int kCornerCount = 8;

    // Outward planes in the order near, far, left, right, bottom, top: a point is
    // inside when every plane value is <= 0 (0 <= z <= w, -w <= x, y <= w). Both
    // plane sets receive the same planes.
    void SetFromMatrix(const Matrix44& viewProj);
    // Inward planes in the order far, right, left, top, bottom, near for volumes
    // with a -w..w depth range (a decal's projection box): a point is inside when
    // every plane value is >= 0.
    void SetFromMatrixInward(const Matrix44& m);

    // 0 when the box lies wholly beyond one cull plane, 2 when it lies wholly
    // inside all of them, 1 otherwise. The w components are ignored.
    int TestAABB(const Vec4& boxMin, const Vec4& boxMax) const;

    // The eight corners, in the order above, of the volume whose inverse
    // view-projection is given (a zero w gives corners that are not finite).
    static void GetCorners(Vec3 out[kCornerCount], const Matrix44& invViewProj);
    // The corners of the slice between nearDist and farDist, measured from the near
    // face along its normal. A far distance beyond the volume's depth keeps the
    // volume's own far corners.
    static void GetSliceCorners(Vec3 out[kCornerCount], const Matrix44& invViewProj, float nearDist, float farDist);

    const Plane& GetPlane(int i) const { return m_planes[i]; }
    const Plane& GetCullPlane(int i) const { return m_cullPlanes[i]; }
    const Plane* GetPlanes() const { return m_planes; }

private:
    void SetFromClipPlanes(const Matrix44& m, const Vec4 (&clipPlanes)[kPlaneCount]);

    Plane m_planes[kPlaneCount];
    // The set TestAABB reads; filled with the same planes as m_planes.
    Plane m_cullPlanes[kPlaneCount];
};
