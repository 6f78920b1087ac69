#pragma once
// Blend-tree controllers over the blend-tree fixture: a clock on a manual
// counter installed in the animation system, fake agents (attachments,
// other agents' controllers; agent events reach a recording script), a
// test kind whose
// reading is a lambda, recording handlers and signals that log what runs,
// and a standard tree: machine "Root" over idle (looping), walk (looping)
// and aim (one-shot), each a leaf of its own clip.

#include "BlendTreeFixture.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "app/FrameClock.h"
#include "script/ScriptCall.h"
#include "support/ManualCounter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The log the recording parts write.
using TLog = std::vector<std::string>;

class CRecordingHandler final : public CBlendTreeFSMState::Handler
{
public:
    CRecordingHandler(TLog& log, std::string tag, int* deleted = nullptr) : m_log(log), m_tag(std::move(tag)), m_deleted(deleted) {}
    ~CRecordingHandler() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void OnEnter(CBlendTreeFSM&, const CBlendTreeFSMState&) override { m_log.push_back("enter " + m_tag); }
    void OnExit(CBlendTreeFSM&, const CBlendTreeFSMState&) override { m_log.push_back("exit " + m_tag); }

private:
    TLog& m_log;
    std::string m_tag;
    int* m_deleted;
};

class CRecordingSignal final : public CBlendTreeFSMState::Signal
{
public:
    CRecordingSignal(TLog& log, std::string tag, int* deleted = nullptr) : m_log(log), m_tag(std::move(tag)), m_deleted(deleted) {}
    ~CRecordingSignal() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void Fire(CBlendTreeFSM& machine) override
    {
        m_log.push_back("fire " + m_tag + " in " + std::to_string(machine.GetCurrentState()));
    }

private:
    TLog& m_log;
    std::string m_tag;
    int* m_deleted;
};

class CRecordingAgents final : public IAnimationAgents
{
public:
    CBlendTreeController* GetBlendTreeController(int32_t id) override
    {
        const auto it = controllers.find(id);
        return it != controllers.end() ? it->second : nullptr;
    }
    int32_t GetAttachmentId(int32_t owner, const String& name) override
    {
        for (const SAnimationAttachment& a : attachments[owner])
            if (a.name == name)
                return a.agentId;
        return -1;
    }
    void GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out) override { out = attachments[owner]; }
    // Agent events take the default way, the VM's root "AgentEvent",
    // which the fixture's script records.

    std::map<int32_t, CBlendTreeController*> controllers;
    std::map<int32_t, std::vector<SAnimationAttachment>> attachments;
};

// A kind whose reading and post-load steps are given by the test.
class CTestKind final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;
    using CBlendTreeControllerDefinition::SetRoot;
    using CBlendTreeControllerDefinition::TakeNamedIndex;

    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext& context) override
    {
        return read ? read(*this, context) : true;
    }
    bool PostLoad(const CScriptObject&) override { return postLoad ? postLoad(*this) : true; }

    // The two custom slots in fsm.
    void SpawnSlots(CBlendTreeFSMDefinition& fsm) { SpawnCustomAnimationSlot(fsm, m_customSlotStates); }
    // A leaf of clip with a named index (one-shot unless loop).
    CAnimNodeAnimationDefinition* Leaf(const String& clip, bool loop)
    {
        auto* leaf = new CAnimNodeAnimationDefinition(clip, *GetPrototypeSkeleton(), loop, GetServices().nodes);
        leaf->SetIndex(TakeNamedIndex());
        leaf->oneShot = !loop;
        return leaf;
    }

    std::function<bool(CTestKind&, CDefinitionContext&)> read;
    std::function<bool(CTestKind&)> postLoad;
};

class BlendTreeControllerTest : public BlendTreeTest
{
public:
    void SetUp() override
    {
        BlendTreeTest::SetUp();
        clock = std::make_unique<CFrameClock>(&counter);
        clock->SetFixedStep(0.05f);
        clock->ResetGameTime();
        system->SetClock(clock.get());
        system->SetAgents(&agents);
        // Agent events land in ::events as "id code text".
        Run("::events <- []; function AgentEvent(id, code, text) { ::events.append(\"\" + id + \" \" + code + \" \" + text); }");
        rigPath = "data/rigs/proto";
        rig = MakeChainRig(3);
        Put(rigPath, MakeRigAsset(rig));
        idleClip = Clip("idle", 3, {1.0f});
        walkClip = Clip("walk", 3, {1.0f});
        aimClip = Clip("aim", 3, {2.0f});
    }
    void TearDown() override
    {
        controllers.clear();
        skeletons.clear();
        kinds.clear();
        system->SetAgents(nullptr);
        system->SetClock(nullptr);
        BlendTreeTest::TearDown();
    }

