// The creature behaviours at scale: 100 players with their physics
// characters walking circles on a floor, against the same 100 characters
// driven bare (each frame the velocity of the same circle, the characters'
// update, the physics step and their post-step: the characters' own
// physics). Both run in every iteration, each timed on its own;
// "behaviours/step" is the behaviours' own share (the player frame less
// the bare frame) over the bare frame, the goal at most 0.5. The player
// frame's parts are reported too: input, Update and PostPhysicsUpdate
// (which hold the characters' updates) and the step.
// And the movement state's save and load (Serialize then Deserialize into
// a fresh table) per agent.
#include "agents/AgentInput.h"
#include "agents/PlayerMoveBehavior.h"
#include "agents/CreatureFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kCreatures = 100;
constexpr float kFrame = 1.0f / 60.0f;

struct SWalkers : SCreatureFixture
{
    SWalkers()
    {
        Slope(0.0f); // a 40 x 40 m floor
        for (int i = 0; i < kCreatures; ++i)
        {
            agents.push_back(CMoveAgent::Create(manager, uint32_t(1000 + i), PLAYER_CREATURE));
            CMoveAgent& agent = *agents.back();
            agent.CreateCapsule(kPlayerBit, 0.4f, 1.8f, 0.0f, 0);
            // A 10 x 10 grid 3.6 m apart: each circle (1.1 m across) stays
            // clear of its neighbours.
            agent.SetPosition(Vec3(float(i % 10) * 3.6f - 16.2f, float(i / 10) * 3.6f - 16.2f, 0.05f));
            agent.AddToWorld(*world);
            agent.OnSpawn();
        }
        Physics().FlushDeferred();
        for (int i = 0; i < 10; ++i)
            Frame(kFrame);
        // Full forward, turning a tenth of a radian a frame.
        input.moveY = -1.0f;
        input.lookYaw = 0.1f;
    }
    // The frame's clocks, as the fixture's Frame sets them.
    void BeginFrame()
    {
        environment.gameTime += kFrame;
        environment.frameTime = kFrame;
        AdvanceClock(kFrame, false);
        Physics().AccumulateTime(kFrame);
        host.frame.simulatedTime = Physics().GetSimulatedTime();
        host.frame.inverseSimulatedTime = Physics().GetInverseSimulatedTime();
        host.frame.stepLength = Physics().GetStepLength();
        host.frame.slowdownFactor = 1.0f;
        host.frame.gameTime = environment.gameTime;
        host.frame.gameFrameTime = kFrame;
        ++host.frame.frameCounter;
    }
    SAgentInput input;
};

using Clock = std::chrono::steady_clock;

// The same characters without behaviours: the velocity of the players'
// circle handed to each directly.
struct SBareCharacters : SCharacterFixture
{
    SBareCharacters()
    {
        Slope(0.0f);
        const SCharacterShapeDesc capsule = Capsule(kPlayerBit);
        for (int i = 0; i < kCreatures; ++i)
        {
            auto character = std::make_unique<CPlayerPhysicsCharacter>(&owner, 1.0f, Physics(), host);
            character->CreateBody(&capsule, 1, 10000.0f, 0.0f);
            character->SetMaxSpeed(1.0f);
            character->SetPosition(Vec3(float(i % 10) * 3.6f - 16.2f, float(i / 10) * 3.6f - 16.2f, 0.05f));
            character->AddToWorld(Physics());
            characters.push_back(std::move(character));
        }
        Physics().FlushDeferred();
    }
    ~SBareCharacters()
    {
        for (auto& character : characters)
            character->RemoveFromWorld(Physics());
    }
    void Frame()
    {
        AdvanceClock(kFrame, false);
        Physics().AccumulateTime(kFrame);
        host.frame.simulatedTime = Physics().GetSimulatedTime();
        host.frame.inverseSimulatedTime = Physics().GetInverseSimulatedTime();
        host.frame.stepLength = Physics().GetStepLength();
        host.frame.gameTime += kFrame;
        host.frame.gameFrameTime = kFrame;
        ++host.frame.frameCounter;
        yaw -= 0.1f;
        const Vec3 velocity(6.6f * std::sin(yaw), 6.6f * std::cos(yaw), 0.0f);
        for (auto& character : characters)
            character->Update(velocity, Vec3(0.0f, 0.0f, 0.0f), false);
        Physics().Step();
        Physics().SyncEntities();
        Physics().FlushDeferred();
        for (auto& character : characters)
            character->PostStep();
    }
    std::vector<std::unique_ptr<CPlayerPhysicsCharacter>> characters;
    float yaw = 0.0f;
};

void BM_CreaturesWalkingBehavioursAgainstStep(benchmark::State& state)
{
    SWalkers f;
    SBareCharacters bare;
    double behaviours = 0.0;
    double step = 0.0;
    double bareFrames = 0.0;
    for (int i = 0; i < 10; ++i)
        bare.Frame();
    for (auto _ : state)
    {
        const Clock::time_point b0 = Clock::now();
        bare.Frame();
        bareFrames += std::chrono::duration<double>(Clock::now() - b0).count();
        f.BeginFrame();
        const Clock::time_point t0 = Clock::now();
        for (auto& agent : f.agents)
        {
            agent->GetBehavior()->ApplyInput(f.input);
            agent->PrePhysicsUpdate();
        }
        const Clock::time_point t1 = Clock::now();
        f.Physics().Step();
        f.Physics().SyncEntities();
        f.Physics().FlushDeferred();
        const Clock::time_point t2 = Clock::now();
        for (auto& agent : f.agents)
            agent->PostPhysicsUpdate();
        const Clock::time_point t3 = Clock::now();
        behaviours += std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
        step += std::chrono::duration<double>(t2 - t1).count();
    }
    const double frames = double(state.iterations());
    state.counters["input_update_post_us"] = behaviours / frames * 1e6;
    state.counters["step_us"] = step / frames * 1e6;
    state.counters["bare_frame_us"] = bareFrames / frames * 1e6;
    state.counters["behaviours/step"] = bareFrames > 0.0 ? (behaviours + step - bareFrames) / bareFrames : 0.0;
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_CreaturesWalkingBehavioursAgainstStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SerializeDeserializePerAgent(benchmark::State& state)
{
    SWalkers f;
    for (auto _ : state)
        for (auto& agent : f.agents)
        {
            auto* creature = static_cast<CCreatureMoveBehavior*>(agent->GetBehavior());
            CScriptObject table = CScriptObject::CreateTable();
            creature->Serialize(table);
            benchmark::DoNotOptimize(creature->Deserialize(table));
        }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_SerializeDeserializePerAgent)->Unit(benchmark::kMicrosecond);
} // namespace
