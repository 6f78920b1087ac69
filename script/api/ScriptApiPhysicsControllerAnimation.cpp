// CPhysicsSystemController's outlined methods over names and tables: its
// animations, the saved animation state and its bounding-box picking.
#include <vector>

#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptAnimNodes.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"

namespace ScriptApiNatives
{
namespace
{
// One part's table; a state or type without a name leaves its key out.
CScriptObject PartTable(const SPhysicsPartInfo& info)
{
    // Recursive: each child's table is built by another PartTable call, so nesting follows the
    // part tree and ends at parts without children. A part with no state, type "door" and one bare
    // child "knob", neither animated, gives { Type = "door", Animated = false, Children = { knob =
    // { Animated = false } } }.
    CScriptObject table = CScriptObject::CreateTable();
    if (!info.state.IsEmpty())
        table.SetValue("State", CScriptObject::CreateString(info.state.GetText()));
    if (!info.type.IsEmpty())
        table.SetValue("Type", CScriptObject::CreateString(info.type.GetText()));
    // Written for every part, unlike the keys around it: a script can read Animated directly but
    // has to test for State, Type and Children first.
    table.SetValue("Animated", CScriptObject(info.animated));
    // A leaf gets no Children key at all rather than an empty table.
    if (!info.children.empty())
    {
        CScriptObject children = CScriptObject::CreateTable();
        for (const SPhysicsPartChild& child : info.children)
            children.SetValue(child.name.GetText(), PartTable(child.info));
        table.SetValue("Children", children);
    }
    return table;
}
}

CScriptObject ControllerGetSystemInfo(CPhysicsSystemController* controller)
{
    // The controller fills this list with the top-level parts; deeper ones sit inside each info's
    // children and are reached through PartTable.
    std::vector<std::pair<String, SPhysicsPartInfo>> parts;
    controller->GetSystemInfo(parts);
    CScriptObject table = CScriptObject::CreateTable();
    for (const auto& [name, info] : parts)
        table.SetValue(name.GetText(), PartTable(info));
    return table;
}

bool ControllerCreateSkeleton(CPhysicsSystemController* controller, CScriptObject definition, const char* skeleton,
                              Vec3& position, Quaternion& rotation, bool raiseMaxVelocity, bool dynamicAnimation)
{
    return controller->CreateSkeleton(definition, Text(skeleton), position, rotation, raiseMaxVelocity,
                                      dynamicAnimation);
}

API_CLASS(CAnimAnimatedSkeleton)* ControllerGetSkeleton(CPhysicsSystemController* controller)
{
    // The script gets the handle that the state's animation nodes keep for this world skeleton,
    // not the skeleton itself. The null tests below come before the lookup because it dereferences
    // both pointers.
    IWorldAnimatedSkeleton* skeleton = controller->GetSkeleton();
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return skeleton != nullptr && state != nullptr ? state->GetAnimNodes().GetWorldSkeleton(*skeleton) : nullptr;
}

bool ControllerPlayAnimation(CPhysicsSystemController* controller, const char* name)
{
    return controller->PlayAnimation(Text(name));
}

bool ControllerPlayCustomAnimationFile(CPhysicsSystemController* controller, const char* file, float value, bool flag)
{
    return controller->PlayCustomAnimationFile(Text(file), value, flag);
}

bool ControllerIsAnimationPlaying(CPhysicsSystemController* controller, const char* name)
{
    return controller->IsAnimationPlaying(Text(name));
}

bool ControllerSetAnimationSpeed(CPhysicsSystemController* controller, const char* name, float speed)
{
    return controller->SetAnimationSpeed(Text(name), speed);
}

float ControllerGetAnimationLength(CPhysicsSystemController* controller, const char* name)
{
    return controller->GetAnimationLength(Text(name));
}

float ControllerGetAnimationProgress(CPhysicsSystemController* controller, const char* name)
{
    return controller->GetAnimationProgress(Text(name));
}

Vec3 ControllerGetAttachmentPosition(CPhysicsSystemController* controller, const char* attachment)
{
    return controller->GetAttachmentPosition(Text(attachment));
}

Quaternion ControllerGetAttachmentOrientation(CPhysicsSystemController* controller, const char* attachment)
{
    return controller->GetAttachmentOrientation(Text(attachment));
}

CScriptObject ControllerSerializeAnimationState(CPhysicsSystemController* controller)
{
    const SAnimationState state = controller->SerializeAnimationState();
    // Starts at size 0 because the loop only appends: element i of the script array is then entry
    // i of the saved mapping, the order ControllerDeserializeAnimationState reads it back in.
    CScriptObject mapping = CScriptObject::CreateArray(0);
    for (int32_t bone : state.mapping)
        mapping.ArrayAppend(CScriptObject(int64_t(bone)));
    // Built separately from the mapping, as the two lists run over different things (parts and
    // bodies) and need not be equally long.
    CScriptObject pinned = CScriptObject::CreateArray(0);
    for (bool pin : state.pinned)
        pinned.ArrayAppend(CScriptObject(pin));
    CScriptObject table = CScriptObject::CreateTable();
    table.SetValue("Mapping", mapping);
    table.SetValue("Pinned", pinned);
    return table;
}

bool ControllerDeserializeAnimationState(CPhysicsSystemController* controller, CScriptObject table)
{
    SAnimationState state;
    // Anything but a table leaves both objects null. They then fail the IsArray tests below, so
    // the controller is still called, with an empty state.
    const CScriptObject mapping = table.IsTable() ? table.GetValue("Mapping") : CScriptObject();
    const CScriptObject pinned = table.IsTable() ? table.GetValue("Pinned") : CScriptObject();
    // IsArray is tested before GetSize on each pass, so a missing or mistyped key skips the loop
    // and leaves its list empty. Mapping = [3, 0] becomes the entries 3 and 0 in that order, each
    // narrowed to 32 bits.
    for (int64_t i = 0; mapping.IsArray() && i < mapping.GetSize(); ++i)
        state.mapping.push_back(int32_t(mapping.GetInt(CScriptKey(i))));
    // Read independently of the mapping: one key may be absent while the other is still restored,
    // and the lengths are not compared here.
    for (int64_t i = 0; pinned.IsArray() && i < pinned.GetSize(); ++i)
        state.pinned.push_back(pinned.GetBool(CScriptKey(i)));
    // False outside a save-game load (or without an animated skeleton).
    return controller->DeserializeAnimationState(state);
}

bool ControllerIsBoundingBoxCornerVisible(CPhysicsSystemController* controller, float x, float y, float z,
                                          int32_t ignoredId, int32_t corner, float margin)
{
    return controller->IsBoundingBoxCornerVisible(Vec3(x, y, z), ignoredId, corner, margin);
}

float ControllerNearestBoundingBoxBorder(CPhysicsSystemController* controller, float x, float y, float z,
                                         float margin)
{
    return controller->NearestBoundingBoxBorder(Vec3(x, y, z), margin);
}

namespace
{
// The names of a script array of body names; null (the whole system) for
// anything that is no array.
const std::vector<String>* BodyNames(const CScriptObject& bodyNames, std::vector<String>& names)
{
    // Null and an empty list differ: an empty script array passes this test and returns a pointer
    // to zero names, which is not the request for the whole system.
    if (!bodyNames.IsArray())
        return nullptr;
    // Elements are converted to text instead of being checked for type, so the list gets exactly
    // one name per array element, in array order.
    for (int64_t i = 0; i < bodyNames.GetSize(); ++i)
        names.push_back(bodyNames.GetValue(CScriptKey(i)).ToStringConverted());
    return &names;
}
}

float ControllerBoundingBoxSelected(CPhysicsSystemController* controller, CScriptObject bodyNames, float margin)
{
    // Declared here because BodyNames returns a pointer to this very vector; it has to live until
    // the controller call has finished.
    std::vector<String> names;
    return controller->BoundingBoxSelected(BodyNames(bodyNames, names), margin);
}

Vec3 ControllerGetCenterOfBoundingBox(CPhysicsSystemController* controller, CScriptObject bodyNames)
{
    // The caller owns the storage, as in ControllerBoundingBoxSelected: the pointer passed on
    // refers to this local.
    std::vector<String> names;
    return controller->GetCenterOfBoundingBox(BodyNames(bodyNames, names));
}
}
