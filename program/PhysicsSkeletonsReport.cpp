/*
 * Prints the skeleton factory's running totals, then walks the script API's controllers and
 * gathers a line for each from its skeleton, root entity and world.
 */
#include "program/PhysicsSkeletonsReport.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/controller/PhysicsSystemController.h"
#include "program/AnimatedSkeletonFactory.h"
#include "program/ProgramReport.h"
#include "script/api/ScriptApi.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

void ReportPhysicsSkeletons(const CAnimatedSkeletonFactory& factory, CScriptApi& api, CReportWriter& out)
{
    out.Line("physics system skeletons made %u", factory.GetAnimatedCreatedCount());
    out.Line("physics system skeleton states saved %u, restored %u", factory.GetStatesSaved(),
             factory.GetStatesLoaded());
    for (CPhysicsSystemController* controller : api.GetState().scriptControllers)
    {
        IWorldAnimatedSkeleton* skeleton = controller->GetSkeleton();
        CEntity* proxy = controller->GetRootEntity();
        // A controller lacking either one gets no line, so there can be fewer lines than
        // controllers.
        if (skeleton == nullptr || proxy == nullptr)
            continue;
        const CAnimAnimatedSkeleton* animation = AsAnimAnimatedSkeleton(skeleton->GetAnimatedSkeleton());
        // When the skeleton yields no CAnimAnimatedSkeleton the count stays 0, which keeps the
        // loop below from dereferencing null; the line then says 0 of 0.
        const uint32_t attachments = animation != nullptr ? animation->GetAttachmentCount() : 0;
        uint32_t nodes = 0;
        // A node of 0xFFFFFFFF means none: three attachments, one of them with that value, print
        // as 2 of 3.
        for (uint32_t i = 0; i < attachments; ++i)
            nodes += animation->GetAttachment(i).node != 0xFFFFFFFFu ? 1 : 0;
        IWorldEntityKinds* kinds = controller->GetWorld().GetServices().entityKinds;
        // The world's entityKinds service is optional; without it the answer is no.
        const bool voice = kinds != nullptr && kinds->GetProxyVoicePlayer(*proxy) != nullptr;
        out.Line("physics system controller %d: skeleton bones %u, proxy %s, attachment nodes %u of %u, handle "
                 "node %s, voice player %s",
                 controller->GetOwnerId(), skeleton->GetBoneCount(), proxy->IsAttached() ? "attached" : "detached",
                 nodes, attachments, proxy->GetAttachmentNode(String("Handle")) != 0xFFFFFFFFu ? "yes" : "no",
                 voice ? "yes" : "no");
    }
}
