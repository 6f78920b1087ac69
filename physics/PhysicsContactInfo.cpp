/*
 * Turns the shape keys of a physics hit into mesh indices, and answers questions about the
 * material that was hit. DecodeMeshPart walks from the body's shape through up to two list levels
 * to a tree shape's mesh, looking through transforms on the way, and FillFromMeshKey writes the
 * record once the keys have passed their checks. The geometryChunk stored there is what
 * HitMaterialAllowsDecals later looks up through the world's entity kinds.
 */
#include "physics/PhysicsContactInfo.h"

#include "platform/physics/MeshShapes.h"
#include "platform/physics/Shapes.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <cctype>
#include <string>

namespace
{
// Looks through transform shapes to the shape that holds the keys.
const kit::Shape& Unwrap(const kit::Shape& shape)
{
    const kit::Shape* s = &shape;
    while (s->GetType() == kit::SHAPE_TRANSFORM)
        s = &static_cast<const kit::TransformShape*>(s)->GetChild();
    return *s;
}

// The list's child of key; null outside it.
const kit::Shape* ListChild(const kit::Shape& shape, int32_t key)
{
    const kit::Shape& s = Unwrap(shape);
    if (s.GetType() != kit::SHAPE_LIST)
        return nullptr;
    const auto& list = static_cast<const kit::ListShape&>(s);
    // The sign is tested before the cast, so a key of -1 is refused instead of becoming a huge
    // index.
    if (key < 0 || uint32_t(key) >= list.GetChildCount())
        return nullptr;
    return &list.GetChildShape(uint32_t(key));
}

// The mesh of a tree shape's child key (0 only); null otherwise.
const kit::ExtendedMeshShape* TreeMesh(const kit::Shape* shape, int32_t key)
{
    if (shape == nullptr || key != 0)
        return nullptr;
    const kit::Shape& s = Unwrap(*shape);
    if (s.GetType() != kit::SHAPE_MOPP)
        return nullptr;
    return &static_cast<const kit::MoppBvTreeShape&>(s).GetMesh();
}

bool FillFromMeshKey(const kit::ExtendedMeshShape& mesh, int32_t meshKey, int32_t childIndex, CPhysicsContactInfo& out)
{
    // The upper 16 bits name the subpart and the lower 16 the triangle: 0x00020005 is triangle 5
    // of subpart 2. Working unsigned keeps the shift free of sign bits.
    const uint32_t key = uint32_t(meshKey);
    const uint32_t part = key >> 16;
    const uint32_t triangle = key & 0xFFFF;
    // The subpart is checked first, because GetSubpart may be asked only for an index in range.
    // Nothing has been written to out yet, so a refusal leaves it as it was.
    if (part >= mesh.GetSubpartCount() || triangle >= mesh.GetSubpart(part).triangleCount)
        return false;
    out.childIndex = childIndex;
    out.triangleIndex = int32_t(triangle);
    out.partIndex = int32_t(part);
    out.shapeChunk = int32_t(mesh.GetUserData() + part);
    out.geometryChunk = int32_t(mesh.GetSubpart(part).userData);
    out.meshShape = &mesh;
    return true;
}
} // namespace

bool DecodeMeshPart(const kit::Shape& shape, const int32_t* keys, uint32_t keyCount, CPhysicsContactInfo& out)
{
    // Absent keys read as -1, so the tests below need not look at keyCount again.
    int32_t k[5] = {-1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < keyCount && i < 5; ++i)
        k[i] = keys[i];
    const kit::Shape& top = Unwrap(shape);
    if (top.GetType() == kit::SHAPE_MOPP)
    {
        const kit::ExtendedMeshShape* mesh = TreeMesh(&top, k[0]);
        return mesh != nullptr && k[1] != -1 && FillFromMeshKey(*mesh, k[1], -1, out);
    }
    if (top.GetType() != kit::SHAPE_LIST)
        return false;
    if (k[0] == -1 || k[1] == -1 || (k[2] == -1 && k[4] != -1) || (k[3] == -1 && k[4] == -1 && k[2] == -1))
        return false;
    const kit::Shape* child = ListChild(top, k[0]);
    if (child == nullptr)
        return false;
    // The child's child of key 1: a list's child, or the child itself (0).
    const kit::Shape* level = Unwrap(*child).GetType() == kit::SHAPE_LIST ? ListChild(*child, k[1])
                              : k[1] == 0                                 ? child
                                                                          : nullptr;
    if (level == nullptr)
        return false;
    // Both forms reach the same triangle: keys {1, 0, 7} and {1, 0, 0, 7} each give mesh key 7 in
    // child 1, that is subpart 0, triangle 7.
    if (k[3] != -1)
    {
        const kit::ExtendedMeshShape* mesh = TreeMesh(level, k[2]);
        return mesh != nullptr && FillFromMeshKey(*mesh, k[3], k[0], out);
    }
    const kit::ExtendedMeshShape* mesh = TreeMesh(level, 0);
    return mesh != nullptr && FillFromMeshKey(*mesh, k[2], k[0], out);
}

void CPhysicsContactInfo::ClearMeshPart()
{
    childIndex = triangleIndex = partIndex = shapeChunk = geometryChunk = -1;
    meshShape = nullptr;
}

bool CPhysicsContactInfo::HitMaterialAllowsDecals() const
{
    if (geometryChunk < 0 || info.owner == nullptr)
        return false;
    CEntity& owner = *info.owner;
    String material;
    String diffuse;
    bool allows = false;
    IWorldEntityKinds* kinds = owner.GetWorld().GetServices().entityKinds;
    // The names are fetched only because the call delivers them with the flag; without entity
    // kinds the answer is false.
    return kinds != nullptr && kinds->GetChunkMaterial(owner, geometryChunk, material, diffuse, allows) && allows;
}

String CPhysicsContactInfo::TraceHitMaterial() const
{
    std::string text = diffuseName.IsEmpty() ? materialName.GetText() : diffuseName.GetText();
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must go
    // through unsigned char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return String(text.c_str());
}
