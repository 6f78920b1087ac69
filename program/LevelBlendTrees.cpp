/*
 * Makes the controller for one level mesh: the mesh becomes its own agent, the definition is taken
 * as a table or fetched by running a script file, and the factory builds on the mesh's skeleton
 * path. The caller owns the result and must expect null.
 */
#include "program/LevelBlendTrees.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"

#include <string>

std::unique_ptr<CBlendTreeController> MakeLevelBlendTree(CBlendTreeFactory& factory, const CScriptObject& blendTree,
                                                         CEntity& mesh, const char* what, int64_t index)
{
    const int32_t agent = int32_t(mesh.GetId());
    // Happens before the checks, so the mesh stays its own agent even when null is returned.
    mesh.SetAgent(agent);
    CScriptObject table = blendTree;
    if (table.IsString())
    {
        // Copied before the run, which replaces table with the script's result; the message below
        // still needs the path.
        const std::string file = table.ToString();
        CScriptSystem* scripts = CScriptSystem::GetCurrent();
        if (scripts == nullptr || !scripts->RunScriptFile(file.c_str(), false, &table) || !table.IsTable())
        {
            ReportMessage("%s %lld: its blend tree %s did not load", what, static_cast<long long>(index),
                          file.c_str());
            return nullptr;
        }
    }
    if (!table.IsTable())
        return nullptr;
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh.GetAnimatedSkeleton());
    // No skeleton means no factory call, and the same message as a refused table.
    std::unique_ptr<CBlendTreeController> controller =
        skeleton != nullptr ? factory.CreateControllerByName(agent, skeleton->GetPath(), table) : nullptr;
    if (controller == nullptr)
        ReportMessage("%s %lld: its blend tree gives no controller", what, static_cast<long long>(index));
    return controller;
}
