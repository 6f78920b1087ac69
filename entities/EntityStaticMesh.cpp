// The static mesh: loading, parts, mesh visibility, bounds, scale and
// static attachment points.
#include "entities/EntityStaticMesh.h"

#include "core/AABBTransform.h"
#include "entities/EntityContext.h"
#include "entities/ScriptNumber.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptTableIterator.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldPhysics.h"
#include "world/WorldServices.h"

#include <algorithm>

namespace
{
// Ties a geometry's named meshes to objects in the visibility scene, one per drawn chunk. Loading
// binds the geometry and lists parts; a part holds no scene handle until the entity is attached,
// loaded and shown, and TransformTick then refreshes its box. The part list, the loaded flag and
// the shown flag are shared by nearly the whole code, and several methods return early on those
// flags, so flags and parts must change in the right order: unregister before hiding, unloading or
// detaching, register after showing or attaching. Scale is kept apart from the transform node and
// applied when a matrix is asked for.
const char* const kAllMeshes = "*";
// Indexed by axis, 0 for x to 2 for z, the same index that m_scale takes. Saving and loading share
// these keys, so renaming one loses the scale in tables already written.
const char* const kScaleKeys[3] = {"EntityMesh_ScaleX", "EntityMesh_ScaleY", "EntityMesh_ScaleZ"};
} // namespace

CEntityStaticMesh::CEntityStaticMesh(CWorld& world, CEntityContext& context)
    : CEntityMesh(world, context, TYPE_STATICMESH | TYPE_MESH)
{
}

// The body must leave its physics world before it is deleted, and m_bodyInWorld tells whether it
// is in one. The geometry reference taken over in BindGeometry is given back here if no unload did
// so before.
CEntityStaticMesh::~CEntityStaticMesh()
{
    // No listener may keep the body past its deletion.
    if (m_body != nullptr)
        m_body->EndContactReports();
    if (m_body != nullptr && m_bodyInWorld)
        m_body->RemoveFromWorld(*GetWorld().GetServices().physics);
    m_body.reset();
    if (m_geometry != nullptr)
        m_geometry->Release();
    m_geometry = nullptr;
}

// ---- Loading

bool CEntityStaticMesh::LoadStaticMesh(const String& path, const String& visibleMesh, const String& materialSet,
                                       bool loadNow)
{
    if (!(m_meshPath == path))
        m_meshPath = path;
    if (!(m_materialSetName == materialSet))
        m_materialSetName = materialSet;
    // The flag is set before binding because AddPart registers a chunk at once only when the
    // entity is attached and loaded. A deferred load stops here with just the path and material
    // set stored; visibleMesh is not kept, and LoadDeferredMesh later shows every mesh.
    SetEnabled(loadNow);
    if (!loadNow)
        return true;
    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    CGeometryRes* geometry = manager != nullptr ? manager->Get(CPath(path)) : nullptr;
    // A missing or damaged mesh comes back without metadata.
    if (geometry != nullptr && !geometry->IsMetadataLoaded())
    {
        // The manager's reference is ours to give back, since BindGeometry, which would take it
        // over, is not reached.
        geometry->Release();
        geometry = nullptr;
    }
    if (geometry == nullptr)
    {
        // Takes back the flag set above, so that IsLoaded does not report a mesh without geometry.
        SetEnabled(false);
        return false;
    }
    return BindGeometry(geometry, visibleMesh);
}

