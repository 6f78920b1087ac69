// The per-frame walk of one storage: the leaves under the view slice, culled
// by the frustum, faded by distance, written straight into the instance
// buffer.
#include "scene/foliage/FoliageGather.h"
#include "scene/foliage/QuadTree.h"

#include <algorithm>
#include <cmath>

namespace
{
using ScalingFunction = void (*)(SFoliageInstanceData&, float);

// Chosen once per Gather call, so the instance loop makes one indirect call instead of testing the
// mode each time.
ScalingFunction ScalingFor(EFoliageScaling mode)
{
    switch (mode)
    {
    case EFoliageScaling::ScaleZ:
        return &ApplyScalingZ;
    case EFoliageScaling::ScaleXY:
        return &ApplyScalingXY;
    case EFoliageScaling::Dissolve:
        return &ApplyDissolve;
    default:
        return &ApplyScalingNone;
    }
}

// Distance from v to [lo, hi] on one axis; 0 inside.
float AxisDistance(float v, float lo, float hi)
{
    return v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
}
} // namespace

// Fills only the fourth row; the first three hold the transform.
void ApplyScalingNone(SFoliageInstanceData& record, float)
{
    record.rows[3][0] = record.rows[3][1] = record.rows[3][2] = record.rows[3][3] = 1.0f;
}

void ApplyScalingZ(SFoliageInstanceData& record, float f)
{
    // Scales the third column, the mesh's z axis. The position in column 3 is untouched, so the
    // instance shrinks towards its own origin.
    for (int r = 0; r < 3; ++r)
        record.rows[r][2] *= f;
    ApplyScalingNone(record, f);
}

void ApplyScalingXY(SFoliageInstanceData& record, float f)
{
    for (int r = 0; r < 3; ++r)
    {
        record.rows[r][0] *= f;
        record.rows[r][1] *= f;
    }
    ApplyScalingNone(record, f);
}

void ApplyDissolve(SFoliageInstanceData& record, float f)
{
    // Has to run first, as it sets the whole fourth row to 1. The dissolve value then grows as f
    // falls: f = 0.75 stores 0.25.
    ApplyScalingNone(record, f);
    record.rows[3][0] = 1.0f - f;
}

