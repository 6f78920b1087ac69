#pragma once
// CEntityAnimatix: an Animatix object (a 2D animation) shown on a surface of
// the level: an in-world screen, sign or display. The canvas is laid out in
// the texture space of a mesh: canvas point (u, v) lands where that texture
// coordinate lies on the mesh. Two display modes:
// - panel mode: the canvas drawn flat in the plane fitted through the
//   mesh's texture layout (the UV-to-local matrix), optionally mirrored
//   while the camera sees it from one side (face-camera modes 1 and 2);
// - mesh mode: the canvas drawn onto the selected chunk groups of the mesh
//   itself, while render-on-mesh is on, its mesh loaded and
//   "r_animatix_pp_enable" non-zero.
// Every active tick the ray through the viewport centre is tested against
// the mesh's triangles; the texture coordinate hit is the cursor handed to
// the manager (hover on an interactive screen).
//
// Playing, blending and sounds are the manager's (IAnimatixManager, from the
// entity context): the panel starts and stops its play, follows the blend
// weight and submits the drawing. Play state from the two ids: idle (both
// -1), playing (play id set), blending out (only the blend-out id set).
//
// Without a usable "(cpu)" mesh (no name, missing, not loaded, fewer than
// three texture points) the canvas is the unit square in the mesh's z = 0
// plane (normal (0, 0, -1)) and the cursor never hits.
//
// Threads: script methods and PostTick on the main thread (post-tick flag
// 4); SubmitRenderItem where the scene submits frame data; the read-only
// queries (IsActive, GetLocalBounds, GetRenderMatrix, GetBoundingBox) from
// the manager's update.

#include "core/AABB.h"
#include "core/BitSet.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/String.h"
#include "core/TriangleSet.h"
#include "core/Vec2.h"
#include "core/Vec4.h"
#include "world/EntityRenderable.h"

#include <cstdint>

class CEntityContext;
class CGeometryRes;
class IAnimatixManager;
class IScriptAnimatixObject;

class CEntityAnimatix : public CEntityRenderable
{
public:
    // Render lists of the sort groups.
    static constexpr uint32_t kSortGroupDefault = 29;
    static constexpr uint32_t kSortGroupDecal = 22;
    static constexpr uint32_t kSortGroupOnTop = 34;
    static constexpr uint32_t kSortGroupWeapon = 30;
    static constexpr uint32_t kSortGroupWeapon2 = 31;
    // The cursor coordinate that means "none".
    static constexpr float kNoCursor = 3.4028235e38f;
    // The debug box (r_show_box_animatix): colour and render list.
    static constexpr uint32_t kBoxColour = 0xFFFF0000u;
    static constexpr uint32_t kBoxRenderList = 29;

    // Defaults, view distance -2 (never distance-faded), no object, not
    // attached. The context (and its manager) must outlive the panel.
    CEntityAnimatix(CWorld& world, CEntityContext& context);
    // Releases the mesh and removes the object from the manager.
    ~CEntityAnimatix() override;

    // The scripts' Create: render layer stored as a byte, Setup, attached.
    static CEntityAnimatix* Create(CWorld& world, CEntityContext& context, const String& objectName,
                                   const String& meshName, const String& chunkGroupName, bool renderOnMesh,
                                   int32_t renderLayer);

    // Reads the canvas layout from "<mesh>(cpu)" (pick set, UV-to-local
    // matrix, outline, UV box, plane, chunk-group UV boxes), has the manager
    // create the object and applies render-on-mesh. Runs once, from Create.
    void Setup(const String& objectName, const String& meshName, const String& chunkGroupName, bool renderOnMesh);

    // ---- Script methods
    int32_t Start() { return StartBlended(0.0f, false); }
    // The play id (-1 without an object); a running play keeps its id.
    int32_t StartBlended(float blendIn, bool sound);
    bool Stop();
    // t != 0: the play blends out (its id kept as the blend-out id); t = 0:
    // both ids cleared. False without an object.
    bool StopBlended(float blendOut);
    // Marks the node dirty so that the scene bounds follow.
    void SetScale(float scale);
    void SetAlpha(float alpha) { m_alpha = alpha; }
    void SetAlphaNotFaced(float alpha) { m_alphaNotFaced = alpha; }
    void SetSortGroupDefault() { m_sortGroup = kSortGroupDefault; }
    void SetSortGroupDecal() { m_sortGroup = kSortGroupDecal; }
    void SetSortGroupOnTop() { m_sortGroup = kSortGroupOnTop; }
    void SetSortGroupWeapon(int32_t kind) { m_sortGroup = kind == 2 ? kSortGroupWeapon2 : kSortGroupWeapon; }
    // 0 never mirror, 1 mirror while faced, 2 while not faced; any other
    // value is kept and never mirrors.
    void SetFaceCamera(int32_t mode) { m_faceCamera = mode; }
    void SetCullTest(bool on) { m_cullTest = on ? 1 : 0; }
    // On: holds the mesh itself and selects the chunk groups named like the
    // chunk-group name (all for an empty name); a mesh that is missing, not
    // loaded or without such a group leaves render-on-mesh off.
    void SetRenderOnMesh(bool on);
    void SetAlwaysTick(bool on) { m_alwaysTick = on ? 1 : 0; }
    // 0 or less: no cursor is ever computed.
    void SetCursorMaxDistance(float distance) { m_cursorMaxDistance = distance; }
    void SetHUD(bool on) { m_hud = on ? 1 : 0; }

