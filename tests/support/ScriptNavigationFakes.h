#pragma once
// Recording doubles of the script API's forwarding interfaces to the
// navigation manager and the agents' flyer-zone graph: every call noted in
// one shared list (with its argument), so a test reads their order.

#include <string>
#include <vector>

#include "script/api/ScriptApiState.h"

class CRecordingScriptNavigation : public IScriptNavigation
{
public:
    std::vector<std::string> calls;
    // What GetBounds answers; none while unset.
    bool hasBounds = false;
    AABB bounds{Vec3(), Vec3()};

    void LoadNavigation(const String& name) override { calls.push_back(std::string("nav.Load ") + name.GetText()); }
    void UnloadNavigation() override { calls.push_back("nav.Unload"); }
    void BeginAreaLoad() override { calls.push_back("nav.BeginAreaLoad"); }
    void FinalizeMapLoad() override { calls.push_back("nav.FinalizeMapLoad"); }
    void BeginShutdown() override { calls.push_back("nav.BeginShutdown"); }
    void CreateEmptyNavigationData() override { calls.push_back("nav.CreateEmpty"); }
    void LoadTransformableNavmesh(const String& name) override
    {
        calls.push_back(std::string("nav.LoadTransformable ") + name.GetText());
    }
    void SetTransformableNavmesh(const Vec3& position, const Quaternion& rotation) override
    {
        calls.push_back("nav.SetTransformable " + std::to_string(int(position.x)) + " " +
                        std::to_string(int(rotation.w)));
    }
    void UpdateTransformableNavmesh() override { calls.push_back("nav.UpdateTransformable"); }
    void DisableTransformableNavmesh() override { calls.push_back("nav.DisableTransformable"); }
    bool GetBounds(AABB& box) override
    {
        calls.push_back("nav.GetBounds");
        if (hasBounds)
            box = bounds;
        return hasBounds;
    }
};

// The flyer-zone graph's calls, into the navigation fake's list.
class CRecordingFlyerZones : public IScriptFlyerZones
{
public:
    explicit CRecordingFlyerZones(std::vector<std::string>& calls) : m_calls(calls) {}
    void FinalizeMapLoad() override { m_calls.push_back("flyers.FinalizeMapLoad"); }
    void BeginShutdown() override { m_calls.push_back("flyers.BeginShutdown"); }

private:
    std::vector<std::string>& m_calls;
};
