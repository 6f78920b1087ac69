/*
 * Translates between the world and the interfaces other subsystems declare for it. The view
 * classes keep no world pointer: each call asks the world service again, so a world that appears
 * or goes away between calls is noticed, and a null answer leads to a default result or no action.
 * CWorldShell works in the opposite direction and hands the world's news to the recorder and the
 * crash report.
 */
#include "program/WorldViews.h"

#include "agents/AgentInput.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"

#include "app/ErrorSystem.h"
#include "app/System.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/objects/PhysicsObject.h"
#include "program/WorldService.h"
#include "render/draw/LineRender.h"
#include "render/util/RenderMath.h"
#include "resources/FontManager.h"
#include "world/EntityCamera.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

// On false the multiplier is left as the caller set it.
bool CWorldInputView::GetCameraFovMultiplier(float& multiplier)
{
    const CEntityCamera* camera = m_world.GetCamera();
    if (camera == nullptr)
        return false;
    multiplier = camera->GetFOVmult();
    return true;
}

// Without a camera the point comes back unchanged, still in the space it was given in.
Vec3 CWorldInputView::ToCameraSpace(const Vec3& point)
{
    const CEntityCamera* camera = m_world.GetCamera();
    return camera != nullptr ? camera->GetView().TransformPoint(point) : point;
}

bool CWorldInputView::AgentExists(int32_t agent)
{
    const CWorld* world = m_world.GetWorld();
    return world != nullptr && world->GetAgent(agent) != nullptr;
}

// Null covers three cases: no world, no agent with that id, and an agent that is not a CMoveAgent.
// AgentExists can therefore be true for an agent whose input and release calls do nothing.
CMoveAgent* CWorldInputView::FindMoveAgent(int32_t agent) const
{
    const CWorld* world = m_world.GetWorld();
    return world != nullptr ? dynamic_cast<CMoveAgent*>(world->GetAgent(agent)) : nullptr;
}

void CWorldInputView::AgentInput(int32_t agent, CInputBindings& bindings)
{
    if (CMoveAgent* moveAgent = FindMoveAgent(agent))
        moveAgent->GetBehavior()->ApplyInput(ReadAgentInput(bindings));
}

// The empty input has to be sent explicitly, because the behaviour would otherwise not hear that
// control ended.
void CWorldInputView::AgentRelease(int32_t agent)
{
    if (CMoveAgent* moveAgent = FindMoveAgent(agent))
        moveAgent->GetBehavior()->ApplyInput(SAgentInput());
}

bool CWorldInputView::AgentIsCreature(int32_t agent)
{
    const CMoveAgent* moveAgent = FindMoveAgent(agent);
    return moveAgent != nullptr && moveAgent->GetBehavior()->IsKind(KIND_CREATURE);
}

bool CRecorderWorld::GetCameraPlacement(SCameraPlacement& placement)
{
    // The world needs no test of its own: the service finds the camera through GetWorld, so a
    // camera implies a world. SetCameraPlacement relies on the same rule.
    CWorld* world = m_world.GetWorld();
    const CEntityCamera* camera = m_world.GetCamera();
    if (camera == nullptr || !camera->IsAttached())
        return false;
    const CTransformManager& transforms = world->GetTransformManager();
    const uint32_t node = camera->GetTransformNode();
    const uint32_t parent = transforms.GetParent(node);
    // NO_NODE is stored as -1 because the placement's parent is signed; SetCameraPlacement reads a
    // negative parent as "none".
    placement.parent = parent == CTransformManager::NO_NODE ? -1 : int32_t(parent);
    const Vec3& position = transforms.GetLocalPosition(node);
    const Quaternion& rotation = transforms.GetLocalRotation(node);
    placement.position[0] = position.x;
    placement.position[1] = position.y;
    placement.position[2] = position.z;
    placement.rotation[0] = rotation.x;
    placement.rotation[1] = rotation.y;
    placement.rotation[2] = rotation.z;
    placement.rotation[3] = rotation.w;
    return true;
}

