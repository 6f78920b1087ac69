// CForceInfo and CDecalInfo: the script-owned force and decal records,
// their constructors and the force record's table form.
#include <cmath>

#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptApiFloatArgument.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/binding/ClassBinder.h"
#include "script/binding/Marshal.h"
#include "script/binding/RecordViews.h"
#include "world/DecalState.h"
#include "world/Entity.h"

namespace ScriptApiNatives
{
namespace
{
// A failed sq_getinteger leaves value untouched, so an argument that cannot be read as an integer
// comes out as the 0 set here.
SQInteger IntAt(HSQUIRRELVM vm, SQInteger idx)
{
    SQInteger value = 0;
    sq_getinteger(vm, idx, &value);
    return value;
}

// The script constructor's empty record (the engine's own default is a
// shot without range; a script's starts as a type-2 force of no range).
void ResetForce(CForceInfo& force)
{
    // The whole record goes back to the engine's defaults first, which also clears the hit entity,
    // bone and shape key of a record used before. Type and range must come after it or they would
    // be overwritten.
    force = CForceInfo();
    force.m_type = 2;
    force.m_range = -1.0f;
}
}

// Accepts 0, 4 or 7 to 11 arguments, each longer form adding to the shorter one. With 8, the type,
// force, hit position and entity are filled, while bone, shape key and range keep what ResetForce
// gave them.
SQInteger ForceConstructor(HSQUIRRELVM vm)
{
    // Stack slot 1 holds the instance under construction, so it is taken off the count.
    const SQInteger count = sq_gettop(vm) - 1;
    // Checked before the record is allocated, so the error path has nothing to free.
    if (count != 0 && count != 4 && (count < 7 || count > 11))
        return sq_throwerror(vm, "Invalid CForceInfo Constructor arguments");
    auto* force = new CForceInfo();
    ResetForce(*force);
    // Argument n sits at stack index n + 1.
    if (count >= 4)
    {
        force->m_type = IntAt(vm, 2);
        force->m_force = Vec3(FloatAt(vm, 3), FloatAt(vm, 4), FloatAt(vm, 5));
    }
    if (count >= 7)
        force->m_hitPosition = Vec3(FloatAt(vm, 6), FloatAt(vm, 7), FloatAt(vm, 8));
    if (count >= 8)
        // Only a live entity counts: an instance of another class, or a
        // number, is no entity (its pointer would be read as one later).
        force->m_hitEntity = SqPlus::GetInstance<CEntity>(vm, 9);
    if (count >= 9)
        force->m_boneHit = int32_t(IntAt(vm, 10));
    if (count >= 10)
        force->m_hitShapeKey = int32_t(IntAt(vm, 11));
    if (count >= 11)
        force->m_range = FloatAt(vm, 12);
    // From here the script instance owns the record; nothing in this function may delete it.
    SqPlus::OwnInstance(vm, force);
    return 0;
}

SQInteger DecalConstructor(HSQUIRRELVM vm)
{
    // A stack of one slot is the instance alone, so any argument at all is an error.
    if (sq_gettop(vm) != 1)
        return sq_throwerror(vm, "Invalid CDecalInfo Constructor arguments");
    SqPlus::OwnInstance(vm, new CDecalInfo());
    return 0;
}

// The keys must match those read by ForceDeserialize, and some differ from the field names:
// m_childIndex carries m_hitShapeKey, and the m_dir keys carry the full force vector, not a unit
// direction. The hit entity is not written.
CScriptObject ForceSerialize(CForceInfo* force)
{
    CScriptObject table = CScriptObject::CreateTable();
    table.SetValue("m_fRange", force->m_range);
    table.SetValue("m_childIndex", int64_t(force->m_hitShapeKey));
    table.SetValue("m_boneHit", int64_t(force->m_boneHit));
    table.SetValue("m_type", int64_t(force->m_type));
    table.SetValue("m_posX", force->m_hitPosition.x);
    table.SetValue("m_posY", force->m_hitPosition.y);
    table.SetValue("m_posZ", force->m_hitPosition.z);
    table.SetValue("m_dirX", force->m_force.x);
    table.SetValue("m_dirY", force->m_force.y);
    table.SetValue("m_dirZ", force->m_force.z);
    return table;
}

// Returns true on every path. A value that is no table, or a table without m_fRange, leaves the
// empty record of type 2 and range -1.
bool ForceDeserialize(CForceInfo* force, CScriptObject table)
{
    ResetForce(*force);
    // Only m_fRange is tested; its presence stands for the whole set of keys, so the others are
    // read without a check of their own.
    if (!table.IsTable() || !table.Exists("m_fRange"))
        return true;
    force->m_range = table.GetFloat("m_fRange");
    force->m_hitShapeKey = int32_t(table.GetInt("m_childIndex"));
    force->m_boneHit = int32_t(table.GetInt("m_boneHit"));
    force->m_type = table.GetInt("m_type");
    force->m_hitPosition = Vec3(table.GetFloat("m_posX"), table.GetFloat("m_posY"), table.GetFloat("m_posZ"));
    force->m_force = Vec3(table.GetFloat("m_dirX"), table.GetFloat("m_dirY"), table.GetFloat("m_dirZ"));
    return true;
}

int32_t ForceGetBoneHit(CForceInfo* force) { return force->m_boneHit; }
// The strength is worked out from the vector on each call: a force of (3, 4, 0) answers 5.
float ForceGetForceValue(CForceInfo* force) { return force->m_force.Length(); }
namespace
{
// The member pointer chooses which vector of the record is shown. The view is given the address of
// that field inside the record rather than a copy, along with stack index 1, the instance that
// holds the record.
SQInteger PushForceView(HSQUIRRELVM vm, Vec3 CForceInfo::*member)
{
    CForceInfo* force = SqPlus::GetInstance<CForceInfo>(vm, 1);
    if (!force)
        return sq_throwerror(vm, SqPlus::kInstanceTypeError);
    if (!SqPlus::PushRecordView(vm, 1, SqPlus::ScriptClassName<Vec3>::value, &(force->*member)))
    {
        SqPlus::PrintError(SqPlus::kPushInstanceError);
        // The function still reports one result after a failure, so a null has to be on the stack
        // to be that result.
        sq_pushnull(vm);
    }
    return 1;
}
}

SQInteger ForceGetForceView(HSQUIRRELVM vm) { return PushForceView(vm, &CForceInfo::m_force); }
SQInteger ForceGetHitPosView(HSQUIRRELVM vm) { return PushForceView(vm, &CForceInfo::m_hitPosition); }
}
