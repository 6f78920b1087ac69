// CAgent.GetPositionFast in a script loop against a raw native closure on
// the same VM doing the same work by hand (the id read, the agent found in
// the world, its position written into the table), and reading an agent's
// live position view (CAgent.GetPosition) against reading a plain CPPVec.
// The goal: each bound loop at most 1.25 times the other.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ScriptLoop.h"
#include "agents/AgentsFakes.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassBinder.h"
#include "world/World.h"

namespace
{
constexpr int kCalls = 1000;
constexpr int32_t kAgentId = 7;

CWorld* g_benchWorld = nullptr;

// The raw native: the id and the table read by hand, the agent looked up
// in the world, its position written as the bound native writes it.
SQInteger RawGetPositionFast(HSQUIRRELVM vm)
{
    SQInteger id = 0;
    sq_getinteger(vm, 2, &id);
    if (auto* agent = dynamic_cast<CMoveAgent*>(g_benchWorld->GetAgent(int32_t(id))))
    {
        CScriptObject out;
        out.AttachToStackObject(3);
        out.SetVector(agent->GetPosition());
    }
    return 0;
}

// A world with one agent of a fake behaviour, in the world, and a VM with
// the script API reaching it.
class CAgentsVM
{
public:
    CAgentsVM()
    {
        g_benchWorld = m_agents.world.get();
        m_api.GetState().SetAgentsManager(&m_agents.manager);
        m_api.SetWorld([this] { return m_agents.world.get(); });
        CMoveAgent& agent = m_agents.Make(kAgentId, CUSTOM, SFakeBehaviorSetup());
        agent.AddToWorld(*m_agents.world);
        agent.SetPosition(Vec3(1.0f, 2.0f, 3.0f));
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        CScriptObject::GetRootTable().GetValue("CAgent").Push();
        SqPlus::RegisterNativeFunction(&RawGetPositionFast, "RawGetPositionFast", "*");
        sq_poptop(SqPlus::CurrentVM);
        m_system->RunString(("q_Agent <- CAgent.GetById(" + std::to_string(kAgentId) + ")").c_str());
    }
    ~CAgentsVM()
    {
        m_system.reset();
        g_benchWorld = nullptr;
    }
    CScriptSystem& System() { return *m_system; }

private:
    CAgentsFixture m_agents;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_GetPositionFast(benchmark::State& state)
{
    CAgentsVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local out = {X = 0.0, Y = 0.0, Z = 0.0}; for (local i = 0; i < n; ++i) "
                  "::CAgent.GetPositionFast(7, out); return out.X }",
                  kCalls);
}
BENCHMARK(BM_GetPositionFast);

void BM_RawGetPositionFast(benchmark::State& state)
{
    CAgentsVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local out = {X = 0.0, Y = 0.0, Z = 0.0}; for (local i = 0; i < n; ++i) "
                  "::CAgent.RawGetPositionFast(7, out); return out.X }",
                  kCalls);
}
BENCHMARK(BM_RawGetPositionFast);

// A member read through the agent's live view against one of a plain
// vector.
void BM_PositionViewRead(benchmark::State& state)
{
    CAgentsVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local p = ::q_Agent.GetPosition(); local s = 0.0; for (local i = 0; i < n; ++i) "
                  "s += p.X; return s }",
                  kCalls);
}
BENCHMARK(BM_PositionViewRead);

void BM_PlainVectorRead(benchmark::State& state)
{
    CAgentsVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local p = ::CPPVec(1.0, 2.0, 3.0); local s = 0.0; for (local i = 0; i < n; ++i) "
                  "s += p.X; return s }",
                  kCalls);
}
BENCHMARK(BM_PlainVectorRead);
}
