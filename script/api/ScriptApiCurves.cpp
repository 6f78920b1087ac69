// CCurvesManager: the scripts' curves by id. Every id is looked up without
// making an entry (the manager's own id operations would insert one), so an
// id a script never created changes nothing and answers the neutral value.
#include "script/api/ScriptApiSystemNatives.h"

#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/CurveQuaternion.h"
#include "core/curves/CurvesManager.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"

namespace ScriptApiNatives
{
namespace
{
CCurvesManager* Curves()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? state->GetCurves() : nullptr;
}

// The manager when id holds a curve of that kind, else null.
template <class Kind>
CCurvesManager* CurvesWith(int32_t id)
{
    CCurvesManager* curves = Curves();
    if (!curves || !curves->HasEntry(id))
        return nullptr;
    return dynamic_cast<Kind*>(curves->GetCurve(id).Get()) ? curves : nullptr;
}
}

int32_t CurvesCreateCurve2D(const char* xml)
{
    CCurvesManager* curves = Curves();
    return curves ? curves->CreateCurve2D(Text(xml)) : -1;
}

int32_t CurvesCreateCurveColor(const char* xml)
{
    CCurvesManager* curves = Curves();
    return curves ? curves->CreateCurveColor(Text(xml)) : -1;
}

void CurvesDeleteCurve(int32_t id)
{
    CCurvesManager* curves = Curves();
    if (curves && curves->HasEntry(id))
        curves->DeleteCurve(id);
}

float CurvesGetValue2D(int32_t id, float x)
{
    CCurvesManager* curves = CurvesWith<CCurve2D>(id);
    return curves ? curves->GetValue2D(id, x).y : 0.0f;
}

int32_t CurvesCreateCurve3D(int32_t samples)
{
    CCurvesManager* curves = Curves();
    return curves ? curves->CreateCurve3D(samples) : -1;
}

void CurvesClearAllCurves()
{
    if (CCurvesManager* curves = Curves())
        curves->ClearAllCurves();
}

void CurvesDrawCurve3D(int32_t id, float x, float y, float z, int32_t colour)
{
    if (CCurvesManager* curves = CurvesWith<CCurve3D>(id))
        curves->DrawCurve3D(id, Vec3(x, y, z), uint32_t(colour));
}

void CurvesAddNode3D(int32_t id, float x, float y, float z, float position)
{
    if (CCurvesManager* curves = CurvesWith<CCurve3D>(id))
        curves->AddNode3D(id, Vec3(x, y, z), false, position);
}

void CurvesSetNode3D(int32_t id, int32_t index, float x, float y, float z, float position)
{
    // The curve itself ignores an index outside its nodes.
    if (CCurvesManager* curves = CurvesWith<CCurve3D>(id))
        curves->SetNode3D(id, index, Vec3(x, y, z), false, position);
}

void CurvesMakeCurve3DSmooth(int32_t id, float value, bool flag)
{
    if (CCurvesManager* curves = CurvesWith<CCurve3D>(id))
        curves->MakeCurve3DSmooth(id, value, flag);
}

Vec3 CurvesGetValue3D(int32_t id, float t)
{
    CCurvesManager* curves = CurvesWith<CCurve3D>(id);
    return curves ? curves->GetValue3D(id, t) : Vec3(0.0f, 0.0f, 0.0f);
}

Quaternion CurvesGetTangentOrientation(int32_t id, float t, float upX, float upY, float upZ)
{
    CCurvesManager* curves = CurvesWith<CCurve3D>(id);
    return curves ? curves->GetTangentOrientation(id, t, Vec3(upX, upY, upZ)) : Quaternion::Identity();
}

int32_t CurvesCreateCurveQuaternion(int32_t samples)
{
    CCurvesManager* curves = Curves();
    return curves ? curves->CreateCurveQuaternion(samples) : -1;
}

// Scripts give quaternions as (w, x, y, z); the manager reorders into the
// curve's (x, y, z, w) itself.
void CurvesAddNodeQuaternion(int32_t id, float w, float x, float y, float z)
{
    if (CCurvesManager* curves = CurvesWith<CCurveQuaternion>(id))
        curves->AddNodeQuaternion(id, Quaternion(w, x, y, z));
}

void CurvesAddNodeQuaternionWithLengthPosition(int32_t id, float w, float x, float y, float z, float position)
{
    if (CCurvesManager* curves = CurvesWith<CCurveQuaternion>(id))
        curves->AddNodeQuaternionWithLengthPosition(id, Quaternion(w, x, y, z), position);
}

Quaternion CurvesGetValueQuaternion(int32_t id, float t)
{
    CCurvesManager* curves = CurvesWith<CCurveQuaternion>(id);
    return curves ? curves->GetValueQuaternion(id, t) : Quaternion::Identity();
}
}