// Rebuilds the visibility bits from visibleMesh and lists the chunks of the matching meshes as
// parts. Several meshes may share a name and are then all shown; a name that matches none leaves
// no bit set, and the result is still true.
bool CEntityStaticMesh::BindGeometry(CGeometryRes* geometry, const String& visibleMesh)
{
    if (geometry == nullptr)
        return false;
    if (m_geometry != nullptr && m_geometry != geometry)
        m_geometry->Release();
    m_geometry = geometry;
    if (!m_materialSetName.IsEmpty())
        SelectMaterialSet(m_materialSetName);
    const std::vector<SGeometryMesh>& meshes = geometry->GetMeshes();
    m_meshVisibility.Resize(uint32_t(meshes.size()));
    m_meshVisibility.ClearAll();
    // The blocks must be sized for the new chunk count before the loop, because AddPart fills the
    // block of its chunk.
    ResizeBlocks(geometry->GetChunkCount());
    const bool all = visibleMesh == String(kAllMeshes);
    for (uint32_t m = 0; m < meshes.size(); ++m)
    {
        if (!all && !(meshes[m].name == visibleMesh))
            continue;
        m_meshVisibility.Set(m);
        // A mesh owns a run of consecutive chunks: with firstChunk 4 and chunkCount 3, parts 4, 5
        // and 6 are added.
        if (IsShown())
            for (uint32_t c = 0; c < meshes[m].chunkCount; ++c)
                AddPart(meshes[m].firstChunk + c);
    }
    return true;
}

// The result is false even on success, so callers must ask IsLoaded, as LoadNow does.
bool CEntityStaticMesh::LoadDeferredMesh()
{
    if (IsLoaded())
        return false;
    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    CGeometryRes* geometry = manager != nullptr ? manager->Get(CPath(m_meshPath)) : nullptr;
    if (geometry == nullptr)
        return false;
    if (!geometry->IsMetadataLoaded())
    {
        geometry->Release();
        return false;
    }
    // Binding comes before SetEnabled here, the reverse of LoadStaticMesh. AddPart therefore sees
    // an unloaded entity and leaves the parts without handles; LoadNow registers them afterwards.
    BindGeometry(geometry, String(kAllMeshes));
    SetEnabled(true);
    return false;
}

// Clearing m_parts throws the scene handles away, so UnregisterParts has to run first, as in
// UnloadMesh. The path and material set stay, which lets LoadDeferredMesh bind the mesh again.
bool CEntityStaticMesh::UnloadStaticMesh()
{
    if (!IsLoaded())
        return false;
    if (m_geometry != nullptr)
        m_geometry->Release();
    m_geometry = nullptr;
    m_parts.clear();
    FreeBlocks();
    SetEnabled(false);
    return true;
}

// The chunk index is stored with the scene object, narrowed to 16 bits as in StaticMeshPart. With
// effective set, the view distance is worked out from the stored one and the box; otherwise the
// stored value goes in unchanged.
uint16_t CEntityStaticMesh::RegisterPart(uint32_t chunk, bool effective)
{
    const AABB box = GetChunkWorldBox(chunk);
    const float stored = GetChunkViewDistance(chunk);
    const float distance = effective ? EffectiveViewDistance(stored, box) : stored;
    return GetWorld().GetVisibilityScene().AddObject(this, uint16_t(chunk), box, distance, int32_t(GetRenderLayer()));
}

// The layer passed must be the one the part was registered under, so a part has to be removed
// before the render layer changes. Resetting the handle makes a second call harmless and lets
// RegisterParts add the part again.
void CEntityStaticMesh::RemovePartObject(StaticMeshPart& part)
{
    if (part.handle != kNoVisibilityHandle)
        GetWorld().GetVisibilityScene().RemoveObject(part.handle, int32_t(GetRenderLayer()));
    part.handle = kNoVisibilityHandle;
}

// Parts that already have a handle are skipped, so repeated calls do not register a chunk twice.
void CEntityStaticMesh::RegisterParts()
{
    if (!IsShown() || !IsAttached())
        return;
    for (StaticMeshPart& part : m_parts)
        if (part.handle == kNoVisibilityHandle)
            part.handle = RegisterPart(part.chunk, false);
}

// Does nothing once the shown flag is off, so a caller that hides the entity must call this before
// clearing the flag.
void CEntityStaticMesh::UnregisterParts()
{
    if (!IsShown())
        return;
    for (StaticMeshPart& part : m_parts)
        RemovePartObject(part);
}

