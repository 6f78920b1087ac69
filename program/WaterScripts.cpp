/*
 * Calls script functions on behalf of the water code: a splash on the current area, or an
 * activation of an object found by its id. Each step is checked for existence first, so a missing
 * function or object ends the request quietly, and the counters rise only once the final call has
 * been made.
 */
#include "program/WaterScripts.h"

#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"

namespace
{
// The result of object.function(), null when the function is missing.
CScriptObject CallMember(const CScriptObject& object, EScriptSymbol function)
{
    CScriptObject result;
    // Null can also be what an existing function returned, so callers cannot tell the two cases
    // apart.
    if (object.IsNull() || !object.Exists(GetScriptSymbol(function)))
        return result;
    CScriptCall call;
    CScriptCall::Begin(object, call, GetScriptSymbol(function)).GetResult(result);
    return result;
}
} // namespace

void CWaterScripts::SpawnWaveParticle(float x, float y, float z)
{
    if (!m_scripts.IsStarted())
        return;
    const CScriptObject root = CScriptObject::GetRootTable();
    // GetArea serves only as a test here; the object called below is read from q_World.qm_Area.
    if (CallMember(root, EScriptSymbol::GetArea).IsNull())
        return;
    const CScriptObject area = root.GetValue(GetScriptSymbol(EScriptSymbol::q_World))
                                   .GetValue(GetScriptSymbol(EScriptSymbol::qm_Area));
    if (area.IsNull() || !area.Exists(GetScriptSymbol(EScriptSymbol::SpawnWaveParticle)))
        return;
    CScriptCall call;
    CScriptCall::Begin(area, call, GetScriptSymbol(EScriptSymbol::SpawnWaveParticle))
        .PushFloat(x)
        .PushFloat(y)
        .PushFloat(z)
        .Call();
    ++m_splashes;
}

void CWaterScripts::ActivateById(int32_t id)
{
    if (!m_scripts.IsStarted())
        return;
    const CScriptObject root = CScriptObject::GetRootTable();
    if (!root.Exists(GetScriptSymbol(EScriptSymbol::GetById)))
        return;
    CScriptObject object;
    CScriptCall lookup;
    CScriptCall::Begin(root, lookup, GetScriptSymbol(EScriptSymbol::GetById)).PushInt(id).GetResult(object);
    if (object.IsNull() || !object.Exists(GetScriptSymbol(EScriptSymbol::Activate)))
        return;
    const CScriptObject active = CallMember(object, EScriptSymbol::IsActive);
    // Only an object that answers false goes on: a missing IsActive gives null and stops here, as
    // does an object already active.
    if (active.IsNull() || active.ToBool())
        return;
    CallMember(object, EScriptSymbol::Activate);
    ++m_activations;
}
