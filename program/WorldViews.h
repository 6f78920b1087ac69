#pragma once
// The world's answers to the subsystems below it, each through the interface
// that subsystem declares: input's view of the camera and the agents, the
// recorder's camera placement and map state, the debug collision display's
// frame number and entity indices, and text drawing's camera. Before the
// world and its camera exist (and after the world is gone) each answers its
// interface's neutral default. And the other way: CWorldShell is what the
// world tells the application shell (the recorder's map-state requests, the
// crash report's level fields). Main thread.

#include "app/DebugPhysicsCollisions.h"
#include "app/Recorder.h"
#include "input/InputServices.h"
#include "resources/TextCamera.h"
#include "core/Vec4.h"
#include "world/WorldServices.h"

#include <map>
#include <vector>

class CAgentsManager;
class CEntityStaticMesh;
class CFontManager;
class CMoveAgent;
class CLineRender;
class CSystem;
class CWorldService;

class CWorldInputView : public IWorldView
{
public:
    explicit CWorldInputView(const CWorldService& world) : m_world(world) {}
    // The camera's world-view multiplier.
    bool GetCameraFovMultiplier(float& multiplier) override;
    // The point times the camera's view matrix.
    Vec3 ToCameraSpace(const Vec3& point) override;
    // The world lists an agent with that id.
    bool AgentExists(int32_t agent) override;
    // The controlled agent's behaviour takes the frame's input (the
    // player's ApplyInput); a release hands it an empty frame, so the
    // player stops steering. A block changes nothing of the movement.
    void AgentInput(int32_t agent, CInputBindings& bindings) override;
    void AgentRelease(int32_t agent) override;
    bool AgentIsCreature(int32_t agent) override;

private:
    CMoveAgent* FindMoveAgent(int32_t agent) const;

    const CWorldService& m_world;
};

// The placement is the camera node's parent (-1: none), local position and
// local rotation (x, y, z, w).
class CRecorderWorld : public IRecorderServices
{
public:
    explicit CRecorderWorld(const CWorldService& world) : m_world(world) {}
    bool GetCameraPlacement(SCameraPlacement& placement) override;
    // A parent that is no node of the hierarchy makes the camera a root.
    void SetCameraPlacement(const SCameraPlacement& placement) override;
    // The world's current map state; empty without a world or a level.
    String GetCurrentMapStateName() override;

private:
    const CWorldService& m_world;
};

// An entity's look is three per-object parameters of its chunks: the
// colouring (the colour's bytes over 255, alpha in w), the specular
// multiplier (first value) and the emissive multiplier (all three values);
// a chunk whose material lacks one keeps its own. Only static meshes with a
// geometry have a look (type bits 4 and 8). The look read is the first
// chunk's; a look written goes to every chunk. The first write keeps every
// chunk's values, which the restore writes back exactly.
class CDebugCollisionWorld : public IDebugCollisionServices
{
public:
    // agents: the physics systems' pins, not owned (null: nothing pinned).
    CDebugCollisionWorld(const CSystem& system, const CWorldService& world, CAgentsManager* agents)
        : m_system(system), m_world(world), m_agents(agents)
    {
    }
    // The application's frame counter.
    uint32_t GetFrameNumber() override;
    // The ids of the registered entities, in id order.
    void GetEntityIndices(std::vector<int32_t>& indices) override;
    bool GetEntityLook(int32_t entity, SEntityLook& look) override;
    void SetEntityLook(int32_t entity, const SEntityLook& look) override;
    // The kept values when the entity's look was written, else the three.
    void RestoreEntityLook(int32_t entity, const SEntityLook& saved) override;
    bool PinPhysicsSystem(int32_t system, bool pin) override;
    // Looks written over kept values, and restores that left every chunk
    // as it was before (for the report).
    uint32_t GetLooksChanged() const { return m_looksChanged; }
    uint32_t GetLooksRestored() const { return m_looksRestored; }
    // The settings go into the body information of a static mesh's body.
    void ApplyCollisionInfo(int32_t entity, const SCollisionReportInfo& info) override;
    // Settings given to static meshes so far (for the report).
    uint32_t GetSettingsApplied() const { return m_settingsApplied; }
    // A wire sphere (list 38) and text (list 41) once the drawing is set.
    void DrawSphere(const float centre[3], float radius, uint32_t colour, int32_t steps) override;
    void DrawText(const char* text, float x, float y, uint32_t colour, const char* font, float scale) override;
    // Not owned; null: nothing is drawn.
    void SetDrawing(CLineRender* drawer, CFontManager* fonts)
    {
        m_drawer = drawer;
        m_fonts = fonts;
    }

private:
    // One chunk's value of one look parameter.
    struct SKeptValue
    {
        uint32_t chunk = 0;
        uint8_t param = 0;
        Vec4 value;
        bool operator==(const SKeptValue& other) const
        {
            return chunk == other.chunk && param == other.param && value == other.value;
        }
    };
    // The static mesh with a geometry behind the id; null for any other.
    CEntityStaticMesh* FindLookMesh(int32_t entity) const;
    static std::vector<SKeptValue> KeepLook(CEntityStaticMesh& mesh);

    const CSystem& m_system;
    const CWorldService& m_world;
    CAgentsManager* m_agents = nullptr;
    CLineRender* m_drawer = nullptr;
    CFontManager* m_fonts = nullptr;
    uint32_t m_settingsApplied = 0;
    std::map<int32_t, std::vector<SKeptValue>> m_keptLooks;
    uint32_t m_looksChanged = 0;
    uint32_t m_looksRestored = 0;
};

class CWorldTextCamera : public ITextCamera
{
public:
    explicit CWorldTextCamera(const CWorldService& world) : m_world(world) {}
    // False without a camera or behind it.
    bool ProjectPointToScreen(const Vec3& point, Vec2& screen) override;
    // 0 without a camera or without stereo.
    float GetStereoShift(float depth) override;

private:
    const CWorldService& m_world;
};

class CWorldShell : public IWorldShell
{
public:
    // recorder: not owned, must outlive the world's use of this object.
    explicit CWorldShell(CRecorder& recorder) : m_recorder(recorder) {}
    // The recorder writes the state's name while it records.
    void RecordMapStateRequest(const String& name, bool flag, int32_t value) override;
    void SetCrashLevelInfo(const String& levelName, const String& mapStateName) override;

private:
    CRecorder& m_recorder;
};