void CEntityStaticMesh::AddPart(uint32_t chunk)
{
    // Showing a mesh whose chunks are drawn already would draw them twice.
    for (const StaticMeshPart& part : m_parts)
        if (part.chunk == chunk)
            return;
    StaticMeshPart part{uint16_t(chunk), kNoVisibilityHandle};
    if (IsAttached() && IsLoaded())
        part.handle = RegisterPart(chunk, true);
    // Grows the list in steps, from a capacity of 0 to 2, then 6, then 14, so that adding chunks
    // one by one does not reallocate each time.
    if (m_parts.size() == m_parts.capacity())
        m_parts.reserve(m_parts.capacity() * 2 + 2);
    m_parts.push_back(part);
    EnsureChunkParams(chunk);
}

void CEntityStaticMesh::RemovePart(uint32_t chunk)
{
    for (size_t i = 0; i < m_parts.size();)
    {
        if (m_parts[i].chunk != chunk)
        {
            ++i;
            continue;
        }
        if (IsAttached() && IsLoaded())
            RemovePartObject(m_parts[i]);
        // Erasing moves the next part into slot i, so i stays where it is. The order of the rest
        // is kept, which matters to GetMaterialSurfaceVelocity, as it reads the first part.
        m_parts.erase(m_parts.begin() + ptrdiff_t(i));
    }
}

void CEntityStaticMesh::SetMeshVisibleByName(bool show, const String& name)
{
    if (m_geometry == nullptr)
        return;
    const std::vector<SGeometryMesh>& meshes = m_geometry->GetMeshes();
    const bool all = name == String(kAllMeshes);
    for (uint32_t m = 0; m < meshes.size(); ++m)
    {
        if (!all && !(meshes[m].name == name))
            continue;
        if (show)
            m_meshVisibility.Set(m);
        else
            m_meshVisibility.Unset(m);
        if (!IsShown())
            continue;
        for (uint32_t c = 0; c < meshes[m].chunkCount; ++c)
        {
            if (show)
                AddPart(meshes[m].firstChunk + c);
            else
                RemovePart(meshes[m].firstChunk + c);
        }
    }
}

// The first mesh of that name wins, and -1 means no geometry or no match. The "*" wildcard has no
// special meaning here.
int32_t CEntityStaticMesh::FindMeshIndex(const String& name)
{
    if (m_geometry == nullptr)
        return -1;
    const std::vector<SGeometryMesh>& meshes = m_geometry->GetMeshes();
    for (uint32_t m = 0; m < meshes.size(); ++m)
        if (meshes[m].name == name)
            return int32_t(m);
    return -1;
}

// Looks at the first mesh of that name only, while SetMeshVisibleByName changes each one that
// matches.
bool CEntityStaticMesh::IsMeshNameVisible(const String& name)
{
    const int32_t mesh = FindMeshIndex(name);
    return mesh >= 0 && m_meshVisibility.Test(uint32_t(mesh));
}

bool CEntityStaticMesh::IsMeshIndexVisible(int32_t index)
{
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index. With 3
    // meshes, indices 0 to 2 reach the bit test and 3 answers false.
    return index >= 0 && uint32_t(index) < m_meshVisibility.GetBitCount() && m_meshVisibility.Test(uint32_t(index));
}

// While detached only the flag changes, and AttachToWorld registers the parts later if it is set.
// While attached the flag is switched between the two calls, because UnregisterParts and
// RegisterParts both do nothing when the entity is not shown.
void CEntityStaticMesh::SetVisible(bool visible)
{
    const uint8_t value = visible ? 1 : 0;
    if ((value == 1) == IsShown())
        return;
    if (!IsAttached())
    {
        StoreShown(visible);
        return;
    }
    if (!visible)
        UnregisterParts();
    StoreShown(visible);
    if (visible)
        RegisterParts();
}

// ---- Scale and bounds

void CEntityStaticMesh::SetScale(const Vec3& scale)
{
    m_scale = scale;
    // The node's own matrix does not contain the scale, so the node is marked dirty by hand to
    // have the change picked up as a transform change.
    if (GetTransformNode() != NO_NODE)
        Transforms().MarkDirty(GetTransformNode());
}

