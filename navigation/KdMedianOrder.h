#pragma once

// PathLib::KdMedianOrder: the shape of the kd-tree's median build
// (TKdTreeImpl::Build and the rebuild under a removed item), given as the
// items in the tree's pre-order. The tree over a range of c items holds the
// range's first item at its root; child 0's subtree is made of the next
// c / 2 items, child 1's of the c - c / 2 - 1 after them. The root splits on
// the given axis, each level below on the next one (x, y, z, x ...).
//
// Each level splits its range at the median of the order a stable sort on
// its axis would give, ties keeping the parent level's order (the given
// list's at the top), so a build is the same on every platform. That order
// is the one of the key (this axis's coordinate, the parent's, the
// grandparent's, the position in the given list): the axes cycle, so three
// coordinates and the position decide, and near the top the coordinates of
// levels that do not exist take no part. -0 and +0 are equal there, as
// they compare.
//
// Threads: none; the arrays are the caller's.

#include "core/Vec3.h"

#include <cstdint>

namespace PathLib
{
    // Writes to order[0, count) the indices of positions[0, count) in the
    // pre-order of the tree built over them, and to splits[0, count) each
    // one's coordinate on the axis its level splits on; the root splits on
    // axis (0 x, 1 y, 2 z). Nothing for a count of 0.
    void KdMedianOrder(const Vec3* positions, uint32_t count, uint32_t axis, uint32_t* order, float* splits);
}
