/*
 * Walks the world's entity registry once, totals the cables and picks out a mirror, then prints a
 * line for each kind it found. The mirror's counts come from the visibility scene's statistics, so
 * the call belongs after the frames it reports on.
 */
#include "program/LevelSceneKindsReport.h"

#include "entities/EntityCable.h"
#include "entities/EntityMirror.h"
#include "program/ProgramReport.h"
#include "scene/visibility/VisibilityScene.h"
#include "world/World.h"

#include <algorithm>
#include <cfloat>

void ReportLevelSceneKinds(CWorld* world, const CVisibilityScene* scene, CReportWriter& out)
{
    if (world == nullptr)
        return;
    uint32_t cables = 0, samples = 0;
    float top = -FLT_MAX, bottom = FLT_MAX;
    CEntityMirror* mirror = nullptr;
    // Index 0 stands for no entity, so the walk starts at 1. An empty slot gives null, which both
    // casts pass through as null. With several mirrors the one of the lowest index is reported.
    for (uint32_t id = 1; id < world->GetRegistrySize(); ++id)
    {
        CEntity* entity = world->GetEntity(id);
        if (auto* cable = dynamic_cast<CEntityCable*>(entity))
        {
            ++cables;
            samples += uint32_t(cable->GetSamples().size());
            const AABB box = cable->GetBoundingBox();
            top = std::max(top, box.max.z);
            bottom = std::min(bottom, box.min.z);
        }
        else if (auto* found = dynamic_cast<CEntityMirror*>(entity); found != nullptr && mirror == nullptr)
            mirror = found;
    }
    if (cables > 0)
        out.Line("cable: %u hanging, %u samples, from z %.2f down to z %.2f", cables, samples, double(top),
                 double(bottom));
    if (mirror == nullptr)
        return;
    const Vec4 plane = mirror->GetMirrorPlane();
    const SVisibilityStats none;
    const SVisibilityStats& stats = scene != nullptr ? scene->GetStats() : none;
    out.Line("mirror: plane (%.2f, %.2f, %.2f, %.2f), active %s, frames mirrored %u, last seen in it %u",
             double(plane.x), double(plane.y), double(plane.z), double(plane.w),
             world->IsMirrorActive() ? "yes" : "no", stats.framesMirrored, stats.lastMirrorVisible);
}