// Multiplies rows 0 to 2 by x, y and z and leaves row 3 alone: a scale of (2, 1, 1) doubles row 0
// only. Without a node the result is a default matrix and the scale is not applied.
Matrix44 CEntityStaticMesh::GetScaledWorldMatrix()
{
    if (GetTransformNode() == NO_NODE)
        return Matrix44();
    Matrix44 world = Transforms().GetWorldMatrix(GetTransformNode());
    if (m_scale.x != 1.0f || m_scale.y != 1.0f || m_scale.z != 1.0f)
        for (int c = 0; c < 4; ++c)
        {
            world.m[0][c] *= m_scale.x;
            world.m[1][c] *= m_scale.y;
            world.m[2][c] *= m_scale.z;
        }
    return world;
}

AABB CEntityStaticMesh::GetChunkWorldBox(uint32_t chunk)
{
    if (m_geometry == nullptr || chunk >= m_geometry->GetChunkCount())
        return AABB::Empty();
    return TransformAABB(m_geometry->GetDescription().chunks[chunk].bounds, GetScaledWorldMatrix());
}

// Joins the world boxes of the visible meshes only, so the result is the empty box when each mesh
// is hidden. Without geometry or meshes the base class answers.
AABB CEntityStaticMesh::GetBoundingBox()
{
    if (m_geometry == nullptr || m_geometry->GetMeshes().empty())
        return CEntity::GetBoundingBox();
    const Matrix44 world = GetScaledWorldMatrix();
    AABB box = AABB::Empty();
    const std::vector<SGeometryMesh>& meshes = m_geometry->GetMeshes();
    for (uint32_t m = 0; m < meshes.size(); ++m)
    {
        if (!m_meshVisibility.Test(m))
            continue;
        const AABB meshBox = TransformAABB(meshes[m].bounds, world);
        box.AddPoint(meshBox.min);
        box.AddPoint(meshBox.max);
    }
    return box;
}

// Hidden meshes count too, unlike in GetBoundingBox, so the result does not change as meshes are
// shown and hidden.
AABB CEntityStaticMesh::GetLocalMeshBounds()
{
    if (m_geometry == nullptr || m_geometry->GetMeshes().empty())
        return AABB(Vec3(-0.1f, -0.1f, -0.1f), Vec3(0.1f, 0.1f, 0.1f));
    AABB box = AABB::Empty();
    for (const SGeometryMesh& mesh : m_geometry->GetMeshes())
    {
        box.AddPoint(mesh.bounds.min);
        box.AddPoint(mesh.bounds.max);
    }
    return box;
}

// ---- Static attachments

void CEntityStaticMesh::ReadStaticAttachments(const CScriptObject& table)
{
    if (!table.IsTable() || table.GetSize() < 1)
        return;
    m_attachments.clear();
    CScriptTableIterator it;
    it.Begin(table);
    while (it.Next())
    {
        StaticAttachment attachment;
        attachment.name = it.key.ToStringConverted();
        attachment.position = it.value.GetValue("Position").GetVector();
        attachment.rotation = it.value.GetValue("Orientation").GetQuaternion();
        // The entry's node is still NO_NODE here; CreateAttachmentNodes makes it once the entity
        // has a transform node.
        m_attachments.push_back(attachment);
    }
    it.End();
}

void CEntityStaticMesh::CreateAttachmentNodes()
{
    if (GetTransformNode() == NO_NODE)
        return;
    CTransformManager& transforms = Transforms();
    for (StaticAttachment& attachment : m_attachments)
    {
        attachment.node = transforms.CreateNode(nullptr);
        transforms.SetParent(attachment.node, GetTransformNode());
        transforms.SetLocalTransform(attachment.node, attachment.position, attachment.rotation);
        transforms.MarkDirty(attachment.node);
    }
}

