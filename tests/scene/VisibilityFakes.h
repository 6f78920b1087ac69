/*
 * Answers the visibility scene's questions from public fields that a test sets beforehand, and
 * records what the scene sends back for the test to read afterwards. Owners are fake pointers that
 * are only converted to numbers, so no entity has to exist. Render lists are real and come from
 * the frame block held here. Draws submitted directly and draws added to a render list are
 * recorded separately, and only the second recording is guarded by the lock.
 */
#pragma once
// The visibility scene's world and events as tests drive them: entities by
// world index (owner pointer n stands for world index n), a camera, the
// sun and mirror, a real frame block for the render lists, and recordings
// of what the scene handed out.

#include "VisibilityFixtures.h"
#include "render/RenderFrameData.h"
#include "scene/visibility/VisibilityWorld.h"

#include <mutex>
#include <utility>
#include <vector>

class CFakeVisibilityWorld : public IVisibilityWorld
{
public:
    struct SEntity
    {
        int32_t id = 0;
        uint32_t typeFlags = 0;
    };
    struct SDraw
    {
        uintptr_t owner;
        uint16_t userValue;
        uint16_t viewMask;
    };

    CFakeVisibilityWorld() { camera = MakeTestCamera(Vec3(0, 0, 0)); }

    // Entities 1..count with id = index; index 0 stays empty.
    void MakeEntities(uint32_t count)
    {
        // Replaces all entries, so type flags must be set after this call. A count of 3 gives four
        // entries with ids -1, 1, 2 and 3, and GetEntityCount then returns 4.
        entities.assign(count + 1, SEntity{});
        entities[0].id = -1;
        for (uint32_t i = 1; i <= count; ++i)
            entities[i].id = int32_t(i);
    }

    uint32_t GetEntityCount() override { return uint32_t(entities.size()); }
    uint32_t GetWorldIndex(const CEntity& entity) override { return uint32_t(TestOwnerIndex(&entity)); }
    // An index past the end looks the same as the empty slot 0.
    int32_t GetEntityId(uint32_t i) override { return i < entities.size() ? entities[i].id : -1; }
    uint32_t GetEntityTypeFlags(uint32_t i) override { return i < entities.size() ? entities[i].typeFlags : 0; }
    void SubmitRender(CEntity& owner, uint16_t userValue, uint16_t viewMask, const AABB&) override
    {
        submitted.push_back(SDraw{TestOwnerIndex(&owner), userValue, viewMask});
    }
    void AddToRenderList(CEntity& owner, CRenderList&, uint16_t userValue, uint16_t viewMask, const AABB&) override
    {
        // Additions may come from several threads at once. Their order is then not fixed, so a
        // test should not rely on it.
        std::lock_guard<std::mutex> guard(lock);
        added.push_back(SDraw{TestOwnerIndex(&owner), userValue, viewMask});
    }
    CRenderList* AcquireRenderList() override { return &frame.AcquireRenderList(); }
    void ReleaseRenderList(CRenderList& list) override { frame.ReleaseRenderList(list); }
    IWorldLight* GetLightFace(CEntity&) override { return nullptr; }
    IWorldEnvMap* GetEnvMapFace(CEntity&) override { return nullptr; }
    bool GetCameraView(SVisibilityCameraView& view) override
    {
        if (!hasCamera)
            return false;
        view.viewProjection = camera.viewProjection;
        view.inverseViewProjection = camera.inverseViewProjection;
        view.position = camera.eye;
        view.nearDistance = camera.nearDistance;
        // The mirror view reuses the main camera's matrix and position; it is not reflected.
        view.mirrorInverseViewProjection = camera.inverseViewProjection;
        view.mirrorCamera.SetRow(3, camera.eye);
        return true;
    }
    void UpdateDistanceScales() override { ++scaleUpdates; }
    void GetDistanceScales(float& objects, float& lights, float& shadowCasters) override
    {
        objects = objectScale;
        lights = lightScale;
        shadowCasters = shadowScale;
    }
    Matrix44 GetSunShadowViewProjection() override { return Matrix44::Identity(); }
    float GetCascadeFarDistance() override { return 50.0f; }
    // Already of unit length: 0.36 + 0.64 = 1.
    Vec3 GetSunDirection() override { return Vec3(0.0f, 0.6f, -0.8f); }
    bool IsMirrorActive() override { return mirror; }
    Vec4 GetMirrorPlane() override { return Vec4(0, -1, 0, 100); }
    bool IsFullyStopped() override { return stopped; }
    void WaitForFoliage() override { ++foliageWaits; }

    // Matches the whole mask, so a draw with mask 3 is not returned for mask 1. It reads without
    // the lock, so call it once the work that adds draws has finished.
    std::vector<uint16_t> AddedFor(uint16_t viewMask) const
    {
        std::vector<uint16_t> owners;
        for (const SDraw& d : added)
            if (d.viewMask == viewMask)
                owners.push_back(uint16_t(d.owner));
        return owners;
    }

    std::vector<SEntity> entities;
    STestCamera camera;
    bool hasCamera = true;
    bool mirror = false;
    bool stopped = false;
    float objectScale = 1000.0f;
    float lightScale = 1000.0f;
    float shadowScale = 1000.0f;
    int scaleUpdates = 0;
    int foliageWaits = 0;
    SRenderFrameData frame;
    std::mutex lock;
    std::vector<SDraw> submitted;
    std::vector<SDraw> added;
};

class CRecordingVisibilityEvents : public IVisibilityEvents
{
public:
    // Keeps every call in order, repeats included, so a test can detect an event sent twice.
    void EntityVisibleEvent(uint32_t entityId, bool visible) override { calls.push_back({entityId, visible}); }
    std::vector<std::pair<uint32_t, bool>> calls;
};
