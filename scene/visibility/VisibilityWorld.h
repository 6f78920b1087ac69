#pragma once
// What the visibility scene reads of the world around it, and where its
// events go. The world (subsystem 7) sits below the scene and calls it
// through its own IVisibilityScene; the scene reads the world through these
// two faces, which the program fills from the world, its camera, the
// renderer and the script host, and which tests replace with fakes.
//
// Entities are the registering owners: the scene keeps them as pointers it
// never looks into and hands them back here.
//
// Threads: AddToRenderList, AcquireRenderList and ReleaseRenderList are
// called from render-list jobs, several at once; everything else on the
// main thread.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>

class CEntity;
class CRenderList;
class IWorldEnvMap;
class IWorldLight;

// The active camera's view as the frame's culling takes it.
struct SVisibilityCameraView
{
    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    Vec3 position;
    float nearDistance = 0.0f;
    // The mirrored view (kept while no mirror is active): its inverse
    // view-projection and camera matrix, whose fourth row is the eye.
    Matrix44 mirrorInverseViewProjection;
    Matrix44 mirrorCamera;
};

class IVisibilityWorld
{
public:
    virtual ~IVisibilityWorld() = default;

    // ---- Entities by world index
    // The size of the world's entity array.
    virtual uint32_t GetEntityCount() = 0;
    virtual uint32_t GetWorldIndex(const CEntity& entity) = 0;
    // The script id; -1 for none (an empty slot too).
    virtual int32_t GetEntityId(uint32_t worldIndex) = 0;
    virtual uint32_t GetEntityTypeFlags(uint32_t worldIndex) = 0;
    // The owner's per-frame render submission (main thread).
    virtual void SubmitRender(CEntity& owner, uint16_t userValue, uint16_t viewMask, const AABB& box) = 0;
    // The owner's add-to-render-list operation (render-list jobs).
    virtual void AddToRenderList(CEntity& owner, CRenderList& list, uint16_t userValue, uint16_t viewMask,
                                 const AABB& box) = 0;
    // A render list of the current frame reserved for a job; null without a
    // renderer (the job then adds nothing).
    virtual CRenderList* AcquireRenderList() = 0;
    virtual void ReleaseRenderList(CRenderList& list) = 0;
    // The light and environment-map faces of registered owners; null when
    // the owner has none.
    virtual IWorldLight* GetLightFace(CEntity& owner) = 0;
    virtual IWorldEnvMap* GetEnvMapFace(CEntity& owner) = 0;

    // ---- Views
    // False while there is no active camera (nothing is culled then).
    virtual bool GetCameraView(SVisibilityCameraView& view) = 0;
    // The camera recomputes its distance scales; then the ones for objects,
    // lights and shadow casters.
    virtual void UpdateDistanceScales() = 0;
    virtual void GetDistanceScales(float& objects, float& lights, float& shadowCasters) = 0;
    virtual Matrix44 GetSunShadowViewProjection() = 0;
    // The far distance of the sun-shadow cascades.
    virtual float GetCascadeFarDistance() = 0;
    // The scene rendering parameters' sun direction.
    virtual Vec3 GetSunDirection() = 0;
    virtual bool IsMirrorActive() = 0;
    virtual Vec4 GetMirrorPlane() = 0;

    // ---- Frame
    // The application's full stop (no visibility events then).
    virtual bool IsFullyStopped() = 0;
    // Waits for the frame's foliage gathering (before the render lists end).
    virtual void WaitForFoliage() = 0;
};

// "EntityVisibleEvent" of the script world object.
class IVisibilityEvents
{
public:
    virtual ~IVisibilityEvents() = default;
    virtual void EntityVisibleEvent(uint32_t entityId, bool visible) = 0;
};
