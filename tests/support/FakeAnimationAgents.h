#pragma once
// Agents for animation tests: a recording agent that keeps the visual
// vertical offset with the move agent's smoothing over a frame time the
// test sets, notes every call ("smooth target rate limit", "place
// simulation|script", "set offset") and, given an entity, places it at its
// position raised by the offset, turned by its orientation; and a list
// answering agents by id.

#include "animation/AnimationAgents.h"
#include "world/Entity.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CRecordingAnimationAgent final : public IAnimationAgent
{
public:
    float offset = 0.0f;
    float frameTime = 0.0f;
    // Placed by UpdatePlacement when set (not owned).
    CEntity* entity = nullptr;
    Vec3 position;
    Quaternion orientation;
    std::vector<std::string> calls;
    // The offset each UpdatePlacement saw.
    std::vector<float> placedOffsets;

    float GetVisualVerticalOffset() const override { return offset; }
    void SetVisualVerticalOffset(float value) override
    {
        offset = value;
        calls.push_back("set offset " + Text(value));
    }
    void SmoothVerticalOffset(float target, float rate, float limit) override
    {
        calls.push_back("smooth " + Text(target) + " " + Text(rate) + " " + Text(limit));
        const float d = std::min(1.0f, frameTime * rate);
        offset = (1.0f - d) * offset + d * target;
        if (offset < -limit)
            offset = -limit;
        else if (offset >= limit)
            offset = limit;
    }
    void UpdatePlacement(bool fromSimulation) override
    {
        calls.push_back(fromSimulation ? "place simulation" : "place script");
        placedOffsets.push_back(offset);
        if (entity != nullptr)
            entity->SetLocalTransform(Vec3(position.x, position.y, position.z + offset), orientation);
    }
    static std::string Text(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", double(value));
        return text;
    }
};

class CFakeAnimationAgents final : public IAnimationAgents
{
public:
    std::map<int32_t, CRecordingAnimationAgent*> agents;
    IAnimationAgent* GetAgent(int32_t id) override
    {
        const auto it = agents.find(id);
        return it != agents.end() ? it->second : nullptr;
    }
};
