/*
 * Builds animated level meshes from script descriptions in two steps: first the placed mesh
 * entity, then the controller that drives its skeleton. The second step needs a mesh that already
 * has its skeleton, and gets its definition through the table loader. Failures come back as null
 * or false, and the messages carry the caller's label and index so that the entry can be found in
 * the description.
 */
#include "program/LevelAnimatedMeshes.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "core/Quaternion.h"
#include "program/SkinnedMeshStandIn.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"
#include "world/World.h"

#include <string>

// The size must be exactly 3, so [1, 2] and [1, 2, 3, 4] are both refused, and point is written
// only after that check.
bool ReadLevelPoint(const CScriptObject& value, Vec3& point)
{
    if (!value.IsArray() || value.GetSize() != 3)
        return false;
    point = Vec3(value.GetFloat(CScriptKey(int64_t(0))), value.GetFloat(CScriptKey(int64_t(1))),
                 value.GetFloat(CScriptKey(int64_t(2))));
    return true;
}

CSkinnedMeshStandIn* MakeLevelAnimatedMesh(CWorld& world, const CScriptObject& description, const char* what,
                                           int64_t index)
{
    constexpr float kDegrees = 3.14159265f / 180.0f;
    const char* rig = description.IsTable() ? description.GetString("Rig") : nullptr;
    Vec3 position;
    // The rig test comes first: it is also null when the description is no table, and then no
    // Position is asked of it.
    if (rig == nullptr || !ReadLevelPoint(description.GetValue("Position"), position))
    {
        ReportMessage("%s %lld: it needs a Rig and a Position", what, static_cast<long long>(index));
        return nullptr;
    }
    auto* mesh = new CSkinnedMeshStandIn(world, String(rig));
    mesh->AttachToWorld(world);
    // The heading is given in degrees and the rotation wants radians: 90 becomes about 1.5708.
    mesh->SetLocalTransform(position, Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f),
                                                                description.GetFloat("Heading") * kDegrees));
    // No controller may drive it: its skeleton runs every frame anyway.
    mesh->SetSkeletonUpdateForced(true);
    return mesh;
}

bool LoadLevelBlendTreeTable(const CScriptObject& blendTree, CScriptObject& table, const char* what, int64_t index)
{
    table = blendTree;
    if (table.IsString())
    {
        // The path is copied out because the script's result overwrites table, while the failure
        // message still needs the path.
        const std::string file = table.ToString();
        CScriptSystem* scripts = CScriptSystem::GetCurrent();
        if (scripts == nullptr || !scripts->RunScriptFile(file.c_str(), false, &table) || !table.IsTable())
        {
            ReportMessage("%s %lld: its blend tree %s did not load", what, static_cast<long long>(index),
                          file.c_str());
            return false;
        }
    }
    // Reached with a table from either source, or with a value that is neither table nor string,
    // which is refused silently.
    return table.IsTable();
}

std::unique_ptr<CBlendTreeController> MakeLevelBlendTree(CBlendTreeFactory& factory, const CScriptObject& blendTree,
                                                         CEntity& mesh, const char* what, int64_t index)
{
    const int32_t agent = int32_t(mesh.GetId());
    // Set before anything can fail, so the mesh keeps its own id as agent even when no controller
    // is made.
    mesh.SetAgent(agent);
    CScriptObject table;
    if (!LoadLevelBlendTreeTable(blendTree, table, what, index))
        return nullptr;
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh.GetAnimatedSkeleton());
    // A mesh without an animated skeleton skips the factory and ends in the same message as a
    // table the factory refuses.
    std::unique_ptr<CBlendTreeController> controller =
        skeleton != nullptr ? factory.CreateControllerByName(agent, skeleton->GetPath(), table) : nullptr;
    if (controller == nullptr)
        ReportMessage("%s %lld: its blend tree gives no controller", what, static_cast<long long>(index));
    return controller;
}
