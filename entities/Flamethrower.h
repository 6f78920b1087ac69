#pragma once
// CFlamethrower: a flame that follows its nozzle with a lag. A chain of
// points starts at a skinned mesh's origin and runs along its local Y axis;
// every frame each point is pulled toward where the rigid mesh would put it
// (the pull weakening along the chain), the pulled points are re-spaced to
// a fixed segment length, and the chain then bends the mesh (model-space
// overrides of its bones 1 ... count) and becomes the spawn path of a
// particle emitter (a smooth 3D curve in the mesh's model space).
//
// One flamethrower serves the program: the scene entities' services own it
// (CSceneEntityKinds::GetFlamethrowers) and the world tick updates it after
// the transform hierarchy and before the world script's camera update.
// It keeps the world indices of its mesh and emitter, never pointers: each
// update looks them up, and a missing one (or one of another kind) acts as
// Shutdown.
//
// Bad input: a count below 1 acts as Shutdown; reading a point at or past
// GetSize (or StartPos on an empty chain) answers (0, 0, 0) and prints the
// script call stack.
//
// Threads: main thread.

#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>

class CCurvesManager;
class CEntityContext;
class CEntityParticleEmitter;
class CEntitySkinnedMesh;
class CPhysicsContactInfo;
class CWorld;

struct SFlamePoint
{
    // Rest offset in the mesh's local space.
    Vec3 local;
    // World space: the lagging position, it blended with the rigid one, the
    // re-spaced chain the scripts read, and the smoothed velocity.
    Vec3 position;
    Vec3 filtered;
    Vec3 constrained;
    Vec3 velocity;
};

struct SFlameBoneFrame
{
    // In the mesh's model space.
    Vec3 position;
    Quaternion rotation;
};

// The quaternion of the rotation matrix m (rows are the rotated axes): the
// trace branch when the trace is above 0, else the branch of the largest
// diagonal element (ties keep the lower index).
Quaternion FlameMatrixToQuaternion(const float m[3][3]);

class CFlamethrower
{
public:
    // The filter word of the chain's rays.
    static constexpr uint32_t TRACE_FILTER = 0x44052A1Eu;

    // context: the entity context whose services give the physics world for
    // Trace (not owned, must outlive the flamethrower).
    explicit CFlamethrower(CEntityContext& context) : m_context(context) {}

    // Starts (or restarts in place) the chain on the skinned mesh and the
    // emitter of those world indices; installs a model-space override on
    // the mesh's bones 1 and up. count below 1, or a mesh or emitter the
    // world does not have: Shutdown.
    void Initialize(CWorld& world, uint32_t mesh, uint32_t emitter, int32_t count, float length, float falloff,
                    float exponent);
    // The frame's pull, re-spacing, bone overrides and spawn path; nothing
    // while idle or with fewer than two points.
    void Update();
    // The first segment that hits (never the last segment; with two points
    // the only one): its start and direction. Fewer than two points: no
    // hit, the vectors untouched.
    void Trace(Vec3& position, Vec3& direction, CPhysicsContactInfo& contact);
    // Idle: no mesh, no emitter, no points; the storage, the overrides and
    // the emitter's last path stay.
    void Shutdown();

    int32_t GetSize() const { return int32_t(m_points.Count()); }
    Vec3 GetPositionGlobal(int32_t index) const;
    Vec3 StartPos() const { return GetPositionGlobal(0); }
    bool IsActive() const { return m_world != nullptr; }
    const TDynArray<SFlamePoint>& GetPoints() const { return m_points; }
    const TDynArray<SFlameBoneFrame>& GetBoneFrames() const { return m_frames; }

    // The pull of point i of n: (1 - i / (n x falloff)) clamped to [0, 1]
    // (not a number: 0) to the exponent; 0 wherever that base is 0.
    static float Pull(uint32_t i, uint32_t n, float falloff, float exponent);

private:
    // The mesh and emitter, or null (then Shutdown has run).
    bool Resolve(CEntitySkinnedMesh*& mesh, CEntityParticleEmitter*& emitter);
    void RebuildSpawnPath(CEntityParticleEmitter& emitter);

    CEntityContext& m_context;
    CWorld* m_world = nullptr;
    uint32_t m_mesh = 0;
    uint32_t m_emitter = 0;
    TDynArray<SFlamePoint> m_points;
    TDynArray<SFlameBoneFrame> m_frames;
    float m_length = 0.0f;
    float m_falloff = 0.0f;
    float m_exponent = 0.0f;
};