void CEntityStaticMesh::ReleaseAttachmentNodes()
{
    CTransformManager& transforms = Transforms();
    for (StaticAttachment& attachment : m_attachments)
    {
        if (attachment.node == NO_NODE)
            continue;
        // Entities parented to the point go with it.
        for (uint32_t child = transforms.GetFirstChild(attachment.node); child != NO_NODE;)
        {
            // The next sibling is read first, because detaching the owner may take the child out
            // of the list being walked.
            const uint32_t next = transforms.GetNextSibling(child);
            if (CEntity* owner = transforms.GetOwner(child))
                owner->DetachFromWorld(GetWorld());
            child = next;
        }
        transforms.SetParent(attachment.node, NO_NODE);
        transforms.ReleaseNode(attachment.node);
        attachment.node = NO_NODE;
    }
}

uint32_t CEntityStaticMesh::GetAttachmentNode(const String& attachment)
{
    for (const StaticAttachment& point : m_attachments)
        if (point.name == attachment)
            return point.node;
    return NO_NODE;
}

// Brings the node up to date before returning it, so its world matrix can be read at once;
// GetAttachmentNode leaves a dirty node as it is.
uint32_t CEntityStaticMesh::GetUpdatedAttachmentNode(const String& attachment)
{
    const uint32_t node = GetAttachmentNode(attachment);
    if (node != NO_NODE)
        Transforms().UpdateIfDirty(node);
    return node;
}

bool CEntityStaticMesh::GetChunkSurfaceNames(uint32_t chunk, String& material, String& diffuse)
{
    const SChunkMaterial* record = GetChunkMaterialRecord(chunk, GetMaterialSet());
    if (record == nullptr)
        return false;
    // A missing key gives an empty string, so a name left from an earlier call does not survive.
    // An output that already holds the value is not assigned again.
    const auto lookUp = [record](const char* key, String& out) {
        const auto* found = record->stringParams.Find(String(key));
        const String value = found != nullptr ? found->value : String();
        if (!(out == value))
            out = value;
    };
    lookUp("Material", material);
    lookUp("Diffuse", diffuse);
    return true;
}

Vec3 CEntityStaticMesh::GetMaterialSurfaceVelocity()
{
    const SChunkMaterial* record = m_parts.empty() ? nullptr : GetChunkMaterialRecord(m_parts[0].chunk, GetMaterialSet());
    return record != nullptr && record->material != nullptr ? record->material->GetSurfaceVelocity()
                                                            : Vec3(0.0f, 0.0f, 0.0f);
}

// ---- Attach, detach, transform updates

void CEntityStaticMesh::AttachToWorld(CWorld& world)
{
    // The base class goes first, since RegisterParts does nothing until the entity is attached.
    CEntity::AttachToWorld(world);
    RegisterParts();
    if (m_body != nullptr && !m_bodyInWorld)
    {
        m_body->AddToWorld(*world.GetServices().physics);
        m_bodyInWorld = true;
        Vec3 position;
        Quaternion rotation;
        m_body->GetWorldTransform(position, rotation);
        // On entering the world the body's pose wins over the node's. The base version is called
        // by name so that this class's own SetLocalTransform, which deals with the body, is
        // bypassed.
        CEntity::SetLocalTransform(position, rotation);
        Transforms().UpdateIfDirty(GetTransformNode());
        ChildrenFollow(GetTransformNode(), 3);
    }
    CreateAttachmentNodes();
}

// Attachment points, body and parts are taken out while the entity is still attached, and the base
// class detaches last. The body itself is kept, so a later AttachToWorld can add it again.
void CEntityStaticMesh::DetachFromWorld(CWorld& world)
{
    ReleaseAttachmentNodes();
    world.RemoveFromAutoDelete(*this);
    if (m_body != nullptr && m_bodyInWorld)
        m_body->RemoveFromWorld(*world.GetServices().physics);
    m_bodyInWorld = false;
    UnregisterParts();
    ClearOutline();
    CEntity::DetachFromWorld(world);
}

