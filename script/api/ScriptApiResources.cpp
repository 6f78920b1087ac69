// The resource-handle classes: a script takes a reference on a resource so
// that it stays loaded, and gives it back. Each handle the script takes is
// also counted on the resource itself, so a Remove without a matching
// Create gives back nothing (the reference it would drop is someone
// else's).
#include "script/api/ScriptApiSystemNatives.h"

#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"

namespace ScriptApiNatives
{
namespace
{
template <class T>
T* Take(CResourceManager<T>* SScriptResourceManagers::*manager, const String& path)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CResourceManager<T>* resources = state ? state->GetResources().*manager : nullptr;
    if (!resources || path.IsEmpty())
        return nullptr;
    T* resource = resources->Get(CPath(path));
    if (resource)
    {
        resource->AddScriptHandle();
        ++state->activity.handlesHeld;
    }
    return resource;
}

void GiveBack(CEngineRes* resource)
{
    if (!resource || !resource->RemoveScriptHandle())
        return;
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        --state->activity.handlesHeld;
    resource->Release();
}

// The part after the last "\" or "/".
String FileNameOf(const char* path)
{
    const std::string text = path ? path : "";
    const size_t slash = text.find_last_of("\\/");
    return String(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
}
}

CGeometryRes* ResCreateMesh(const char* path) { return Take(&SScriptResourceManagers::geometries, Text(path)); }
void ResRemoveMesh(CGeometryRes* resource) { GiveBack(resource); }

CAnimSkinnedMeshRes* ResCreateSkinnedMesh(const char* path)
{
    return Take(&SScriptResourceManagers::skinnedMeshes, Text(path));
}
void ResRemoveSkinnedMesh(CAnimSkinnedMeshRes* resource) { GiveBack(resource); }

CHavokRes* ResCreateKitAsset(const char* path) { return Take(&SScriptResourceManagers::kitAssets, Text(path)); }
void ResRemoveKitAsset(CHavokRes* resource) { GiveBack(resource); }

CPhysicsShapeRes* ResCreateMopp(const char* path) { return Take(&SScriptResourceManagers::shapes, Text(path)); }
void ResRemoveMopp(CPhysicsShapeRes* resource) { GiveBack(resource); }
bool ResIsMoppNull(CPhysicsShapeRes* resource) { return resource == nullptr; }

CTextureRes* ResCreateTexture(const char* path) { return Take(&SScriptResourceManagers::textures, FileNameOf(path)); }
void ResRemoveTexture(CTextureRes* resource) { GiveBack(resource); }
bool ResIsTextureNull(CTextureRes* resource) { return resource == nullptr; }
}
