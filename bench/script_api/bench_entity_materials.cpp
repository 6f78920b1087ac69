// CEntity.SetMaterialParamAll from a script over 1,000 static meshes (the
// parameter named, looked up in the object shader parameter table at every
// call) against a raw native closure on the same VM, called with the same
// arguments, calling the mesh's member with an index looked up once. The
// goal: the bound loop at most 1.5 times the raw one (the name lookup is
// real work).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ScriptLoop.h"
#include "entities/EntityRig.h"
#include "resources/ObjectShaderParams.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/ClassBinder.h"

namespace
{
constexpr int kMeshes = 1000;

uint8_t g_alphaMultiplier = 0;

// The raw native: (mesh, name, x, y, z, w, relative), the name's index
// looked up beforehand.
SQInteger RawSetAlphaMultiplier(HSQUIRRELVM vm)
{
    CEntity* entity = SqPlus::GetInstance<CEntity>(vm, 2);
    SQFloat v[4] = {};
    for (int i = 0; i < 4; ++i)
        sq_getfloat(vm, 4 + i, &v[i]);
    SQBool relative = SQFalse;
    sq_getbool(vm, 8, &relative);
    if (entity && (entity->GetTypeFlags() & TYPE_MESH) != 0)
        static_cast<CEntityStaticMesh*>(entity)->SetMaterialParamAll(g_alphaMultiplier, Vec4(v[0], v[1], v[2], v[3]),
                                                                      relative != SQFalse);
    return 0;
}

class CMeshLoopVM
{
public:
    CMeshLoopVM()
    {
        g_alphaMultiplier = FindObjectShaderParam(String("fAlphaMultiplier"));
        m_api.SetWorld([this] { return m_rig.world.get(); });
        std::string ids;
        for (int i = 0; i < kMeshes; ++i)
            ids += std::to_string(m_rig.Mesh("*")->GetId()) + ",";
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        const CScriptObject root = CScriptObject::GetRootTable();
        root.GetValue("CEntity").Push();
        SqPlus::RegisterNativeFunction(&RawSetAlphaMultiplier, "RawSetAlphaMultiplier", "*");
        sq_poptop(SqPlus::CurrentVM);
        m_system->RunString(("q_Meshes <- []; foreach (id in [" + ids + "]) q_Meshes.append(CEntity.GetById(id))").c_str());
    }
    ~CMeshLoopVM() { m_system.reset(); }
    void Loop(benchmark::State& state, const std::string& body)
    {
        const std::string text = "return function(n) { local v = 0.5; foreach (m in q_Meshes) { " + body +
                                 " } return n }";
        RunScriptLoop(*m_system, state, text, kMeshes);
    }

private:
    CEntityRig m_rig;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_BoundSetMaterialParamAll(benchmark::State& state)
{
    CMeshLoopVM vm;
    vm.Loop(state, "CEntity.SetMaterialParamAll(m, \"fAlphaMultiplier\", v, v, v, v, false);");
}
void BM_RawSetMaterialParamAll(benchmark::State& state)
{
    CMeshLoopVM vm;
    vm.Loop(state, "CEntity.RawSetAlphaMultiplier(m, \"fAlphaMultiplier\", v, v, v, v, false);");
}
BENCHMARK(BM_BoundSetMaterialParamAll);
BENCHMARK(BM_RawSetMaterialParamAll);
}