// Moves the scene objects to the chunks' new boxes. The view distance is worked out again as well,
// because it depends on the box; this also replaces the plain stored distance that RegisterParts
// put in.
void CEntityStaticMesh::TransformTick(uint32_t, uint32_t)
{
    if (!IsShown())
        return;
    IVisibilityScene& scene = GetWorld().GetVisibilityScene();
    for (const StaticMeshPart& part : m_parts)
    {
        if (part.handle == kNoVisibilityHandle)
            continue;
        const AABB box = GetChunkWorldBox(part.chunk);
        scene.UpdateObject(part.handle, box, EffectiveViewDistance(GetChunkViewDistance(part.chunk), box),
                           int32_t(GetRenderLayer()));
    }
}

// Answers true when in doubt: on layers 1 and 2 without asking the scene, and for a part that has
// no handle. An entity with no parts on another layer answers false.
bool CEntityStaticMesh::WasVisible()
{
    if (GetRenderLayer() == 1 || GetRenderLayer() == 2)
        return true;
    IVisibilityScene& scene = GetWorld().GetVisibilityScene();
    for (const StaticMeshPart& part : m_parts)
        if (part.handle == kNoVisibilityHandle || scene.WasVisible(part.handle))
            return true;
    return false;
}

// ---- Parameters

void CEntityStaticMesh::SetMaterialParamAll(uint8_t param, const Vec4& value, bool multiply)
{
    // Hidden chunks keep their values.
    for (const StaticMeshPart& part : m_parts)
        SetMaterialParamChunk(param, value, part.chunk, multiply);
}

// The scale is written only when some axis differs from 1, and then all three axes are: (1, 2, 1)
// stores 1, 2 and 1.
bool CEntityStaticMesh::SerializeParams(CScriptObject& table)
{
    CEntityMesh::SerializeParams(table);
    if (m_scale.x != 1.0f || m_scale.y != 1.0f || m_scale.z != 1.0f)
        for (int axis = 0; axis < 3; ++axis)
            table.SetValue(kScaleKeys[axis], m_scale[axis]);
    return false;
}

bool CEntityStaticMesh::DeserializeParams(const CScriptObject& table)
{
    CEntityMesh::DeserializeParams(table);
    // The x key stands for all three, since SerializeParams writes them together or not at all.
    // Without it the current scale stays, and an axis whose value is not a number keeps its
    // present value.
    if (!table.IsTable() || !table.Exists(kScaleKeys[0]))
        return false;
    Vec3 scale = m_scale;
    for (int axis = 0; axis < 3; ++axis)
    {
        const CScriptObject value = table.GetValue(kScaleKeys[axis]);
        if (IsScriptNumber(value))
            scale[axis] = value.ToFloat();
    }
    SetScale(scale);
    return false;
}

// ---- The world's face

bool CEntityStaticMesh::LoadMesh(const String& path, const String& materialSet, const String& subMesh, bool active)
{
    // The world names "*" as the area's material set and leaves the
    // sub-mesh empty: every mesh drawn with the first set.
    const String visible = subMesh.IsEmpty() ? String(kAllMeshes) : subMesh;
    // An empty set name makes BindGeometry skip SelectMaterialSet.
    const String set = materialSet == String(kAllMeshes) ? String() : materialSet;
    return LoadStaticMesh(path, visible, set, active);
}

// True only when this call did the loading; a mesh that was loaded already gives false, just like
// a failed load.
bool CEntityStaticMesh::LoadNow()
{
    if (IsLoaded())
        return false;
    LoadDeferredMesh();
    if (!IsLoaded())
        return false;
    RegisterParts();
    return true;
}

void CEntityStaticMesh::UnloadMesh()
{
    // Must come first, because unloading clears the part list and with it the handles needed to
    // remove the scene objects.
    UnregisterParts();
    UnloadStaticMesh();
}

void CEntityStaticMesh::SetMeshVisible(bool visible, const String& name)
{
    SetMeshVisibleByName(visible, name.IsEmpty() ? String(kAllMeshes) : name);
}
