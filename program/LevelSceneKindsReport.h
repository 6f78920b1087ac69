#pragma once
// The report's level lines (CORV_REPORT) of the scene kinds a level's
// scripts place that no script can read back: "cable: N hanging, S
// samples, from z A down to z B" (the samples of every cable and the box
// their post-tick jobs keep around them) and "mirror: plane (x, y, z, d),
// active yes|no, frames mirrored F, last seen in it V" (the active mirror's
// plane, the frames whose reflected view the visibility scene culled and
// what it saw in the last). A world without cables, or without a mirror,
// gives no line of that kind.
//
// Threads: main thread (after the last frame).

class CReportWriter;
class CVisibilityScene;
class CWorld;

// world, scene: null gives no line (scene: the mirror's counts stay 0).
void ReportLevelSceneKinds(CWorld* world, const CVisibilityScene* scene, CReportWriter& out);
