/*
 * Feeds animated float tracks of a skeleton to the world's camera and makes custom animations show
 * at once. Reading the definition resolves the track names to indices, so the update only has to
 * fetch two values by index.
 */
#include "animation/controllers/CutsceneBlendTreeController.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace
{
// The step that refreshes a pose without moving it on.
constexpr float kRefreshStep = 1e-05f;
} // namespace

bool CCutsceneBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                   CDefinitionContext& context)
{
    if (!CSimplifiedBlendTreeControllerDefinition::ReadDefinitionInternal(table, context))
        return false;
    // Relies on the base reading having succeeded with a prototype skeleton in place, as it is
    // dereferenced untested.
    const CAnimAnimatedSkeleton& skeleton = *m_prototypeSkeleton;
    m_fadeTrack = skeleton.GetFloatTrackIndex("Fade");
    m_fovTrack = skeleton.GetFloatTrackIndex("FOV");
    m_focusDistanceTrack = skeleton.GetFloatTrackIndex("Focus_Distance");
    m_focusAngleTrack = skeleton.GetFloatTrackIndex("Focus_Angle");
    return true;
}

const CCutsceneBlendTreeControllerDefinition& CCutsceneBlendTreeController::CutsceneDefinition() const
{
    // The cast is unchecked: this controller has to be created with a cutscene definition.
    return static_cast<const CCutsceneBlendTreeControllerDefinition&>(GetDefinition());
}

void CCutsceneBlendTreeController::Update()
{
    CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    CWorld* world = GetWorld();
    CEntityCamera* camera = world != nullptr ? world->GetCamera() : nullptr;
    if (skeleton == nullptr || camera == nullptr)
        return;
    const CCutsceneBlendTreeControllerDefinition& definition = CutsceneDefinition();
    camera->ApplyCutscene(skeleton->GetFloatTrack(definition.GetFadeTrack()),
                          skeleton->GetFloatTrack(definition.GetFovTrack()));
}

bool CCutsceneBlendTreeController::PlayCustomAnimationFile(const String& name, float, bool loop, bool findOnly)
{
    if (!CSimplifiedBlendTreeController::PlayCustomAnimationFile(name, 0.0f, loop, findOnly))
        return false;
    if (CAnimAnimatedSkeleton* skeleton = GetSkeleton())
    {
        // The order matters: the tiny step samples the new animation with hardly any time passing,
        // procedures and constraints then adjust that pose, and the attachments come last so that
        // they follow the finished bones.
        skeleton->Step(kRefreshStep);
        skeleton->ApplyTransformProcedures(GetOwnerEntity(), false);
        skeleton->ApplyConstraints();
        skeleton->UpdateAttachmentTransforms();
    }
    return true;
}
