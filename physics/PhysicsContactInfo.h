#pragma once
// CPhysicsContactInfo: one hit of a physics query: where along the ray,
// the surface normal, the hit body's entity info (without its contact
// subscription), the part of a mesh that was hit and, on request, the hit
// material's names. A default record has no hit, zero numbers, -1 indices
// and empty names.
//
// Threads: a plain record; filled by the queries on the thread that owns
// the physics world.

#include "core/String.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/Math.h"

#include <cstdint>

namespace kit
{
class ExtendedMeshShape;
class RigidBody;
class Shape;
} // namespace kit

class CPhysicsContactInfo
{
public:
    bool hit = false;
    float hitFraction = 0.0f;
    kit::Vector4 hitPosition;
    kit::Vector4 hitNormal;
    CPhysicsEntityInfo info;
    // The list child hit, or -1; for water queries the water volume's id.
    int32_t childIndex = -1;
    int32_t triangleIndex = -1;
    int32_t partIndex = -1;
    // The physics mesh's chunk (its first chunk plus partIndex), or -1.
    int32_t shapeChunk = -1;
    // The render geometry's chunk of the hit part, or -1.
    int32_t geometryChunk = -1;
    // Not owned; set with the indices.
    const kit::ExtendedMeshShape* meshShape = nullptr;
    // The body hit (null for a phantom); not owned, valid until the world
    // changes.
    kit::RigidBody* hitBody = nullptr;
    String materialName;
    String diffuseName;

    // False for no geometry chunk or one the owner's geometry does not
    // have; else whether the chunk's material allows decals.
    bool HitMaterialAllowsDecals() const;
    // The lower-cased diffuse name, or the material name without one.
    String TraceHitMaterial() const;
    // The five mesh indices back to -1 and the mesh shape to null.
    void ClearMeshPart();
};

// The mesh part a hit's shape keys name on a body's shape (keys outermost
// first, -1 after the last). A tree shape: key 0 is its mesh, key 1 the
// mesh key. A list: key 0 the child, key 1 the child's child, key 2 a
// further level when key 3 is not -1; the mesh key is key 3 when it is not
// -1, else key 2. Every key is checked against its shape: a child,
// subpart or triangle outside it finds nothing. False when no mesh part is
// found (the record is then untouched).
bool DecodeMeshPart(const kit::Shape& shape, const int32_t* keys, uint32_t keyCount, CPhysicsContactInfo& out);
