// The level creatures' held feet: how far a foot its leg IK holds by foot
// locking slides across the ground (world x and y) while held, for the
// report.
#include "program/LevelScriptCreatures.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "animation/skeleton/SkeletonIK.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "program/ProgramReport.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

// Each held foot is measured against the point where its current hold was first seen, not against
// the previous call, so small slides do not add up: a foot first seen at (3, 4) and later at
// (3.03, 4.04) gives 0.05, and moving back leaves that maximum.
void CLevelScriptCreatures::WatchFeet(CWorld& world, SCreature& creature)
{
    CEntity* entity = creature.mesh != 0 ? world.GetEntity(creature.mesh) : nullptr;
    CAnimAnimatedSkeleton* skeleton =
        entity != nullptr ? AsAnimAnimatedSkeleton(entity->GetAnimatedSkeleton()) : nullptr;
    const CSkeletonIK* ik = skeleton != nullptr && skeleton->IsValid() ? skeleton->GetIK() : nullptr;
    const uint32_t node = entity != nullptr ? entity->GetTransformNode() : CTransformManager::NO_NODE;
    // Returning here leaves the feet as last seen, so a lock that outlasts the skipped calls is
    // still measured from its old point.
    if (ik == nullptr || !ik->HasFootPlacement() || node == CTransformManager::NO_NODE)
        return;
    CTransformManager& transforms = world.GetTransformManager();
    // The world matrix is brought up to date before it is read, or the foot could be placed where
    // the mesh stood earlier.
    transforms.UpdateIfDirty(node);
    const anim::QsTransform placed = MatrixToHkQsTransform(transforms.GetWorldMatrix(node));
    for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
    {
        const anim::FootPlacementIkSolver& solver = *ik->GetSolver(CSkeletonIK::ELeg(leg));
        SCreature::SHeldFoot& foot = creature.feet[leg];
        const bool held = solver.IsFootLocked();
        if (held)
        {
            const uint32_t bone = uint32_t(ik->GetFootBone(CSkeletonIK::ELeg(leg)));
            const Vec3 at =
                HkToVec3(anim::TransformPoint(placed, skeleton->GetPose()->GetBoneModel(bone).translation));
            // The lock count catches a foot released and locked again between two calls: held with
            // count 4, then held with count 5, takes a new start point, so the step between is not
            // counted as drift.
            if (!foot.held || foot.lock != solver.GetLockCount())
                foot.from = at;
            ++creature.heldFootFrames;
            // Slid across the ground; the height is the placement's.
            creature.largestDrift = std::max(creature.largestDrift, std::hypot(at.x - foot.from.x, at.y - foot.from.y));
        }
        // Stored for a free foot too, so that its next hold starts from a new point.
        foot.held = held;
        foot.lock = solver.GetLockCount();
    }
}

void CLevelScriptCreatures::ReportFeet(CReportWriter& out, uint32_t index, CWorld& world, const SCreature& creature)
{
    CEntity* entity = creature.mesh != 0 ? world.GetEntity(creature.mesh) : nullptr;
    CAnimAnimatedSkeleton* skeleton =
        entity != nullptr ? AsAnimAnimatedSkeleton(entity->GetAnimatedSkeleton()) : nullptr;
    const CSkeletonIK* ik = skeleton != nullptr ? skeleton->GetIK() : nullptr;
    if (ik == nullptr || !ik->HasFootPlacement())
        return;
    uint32_t locks = 0;
    for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
        locks += ik->GetSolver(CSkeletonIK::ELeg(leg))->GetLockCount();
    // On or off is the left leg's setting alone, while the locks are summed over the legs.
    out.Line("creature %u: foot locking %s, locks %u, held foot frames %u, largest drift %.4f m", index,
             ik->GetSolver(CSkeletonIK::LEG_LEFT)->GetSetup().useFootLocking ? "on" : "off", locks,
             creature.heldFootFrames, double(creature.largestDrift));
}
