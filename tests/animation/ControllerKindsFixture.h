/*
 * Gives tests of concrete controllers an agent to act on and fixed lifetimes to rely on. SetUp
 * registers one fake agent under id 7 and hands the table of agents to the system, so what a
 * controller does ends up in public fields or recorded strings that a test reads back. Lookups
 * answer from maps that a test can fill beforehand. Make builds a controller on a skeleton of its
 * own, and TearDown destroys controllers first, definitions next and the base fixture's objects
 * last.
 */
#pragma once
// The controller kinds over the blend-tree controller fixture: a fake
// behaviour agent whose movement values the tests set and whose setters
// record what the controllers hand it, and agents that answer it (and
// others' controllers, attachments, weapon ids) while recording the
// script-side calls (private values, fire disabling) as lines.

#include "BlendTreeControllerFixture.h"

#include "animation/AnimationAgents.h"

#include <map>
#include <string>
#include <vector>

class CFakeBehaviourAgent final : public IAnimationAgent
{
public:
    float GetVisualVerticalOffset() const override { return 0.0f; }
    void SetVisualVerticalOffset(float) override {}
    void SmoothVerticalOffset(float, float, float) override {}
    void UpdatePlacement(bool) override {}
    CEntity* GetControlledEntity() const override { return entity; }

    Vec2 GetControlState() const override { return controlState; }
    float GetTurningState() const override { return turningState; }
    void SetPoseFlags(uint32_t flags) override { poseFlags = flags; }
    Vec3 GetVelocity() const override { return velocity; }
    float GetSpeedValue() const override { return speedValue; }
    float GetCurrentTurningRate() const override { return turningRate; }
    bool IsPlayerCrouching() const override { return crouching; }
    float GetMovementMultiplier() const override { return movementMultiplier; }
    float GetMaxMovementMultiplier() const override { return maxMovementMultiplier; }
    void GetLookOffsets(float& yaw, float& pitch) const override
    {
        yaw = lookYaw;
        pitch = lookPitch;
    }
    void SetLookWeight(float weight) override { lookWeight = weight; }
    void SetControlWeight(float weight) override { controlWeight = weight; }
    void SetAnimationControl(bool on, uint32_t flags) override
    {
        // Adds one line per call, such as "on 19" or "off 0", so order and repeats can be checked;
        // SetLookWeight and its like keep just the last value.
        controls.push_back(std::string(on ? "on " : "off ") + std::to_string(flags));
    }
    void SetTurningRateFactor(float factor) override { turningRateFactor = factor; }
    const Quaternion& GetOrientation() const override { return orientation; }
    float GetYaw() const override { return yaw; }

    CEntity* entity = nullptr;
    Vec2 controlState;
    float turningState = 0.0f;
    uint32_t poseFlags = 0;
    Vec3 velocity;
    float speedValue = 1.0f;
    float turningRate = 0.0f;
    bool crouching = false;
    float movementMultiplier = 1.0f;
    float maxMovementMultiplier = 1.0f;
    float lookYaw = 0.0f;
    float lookPitch = 0.0f;
    // Stays at -1 until the setter runs, which tells a weight that was not handed over from one
    // handed over as 0. The control weight and the turning rate factor start the same way.
    float lookWeight = -1.0f;
    float controlWeight = -1.0f;
    std::vector<std::string> controls;
    float turningRateFactor = -1.0f;
    Quaternion orientation;
    float yaw = 0.0f;
};

class CBehaviourAgents final : public IAnimationAgents
{
public:
    IAnimationAgent* GetAgent(int32_t id) override
    {
        // Uses find rather than the index operator, so asking for an unknown id returns null and
        // leaves no empty entry in the map.
        const auto it = agents.find(id);
        return it != agents.end() ? it->second : nullptr;
    }
    CBlendTreeController* GetBlendTreeController(int32_t id) override
    {
        const auto it = controllers.find(id);
        return it != controllers.end() ? it->second : nullptr;
    }
    int32_t GetAttachmentId(int32_t owner, const String& name) override
    {
        // The index operator adds an empty list for an owner not seen before, so the loop needs no
        // null check. With duplicate names the first entry wins, and no match gives -1.
        for (const SAnimationAttachment& a : attachments[owner])
            if (a.name == name)
                return a.agentId;
        return -1;
    }
    void SetPrivateVal(int32_t id, const String& flags, bool on) override
    {
        // A line reads "private 7 D on": agent id, flag text, new state. Tests compare these
        // strings whole, so a change of spacing breaks them.
        calls.push_back("private " + std::to_string(id) + " " + flags.GetText() + (on ? " on" : " off"));
    }
    void SetFireDisablingFlag(bool on, int32_t reason) override
    {
        // Goes into the same list as the private values, which keeps the order between the two
        // kinds of call.
        calls.push_back(std::string("fire disabled ") + (on ? "on " : "off ") + std::to_string(reason));
    }
    // The id is ignored: one weapon value answers for all agents, and -1 stands until a test sets
    // it.
    int32_t GetWeaponId(int32_t id) override { return weapon; }
    int32_t GetSecondaryWeaponId(int32_t id) override { return secondaryWeapon; }

    // Plain pointers that this map does not own; the objects must stay alive while the system can
    // still ask for them.
    std::map<int32_t, IAnimationAgent*> agents;
    std::map<int32_t, CBlendTreeController*> controllers;
    std::map<int32_t, std::vector<SAnimationAttachment>> attachments;
    std::vector<std::string> calls;
    int32_t weapon = -1;
    int32_t secondaryWeapon = -1;
};

class ControllerKindsTest : public BlendTreeControllerTest
{
public:
    static constexpr int32_t kOwner = 7;

    void SetUp() override
    {
        // The base has to run first, because the last line of this method already uses the system.
        BlendTreeControllerTest::SetUp();
        behaviour.agents[kOwner] = &agent;
        system->SetAgents(&behaviour);
    }
    void TearDown() override
    {
        controllers.clear();
        // Controllers hold on to the definition they were built with, so they go before the
        // definitions, and both go before the base releases the rest.
        owned.clear();
        definitions.clear();
        BlendTreeControllerTest::TearDown();
    }
    // A skeleton of the prototype rig (owned by the fixture).
    CAnimAnimatedSkeleton& NewSkeleton(const std::string& path)
    {
        // Each skeleton sits behind its own pointer, so the returned reference stays valid when
        // the vector grows with later calls.
        skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get()));
        skeletons.back()->SetOwnerAgentId(kOwner);
        return *skeletons.back();
    }
    // controller initialised on a new skeleton of path (owned by the
    // fixture, destroyed before the skeletons).
    template <class TController>
    TController& Make(CBlendTreeControllerDefinition& definition, const std::string& path)
    {
        CAnimAnimatedSkeleton& skeleton = NewSkeleton(path);
        auto controller = std::make_unique<TController>(kOwner, definition, *system);
        // Taken before the pointer moves into the owned list; the move leaves the object at its
        // address, so the reference can be returned.
        TController& made = *controller;
        // The second id is 107 where the owner is 7, so a mix-up of the two would show. A failed
        // Init is reported but does not stop the test, since a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(made.Init(skeleton, 100 + kOwner));
        owned.push_back(std::move(controller));
        return made;
    }

    CFakeBehaviourAgent agent;
    CBehaviourAgents behaviour;
    std::vector<std::unique_ptr<CBlendTreeController>> owned;
    // Definitions the tests build (they outlive the controllers).
    std::vector<std::unique_ptr<CBlendTreeControllerDefinition>> definitions;
};