    CBlendTreeControllerDefinition::SServices DefinitionServices()
    {
        CBlendTreeControllerDefinition::SServices s;
        s.assets = &manager;
        s.system = system.get();
        s.nodes.loading = services;
        return s;
    }
    // A kind (owned by the fixture) not yet loaded.
    CTestKind& NewKind()
    {
        kinds.push_back(std::make_unique<CTestKind>(DefinitionServices()));
        return *kinds.back();
    }
    // Loads kind (on the prototype rig); asserts success.
    CTestKind& Loaded(CTestKind& kind)
    {
        EXPECT_TRUE(kind.Load(CScriptObject(), String(rigPath.c_str())));
        return kind;
    }

    // The standard tree: the root select of machine "Root" (active at
    // start) over idle, walk and aim with the default transitions.
    struct SStandard
    {
        CBlendTreeFSMDefinition* fsm = nullptr;
        int32_t idle = -1, walk = -1, aim = -1;
    };
    SStandard BuildStandard(CTestKind& kind, bool activeAtStart = true)
    {
        SStandard s;
        auto* select = new CAnimNodeSelectDefinition();
        kind.SetRoot(select);
        s.fsm = kind.NewFSMDefinition(String("Root"), *select, 0, activeAtStart);
        s.idle = int32_t(s.fsm->AddState(String("idle"), kind.Leaf(idleClip, true), nullptr));
        s.walk = int32_t(s.fsm->AddState(String("walk"), kind.Leaf(walkClip, true), nullptr));
        auto* aim = kind.Leaf(aimClip, false);
        s.aim = int32_t(s.fsm->AddState(String("aim"), aim,
                                        CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get()));
        for (int32_t state : {s.walk, s.aim})
        {
            const String name = s.fsm->GetState(uint32_t(state)).GetName();
            s.fsm->AddTransition(0, uint32_t(state), CBlendTreeSignal(EAnimationEvents::PLAY, name), 0.2f, nullptr);
            s.fsm->AddTransition(uint32_t(state), 0, CBlendTreeSignal(EAnimationEvents::STOP, name), 0.2f, nullptr);
        }
        s.fsm->AddTransition(uint32_t(s.aim), 0, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, aim->GetIndex()), 0.2f, nullptr);
        return s;
    }

    // A controller on kind for owner, initialised on a new skeleton of the
    // prototype rig (owned by the fixture, destroyed controllers first).
    CBlendTreeController& NewController(CBlendTreeControllerDefinition& kind, int32_t owner = 7)
    {
        skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(rigPath.c_str()), system.get()));
        skeletons.back()->SetOwnerAgentId(owner);
        controllers.push_back(std::make_unique<CBlendTreeController>(owner, kind, *system));
        EXPECT_TRUE(controllers.back()->Init(*skeletons.back(), 100 + owner));
        return *controllers.back();
    }

    // Advances the clock one fixed step.
    void Tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            clock->Update(false, CFrameClock::NO_FACTOR);
    }
    std::vector<std::string> AgentEvents()
    {
        std::vector<std::string> out;
        const CScriptObject events = Eval("::events");
        for (int64_t i = 0; i < events.GetSize(); ++i)
            out.push_back(events.GetValue(CScriptKey(i)).ToString());
        return out;
    }
    // The select child of state of the controller's machine fsm.
    CAnimNode* StateNode(CBlendTreeController& c, uint32_t fsm, int32_t state) { return c.GetFSM(fsm).GetStateNode(state); }

    ManualCounter counter;
    std::unique_ptr<CFrameClock> clock;
    CRecordingAgents agents;
    std::string rigPath;
    String idleClip, walkClip, aimClip;
    std::vector<std::unique_ptr<CTestKind>> kinds;
    std::vector<std::unique_ptr<CBlendTreeController>> controllers;
};