void CRecorderWorld::SetCameraPlacement(const SCameraPlacement& placement)
{
    CWorld* world = m_world.GetWorld();
    CEntityCamera* camera = m_world.GetCamera();
    if (camera == nullptr || !camera->IsAttached())
        return;
    CTransformManager& transforms = world->GetTransformManager();
    const uint32_t node = camera->GetTransformNode();
    // Starts as a root and is changed only by a valid saved parent. In a hierarchy of 300 nodes a
    // saved 12 is taken, while -1, 500 or the camera's own node leave the camera a root; its own
    // node would make it its own parent.
    uint32_t parent = CTransformManager::NO_NODE;
    // A saved parent may be gone: only a live node other than the camera's own is taken.
    if (placement.parent >= 0 && uint32_t(placement.parent) < transforms.GetNodeCount() &&
        uint32_t(placement.parent) != node)
        parent = uint32_t(placement.parent);
    // The saved position and rotation are relative to the parent, so the parent is set first and
    // the local transform last, which leaves exactly the saved values in the node.
    transforms.SetParent(node, parent);
    // The placement stores x, y, z, w but this constructor takes w first, hence index 3 in front:
    // a stored 0, 0, 0, 1 becomes Quaternion(1, 0, 0, 0), no rotation.
    transforms.SetLocalTransform(node, Vec3(placement.position[0], placement.position[1], placement.position[2]),
                                 Quaternion(placement.rotation[3], placement.rotation[0], placement.rotation[1],
                                            placement.rotation[2]));
}

uint32_t CDebugCollisionWorld::GetFrameNumber() { return m_system.GetFrameCounter(); }

void CDebugCollisionWorld::GetEntityIndices(std::vector<int32_t>& indices)
{
    // Cleared before the world test, so without a world the caller gets an empty list and not the
    // previous one.
    indices.clear();
    const CWorld* world = m_world.GetWorld();
    if (world == nullptr)
        return;
    // Id 0 is skipped, and ids without an entity leave gaps: with entities at 1 and 3 and a
    // registry size of 4 the result is 1, 3.
    for (uint32_t id = 1; id < world->GetRegistrySize(); ++id)
        if (world->GetEntity(id) != nullptr)
            indices.push_back(int32_t(id));
}

void CDebugCollisionWorld::ApplyCollisionInfo(int32_t entity, const SCollisionReportInfo& info)
{
    CWorld* world = m_world.GetWorld();
    // Each lookup passes null on to the next, so a missing world, entity, kinds service, static
    // mesh or body all end at the last test with nothing applied or counted.
    CEntity* found = world != nullptr ? world->GetEntity(entity) : nullptr;
    IWorldEntityKinds* kinds = world != nullptr ? world->GetServices().entityKinds : nullptr;
    IWorldStaticMesh* mesh = found != nullptr && kinds != nullptr ? kinds->AsStaticMesh(*found) : nullptr;
    if (CPhysicsObject* body = mesh != nullptr ? CPhysicsSystemController::BodyOf(*mesh) : nullptr)
    {
        body->info.SetReportSettings(info.mask, info.minInterval, info.minSpeed);
        ++m_settingsApplied;
    }
}

void CDebugCollisionWorld::DrawSphere(const float centre[3], float radius, uint32_t colour, int32_t steps)
{
    // The physics-collision display's list: the overlay without depth writes.
    constexpr uint32_t kCollisionList = 38;
    if (m_drawer != nullptr)
        m_drawer->DrawSphere(colour, Vec3(centre[0], centre[1], centre[2]), radius, steps, false, kCollisionList);
}

void CDebugCollisionWorld::DrawText(const char* text, float x, float y, uint32_t colour, const char* font,
                                    float scale)
{
    constexpr int kDebugTextLayer = 41;
    // The font name becomes a String for the font manager's lookup. Without a manager the text is
    // dropped silently.
    if (m_fonts != nullptr)
        m_fonts->DrawText(Vec2(x, y), colour, text, String(font), 0, kDebugTextLayer, scale);
}

bool CWorldTextCamera::ProjectPointToScreen(const Vec3& point, Vec2& screen)
{
    const CEntityCamera* camera = m_world.GetCamera();
    // Projected into a local first, so the caller's screen point changes only on success; the
    // third component is dropped.
    Vec3 projected;
    if (camera == nullptr || !camera->ProjectPointToScreen(point, projected))
        return false;
    screen = Vec2(projected.x, projected.y);
    return true;
}

float CWorldTextCamera::GetStereoShift(float depth)
{
    // The renderer's stereo separation, with the camera's near plane as the
    // depth below which nothing shifts.
    const CEntityCamera* camera = m_world.GetCamera();
    return camera != nullptr ? StereoSeparation(depth, camera->GetNear()) : 0.0f;
}

String CRecorderWorld::GetCurrentMapStateName()
{
    const CWorld* world = m_world.GetWorld();
    return world != nullptr ? world->GetCurrentMapStateName() : String();
}

// Only the name reaches the recorder; the flag and the value are ignored.
void CWorldShell::RecordMapStateRequest(const String& name, bool, int32_t) { m_recorder.MapStateChanged(name); }

// The leading :: selects the global function of the same name, which this member would otherwise
// hide.
void CWorldShell::SetCrashLevelInfo(const String& levelName, const String& mapStateName)
{
    ::SetCrashLevelInfo(levelName.GetText(), mapStateName.GetText());
}