    // ---- For the manager and the script layer (read only)
    // Whether the panel ticks and draws this frame: "r_vis" below 2, always
    // tick, a render layer above 0, no scene object, or seen in the last
    // finished frame.
    bool IsActive() const;
    // The mesh bounds in mesh mode, else the UV box.
    AABB GetLocalBounds() const;
    // GetMeshRenderMatrix in mesh mode, else GetPanelRenderMatrix.
    Matrix44 GetRenderMatrix() const;
    // The node's world matrix with its basis scaled.
    Matrix44 GetMeshRenderMatrix() const;
    // Mirror (face-camera mode) x UV-to-local x scale x world.
    Matrix44 GetPanelRenderMatrix() const;
    bool IsMeshMode() const;

    // The centre of the viewport's ray against the mesh; the manager hears
    // of a change while playing.
    void UpdateCursor(const Vec2& screenPoint);

    // ---- Entity operations
    // 4 (main thread, late) while attached.
    uint32_t GetPostTickFlags() override;
    void PostTick() override;
    // Main view only: the debug box and DrawAnimatix.
    void SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds) override;
    // The local bounds under the render matrix (flat along the depth axis
    // in panel mode).
    AABB GetBoundingBox() override;

    // ---- Read access
    IScriptAnimatixObject* GetObject() const { return m_object; }
    int32_t GetPlayId() const { return m_playId; }
    int32_t GetBlendOutId() const { return m_blendOutId; }
    const Vec2& GetLastCursor() const { return m_lastCursor; }
    bool HasCursor() const { return m_lastCursor.x != kNoCursor || m_lastCursor.y != kNoCursor; }
    const Matrix44& GetUvToLocal() const { return m_uvToLocal; }
    const TDynArray<Vec2>& GetUvOutline() const { return m_outline; }
    const TDynArray<AABB>& GetChunkGroupBoxes() const { return m_chunkGroupBoxes; }
    const AABB& GetUvBox() const { return m_uvBox; }
    const AABB& GetMeshBounds() const { return m_meshBounds; }
    const Vec4& GetPanelPlane() const { return m_plane; }
    const CBitSet& GetSelectedChunkGroups() const { return m_selected; }
    const CGeometryRes* GetMesh() const { return m_mesh; }
    const CTriangleSet& GetPickSet() const { return m_pickSet; }
    const String& GetMeshName() const { return m_meshName; }
    const String& GetChunkGroupName() const { return m_chunkGroupName; }
    bool IsRenderOnMesh() const { return m_renderOnMesh != 0; }
    bool IsFaced() const { return m_faced != 0; }
    bool IsAlwaysTick() const { return m_alwaysTick != 0; }
    bool IsHUD() const { return m_hud != 0; }
    bool GetCullTest() const { return m_cullTest != 0; }
    uint32_t GetSortGroup() const { return m_sortGroup; }
    int32_t GetFaceCamera() const { return m_faceCamera; }
    float GetScale() const { return m_scale; }
    float GetAlpha() const { return m_alpha; }
    float GetAlphaNotFaced() const { return m_alphaNotFaced; }
    float GetBlendFactor() const { return m_blendFactor; }
    float GetCursorMaxDistance() const { return m_cursorMaxDistance; }

private:
    IAnimatixManager& Manager() const;
    // The node's world matrix (identity without a node).
    Matrix44 WorldMatrix() const;
    // Reads the CPU mesh into the pick set and the canvas layout.
    void ReadCanvas(const CGeometryRes& cpu);
    void ReadChunkGroupBoxes(const CGeometryRes& cpu);
    void ReleaseMesh();
    bool IsDrawable() const;
    void UpdateFaced();

    CEntityContext& m_context;
    CTriangleSet m_pickSet;
    Matrix44 m_uvToLocal;
    TDynArray<Vec2> m_outline;
    TDynArray<AABB> m_chunkGroupBoxes;
    AABB m_meshBounds = AABB::Empty();
    AABB m_uvBox = AABB::Empty();
    // n.x, n.y, n.z, distance (mesh-local; n.p + distance = 0).
    Vec4 m_plane{0.0f, 0.0f, -1.0f, 0.0f};
    Vec2 m_lastCursor{kNoCursor, kNoCursor};
    String m_meshName;
    String m_chunkGroupName;
    CBitSet m_selected;
    IScriptAnimatixObject* m_object = nullptr;
    CGeometryRes* m_mesh = nullptr;
    int32_t m_playId = -1;
    int32_t m_blendOutId = -1;
    float m_cursorMaxDistance = 2.0f;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    float m_blendFactor = 1.0f;
    float m_alphaNotFaced = 1.0f;
    int32_t m_faceCamera = 0;
    uint32_t m_sortGroup = kSortGroupDefault;
    uint8_t m_cullTest = 1;
    uint8_t m_renderOnMesh = 0;
    uint8_t m_faced = 1;
    uint8_t m_alwaysTick = 0;
    uint8_t m_hud = 0;
};
