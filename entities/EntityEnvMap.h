#pragma once
// CEntityEnvMap: a placed reflection probe. It owns one cube texture and
// marks the region where meshes reflect it: the oriented clip box when that
// is enabled, else everything within 1000 units of its position. The world
// lists it from attachment to detachment; while enabled it is also in the
// visibility scene's environment-map tree, where the world's
// GetEnvMapForBounds finds it and asks Overlaps and GetPriority.
//
// It also carries what an offline capture of its cube needs (name, face
// size, map state, area modifier) and can send the renderer the capture
// request (render command 4).
//
// Clip-box setters only store: the matrices and bounds follow at the next
// transform update, attach or enabling.
//
// Threads: main thread; Overlaps, GetPriority and GetCubeTexture from any
// thread preparing drawing (read only).

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "world/Entity.h"
#include "world/SceneObjects.h"

class CEntityContext;
class CTextureRes;

class CEntityEnvMap : public CEntity, public IWorldEnvMap
{
public:
    // The capture request: render command 4 with a 1032-byte payload (the
    // NUL-terminated path in 1024 bytes, the face size, three bytes 1 and
    // one of padding).
    static constexpr uint32_t kCaptureCommand = 4;
    static constexpr uint32_t kCapturePathBytes = 1024;
    static constexpr uint32_t kCapturePayloadBytes = 1032;
    // Without a clip box the probe covers this far around its position.
    static constexpr float kUnboundedReach = 1000.0f;
    // A clip-box probe's priority bonus: it always beats one without.
    static constexpr int32_t kClipBoxBonus = 1000000;

    // Disabled, no texture, capture size and clip box zero, not attached.
    // The context must outlive the probe.
    CEntityEnvMap(CWorld& world, CEntityContext& context);
    // Releases the cube texture.
    ~CEntityEnvMap() override;

    // A new probe attached to the world.
    static CEntityEnvMap* CreateEnvMap(CWorld& world, CEntityContext& context);

    // ---- Script methods
    // Enabling recomputes the clip box and, when attached, registers the
    // probe in the scene; disabling unregisters it.
    void SetEnabled(bool enabled);
    // Stores the name and loads its cube texture ("black_cube" for a name
    // that loads nothing or no cube).
    void SetEnvMapName(const String& name);
    void SetEnvMapSize(int32_t size) { m_captureSize = size; }
    void SetMapState(const String& state) { m_mapState = state; }
    void SetAreaModifierName(const String& name) { m_areaModifier = name; }
    void SetClipBoxEnabled(bool on) { m_clipBoxEnabled = on ? 1 : 0; }
    void SetClipBoxOffset(float x, float y, float z) { m_clipOffset = Vec3(x, y, z); }
    void SetClipBoxSize(float x, float y, float z) { m_clipSize = Vec3(x, y, z); }
    // Degrees.
    void SetClipBoxAngle(float x, float y, float z);

    // ---- Operations
    // Recomputes the clip box's world and inverse matrices and its world
    // bounds from the node.
    void UpdateClipBox();
    // Sends the capture request of "<data folder>\textures\generated\<name>";
    // nothing (false) when the joined path does not fit its 1024-byte field
    // or there is no frame to send to.
    bool RequestCapture(const String& dataFolder);
    // The payload of the request (false when the path does not fit).
    bool BuildCapturePayload(const String& dataFolder, uint8_t payload[kCapturePayloadBytes]) const;

    // ---- Entity operations
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    void TransformTick(uint32_t changedPosition, uint32_t node) override;
    // The clip box's world bounds, or the position +- 1000.
    AABB GetBoundingBox() override;

    // ---- IWorldEnvMap
    // True without a clip box; else whether the clip box and the box meet.
    bool Overlaps(const AABB& box);
    // -round(distance from the clip box centre to the box centre), plus the
    // clip-box bonus when the clip box is enabled.
    int32_t GetPriority(const AABB& box) override;
    CTextureRes* GetCubeTexture() override { return m_texture; }
    bool ContainsBox(const AABB& box) override { return Overlaps(box); }

    // ---- Read access
    bool IsEnabled() const { return m_enabled != 0; }
    const String& GetName() const { return m_name; }
    const String& GetMapState() const { return m_mapState; }
    const String& GetAreaModifierName() const { return m_areaModifier; }
    int32_t GetCaptureSize() const { return m_captureSize; }
    const Matrix44& GetClipWorldMatrix() const { return m_clipWorld; }
    const Matrix44& GetClipInverseMatrix() const { return m_clipInverse; }
    const AABB& GetClipWorldBounds() const { return m_clipBounds; }

private:
    void Register();
    void Unregister();
    void ReleaseTexture();

    CEntityContext& m_context;
    uint8_t m_enabled = 0;
    int32_t m_captureSize = 0;
    String m_name;
    CTextureRes* m_texture = nullptr;
    uint8_t m_clipBoxEnabled = 0;
    Vec3 m_clipOffset{0.0f, 0.0f, 0.0f};
    Vec3 m_clipSize{0.0f, 0.0f, 0.0f};
    Vec3 m_clipAngles{0.0f, 0.0f, 0.0f};
    Matrix44 m_clipWorld;
    Matrix44 m_clipInverse;
    AABB m_clipBounds = AABB::Empty();
    String m_areaModifier;
    String m_mapState;
};
