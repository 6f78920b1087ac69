#pragma once

// The script API's own functions that the binding table names: the value
// classes' constructors and the entity classes' lookups and outlined
// methods. Each runs on the VM's thread, called by its binding.

#include <cstdint>

#include "script/api/ScriptApiClasses.h"
#include "script/ScriptObject.h"
#include "script/binding/ClassType.h"

namespace ScriptApiNatives
{
// CPPVec(): (0, 0, 0); CPPVec(v): v's members X, Y, Z (0 when missing);
// CPPVec(x, y, z). Any other count raises "Invalid Vector Constructor
// arguments".
SQInteger VectorConstructor(HSQUIRRELVM vm);
// CPPQuat(): identity; CPPQuat(q): q's members X, Y, Z, W (0 when
// missing); CPPQuat(w, x, y, z). Any other count raises "Invalid
// Quaternion Constructor arguments".
SQInteger QuaternionConstructor(HSQUIRRELVM vm);

// The entity of this id in the world the entity wrappers name, when it is
// of kind K; null otherwise.
CEntity* FindEntity(int64_t id);
template <class K>
K* GetEntityById(int32_t id)
{
    return dynamic_cast<K*>(FindEntity(id));
}

// The script host's world object and templates manager, kept by the host
// that runs the VM (nothing without one).
void RegisterWorld(CScriptObject world);
void RegisterTemplatesManager(CScriptObject manager);

// Outlined methods of the entity's transform. An entity that is not in the
// world yet (no transform node) answers the zero vector and the identity
// and ignores a new position.
void EntitySetPosition(CEntity* entity, float x, float y, float z);
Vec3 EntityGetPosition(CEntity* entity);
Quaternion EntityGetOrientation(CEntity* entity);
Vec3 EntityGetWorldPosition(CEntity* entity);
Quaternion EntityGetWorldOrientation(CEntity* entity);
}
