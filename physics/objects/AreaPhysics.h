#pragma once
// The bodies of level geometry: an area mesh's fixed body, built from the
// physics mesh of the same path at the origin, owned by the mesh entity
// with the area-geometry report category, its surface moving as the
// material of the mesh's first drawn part says (a conveyor). The physics
// world builds area bodies through this when the program installs it.
//
// Threads: the thread that loads the level.

#include "core/String.h"
#include "physics/objects/PhysicsObject.h"

class CEntity;

// Null when the path has no physics mesh. resources.filter may be null.
// owner: a static mesh of its world's entity kinds for the surface
// velocity (another entity gets none).
CPhysicsObjectStatic* CreateAreaPhysicsObject(const SPhysicsObjectResources& resources, const String& meshPath,
                                              CEntity& owner);