void CQuadTree::Gather(SFoliageGatherPass& pass) const
{
    // The clamp below needs at least one leaf per axis, and a remaining count of 0 would be
    // decremented past the == 0 test that ends the walk.
    if (m_width <= 0 || m_height <= 0 || pass.remaining == 0)
        return;
    const ScalingFunction scale = ScalingFor(pass.mode);
    const TDynArray<SFoliageInstance>& list = pass.list == 0 ? m_instances : m_reduced;

    Vec3 corners[CFrustum::kCornerCount];
    // Only the x and y extent of the slice is used. That rectangle also covers leaves outside a
    // slanted view, which the frustum test removes later.
    CFrustum::GetSliceCorners(corners, pass.inverseViewProjection, 0.1f, pass.range);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec3& corner : corners)
    {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    // A view slice that is not finite (a degenerate camera) gathers nothing.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return;
    const int32_t leafColumns = m_width * kLeavesPerSide;
    const int32_t leafRows = m_height * kLeavesPerSide;
    // Clamped as a double before the cast, since converting an out-of-range value to int32_t is
    // undefined. With origin 0 and 64 leaves, v = 70 gives 17 rounded down or 18 rounded up, and v
    // = 1000 gives 250, clamped to 63.
    auto leafIndex = [](float v, bool up, int32_t origin, int32_t count) {
        const double cells = up ? std::ceil(double(v) / kLeafSize) : std::floor(double(v) / kLeafSize);
        const double clamped = std::min(std::max(cells - double(origin) * kLeavesPerSide, 0.0), double(count - 1));
        return int32_t(clamped);
    };
    const int32_t leafX0 = leafIndex(minX, false, m_originX, leafColumns);
    const int32_t leafX1 = leafIndex(maxX, true, m_originX, leafColumns);
    const int32_t leafY0 = leafIndex(minY, false, m_originY, leafRows);
    const int32_t leafY1 = leafIndex(maxY, true, m_originY, leafRows);
    const int32_t cellX0 = leafX0 / kLeavesPerSide, cellX1 = leafX1 / kLeavesPerSide;
    const int32_t cellY0 = leafY0 / kLeavesPerSide, cellY1 = leafY1 / kLeavesPerSide;
    const SGridPos playerLeaf = GetLeafPos(pass.player.x, pass.player.y);

    const int32_t rowCount = cellY1 - cellY0 + 1;
    for (int32_t step = 0; step < rowCount; ++step)
    {
        // The direction decides which cell rows are served first, and so which instances are kept
        // when pass.remaining runs out.
        const int32_t cellRow = pass.rowDirection >= 0 ? cellY0 + step : cellY1 - step;
        for (int32_t cellColumn = cellX0; cellColumn <= cellX1; ++cellColumn)
        {
            const int32_t firstLeaf = m_cells[uint32_t(cellRow * m_width + cellColumn)];
            if (firstLeaf < 0)
                continue;
            // Cuts the leaf rectangle to this cell: for leaf rows 20 to 40, cell row 1 covers 20
            // to 31 and cell row 2 covers 32 to 40.
            const int32_t rowLo = std::max(leafY0, cellRow * kLeavesPerSide);
            const int32_t rowHi = std::min(leafY1, cellRow * kLeavesPerSide + kLeavesPerSide - 1);
            const int32_t colLo = std::max(leafX0, cellColumn * kLeavesPerSide);
            const int32_t colHi = std::min(leafX1, cellColumn * kLeavesPerSide + kLeavesPerSide - 1);
            for (int32_t leafRow = rowLo; leafRow <= rowHi; ++leafRow)
                for (int32_t leafColumn = colLo; leafColumn <= colHi; ++leafColumn)
                {
                    const SLeaf& leaf = m_leaves[uint32_t(firstLeaf + (leafRow % kLeavesPerSide) * kLeavesPerSide +
                                                          leafColumn % kLeavesPerSide)];
                    const int32_t first = pass.list == 0 ? leaf.first0 : leaf.first1;
                    const int32_t last = pass.list == 0 ? leaf.last0 : leaf.last1;
                    // Back to world units: leaf column 5 with m_originX -1 starts at 20 - 64 =
                    // -44.
                    const float x0 = float(leafColumn) * kLeafSize + float(m_originX) * kCellSize;
                    const float y0 = float(leafRow) * kLeafSize + float(m_originY) * kCellSize;
                    const Vec4 boxMin(x0, y0, leaf.zMin, 1.0f);
                    const Vec4 boxMax(x0 + kLeafSize, y0 + kLeafSize, leaf.zMax, 1.0f);
                    if (pass.frustum->TestAABB(boxMin, boxMax) == 0)
                        continue;
                    // Grown before the distance fade, so the bounds may be larger than the
                    // instances written.
                    pass.bounds.AddPoint(Vec3(boxMin.x, boxMin.y, boxMin.z));
                    pass.bounds.AddPoint(Vec3(boxMax.x, boxMax.y, boxMax.z));
                    // The larger of the two axis distances, 0 when the camera is above or inside
                    // the leaf's square. With range 100 and scaleDistance 20, d = 70 gives h = 1,
                    // d = 90 gives 0.5, and d = 100 gives 0, which is skipped.
                    const float d = std::max(AxisDistance(pass.camera.x, boxMin.x, boxMax.x),
                                             AxisDistance(pass.camera.y, boxMin.y, boxMax.y));
                    const float h = std::min(1.0f, (pass.range - d) / pass.scaleDistance);
                    // Leaves beyond the range would come out mirrored or
                    // over-dissolved: their instances are not drawn.
                    if (!(h > 0.0f))
                        continue;
                    const bool playerHere = leafRow == playerLeaf.row && leafColumn == playerLeaf.column;
                    for (int32_t i = first; i <= last; ++i)
                    {
                        const SFoliageInstance& instance = list[uint32_t(i)];
                        const float z = instance.GetZ();
                        // The height fade, taken per instance: with rangeZ 30 and scaleDistanceZ
                        // 10, a height difference of 35 gives v = 0.5. Together with h = 0.5 that
                        // makes f = 0.25.
                        const float v = std::min(
                            std::max((std::fabs(z - pass.camera.z) - pass.rangeZ) / pass.scaleDistanceZ, 0.0f), 1.0f);
                        if (1.0f - v <= 0.0f)
                            continue;
                        const float f = (1.0f - v) * h;
                        // Negated so that a NaN from the height fade is skipped as well. Nothing
                        // may be skipped after the next line, which has already claimed an output
                        // record.
                        if (!(f > 0.0f))
                            continue;
                        SFoliageInstanceData& record = *pass.output++;
                        const Vec3 position = instance.GetPosition();
                        for (int r = 0; r < 3; ++r)
                        {
                            for (int c = 0; c < 3; ++c)
                                record.rows[r][c] = instance.GetMatrix(r, c);
                            record.rows[r][3] = position[r];
                        }
                        scale(record, f);
                        // Tested only in the leaf under the player, against a squared radius to
                        // avoid a root. The flag is only ever set here, so the caller clears it.
                        if (playerHere && (position - pass.player).LengthSq() < pass.contactRadiusSq)
                            pass.contact = true;
                        ++pass.written;
                        if (--pass.remaining == 0)
                            return;
                    }
                }
        }
    }
}
