#pragma once
// SWorldServices: what the world reaches in the subsystems around it.
//
// Reused as they exist: the menu manager's face (console/IConsoleMenus.h),
// the application's sound and renderer services (app/SystemServices.h);
// the script host (script/) is reached directly, as
// the started one. The rest are small
// interfaces declared here because their subsystems stand above the world
// and do not exist yet; each holds exactly the operations that the world's
// code calls, and every default does nothing and answers neutrally (no
// menu, nothing visible changed, nothing drawn). An issue that builds a
// neighbour implements the interface in its subsystem and adds the
// operations its own world code calls.
//
// The application object (CSystem) and the job manager are not in the
// record: the world takes them by reference at construction.
//
// Objects are not owned (the visibility scene excepted, which the world
// creates through the factory and owns); each must outlive the world.
// Threads: as the calling world code says; the defaults take no state.

#include "core/Matrix44.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>
#include <functional>
#include <memory>

class IAgentsManager;
class IConsoleMenus;
class IRendererService;
class ISoundService;
class IWorldPhysics;

// ---- Renderer (its frame record)

// The camera's part of the renderer's current frame record: per view (0
// world, 1 weapon) and eye (0 left, 1 right, 2 mono) the projection and
// view-projection, the mirror matrices, clip and stereo values.
struct SCameraFrameData
{
    Matrix44 projection[2][3];
    Matrix44 viewProjection[2][3];
    float fov[2] = {0.0f, 0.0f};
    Matrix44 mirroredView;
    Matrix44 mirrorProjection;
    Matrix44 mirroredViewProjection;
    Matrix44 view;
    float nearZ = 0.0f;
    float farZ = 0.0f;
    bool stereoEnabled = false;
    float stereoSeparation = 0.0f;
    float stereoConvergence = 0.0f;
    bool weaponInFront = false;
};

// The renderer's record of the frame being prepared (main thread).
class IRenderFrameRecord
{
public:
    virtual ~IRenderFrameRecord() = default;
    // Copies the camera's data into the current record.
    virtual void SetCameraData(const SCameraFrameData& camera) {}
    // Sets the record's clear-surround-monitors flag.
    virtual void SetClearSurroundMonitors() {}
    // Sets the flag the physics step's loading wait raises for the frame
    // being prepared (its effect on drawing is the renderer's).
    virtual void SetPhysicsLoadingWait() {}
};

// ---- Scene graphs and visibility

// The world's visibility scene, created with the world and destroyed with it.
class IVisibilityScene
{
public:
    virtual ~IVisibilityScene() = default;
    // Applies the bounds changes that moved objects queued (main thread,
    // after the transform tick jobs).
    virtual void FlushPendingUpdates() {}
    // Whether the object with that scene handle was visible in the last
    // finished frame; true when the scene does not cull.
    virtual bool WasVisible(uint16_t sceneHandle) { return true; }
};

// The loaded level's sector graph.
class ISectorGraph
{
public:
    virtual ~ISectorGraph() = default;
    // Finds the camera's sector and marks what it sees (main thread).
    virtual void UpdateCameraSector(const Vec3& cameraPosition) {}
};

// ---- Primitive drawing

class IWorldDrawing
{
public:
    virtual ~IWorldDrawing() = default;
    // Queues a filled 2D rectangle (colour ARGB, corners in pixels in any
    // order) in the numbered render list (main thread).
    virtual void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList) {}
};

// ---- Neighbours whose operations come with the Parts that call them

// Path finding.
class IWorldPathfinding
{
public:
    virtual ~IWorldPathfinding() = default;
};

// 2D animation.
class IWorldAnimatix
{
public:
    virtual ~IWorldAnimatix() = default;
};

// Save games.
class IWorldSaveSystem
{
public:
    virtual ~IWorldSaveSystem() = default;
};

// ---- The record. A null member means the default above.

struct SWorldServices
{
    IConsoleMenus* menus = nullptr;
    ISoundService* sound = nullptr;
    IRendererService* renderer = nullptr;
    IWorldPhysics* physics = nullptr;
    IRenderFrameRecord* frame = nullptr;
    ISectorGraph* sectors = nullptr;
    // Makes the world's visibility scene; empty (or answering null) gives
    // the default scene.
    std::function<std::unique_ptr<IVisibilityScene>()> createVisibilityScene;
    IWorldDrawing* drawing = nullptr;
    IAgentsManager* agents = nullptr;
    IWorldPathfinding* pathfinding = nullptr;
    IWorldAnimatix* animatix = nullptr;
    IWorldSaveSystem* saves = nullptr;

    // The record with every null pointer replaced by its neutral default
    // (process-wide objects without state); the factory stays as it is.
    SWorldServices WithDefaults() const;
};
