#pragma once
// CEntityFlare: a placed glow. A camera-facing sprite that fades with the
// camera's distance, with the angle between its Y axis and the camera and
// towards the screen edges; it may be tested for occlusion by the renderer,
// may feed a lens-flare effect, and may draw a volumetric beam along its Y
// axis (one textured quad turned about that axis towards the camera, with
// up to two scrolling noise layers). Seen in the main view, it appends one
// flare source to the frame (the renderer builds the sprite from it) and
// draws its beam into the shared flare vertex buffer.
//
// The default far fade runs the wrong way (+0.02): a flare on defaults
// shows nothing closer than its far end; SetDistanceParams makes it fade
// out with distance.
//
// Threads: setters on the main (script) thread; PostTickJob on a post-tick
// job (writes only the flicker value); drawing and bounds on the main
// thread (bounds also from the transform jobs: reads only).

#include "core/Vec4.h"
#include "world/EntityRenderable.h"

#include <atomic>
#include <cstdint>

class CCrtRandom;
class CEffectContext;
class CTextureRes;
class ILensFlareDefinition;
struct SEffectCamera;
struct SRenderFlareSource;

class CEntityFlare : public CEntityRenderable
{
public:
    // The shared buffer: vertex format 9 ("Flare", 28 bytes), 8192
    // vertices, one quad of indices.
    static constexpr uint8_t kVertexFormat = 9;
    static constexpr uint32_t kBufferVertices = 8192;

    struct SNoiseLayer
    {
        Vec4 direction{0.0f, 0.0f, -1.0f, 0.0f};
        CTextureRes* texture = nullptr;
        float speed = 0.0f;
        float uScale = 1.0f;
        float vScale = 1.0f;
        uint8_t additive = 0;
        uint8_t randomStart = 0;
        float uOffset = 0.0f;
        float vOffset = 0.0f;
    };
    struct SBeamVertex
    {
        float position[3];
        uint32_t colour;
        float u, v;
        float intensity;
    };
    static_assert(sizeof(SBeamVertex) == 28);

    // Shown, defaults, the next flare id, not attached. The context must
    // outlive the flare.
    CEntityFlare(CWorld& world, CEffectContext& context);
    // Releases the textures and the lens-flare reference.
    ~CEntityFlare() override;
    // The scripts' CreateFlare: render layer and view distance stored as
    // given, attached.
    static CEntityFlare* CreateFlare(CWorld& world, CEffectContext& context, int32_t renderLayer,
                                     float viewDistance);
    static void InitGeometryBuffer(CEffectContext& context);
    static void ReleaseGeometryBuffer(CEffectContext& context);
    // The calling thread's generator (the noise layers' random start).
    static void SeedRandom(uint32_t seed);
    static CCrtRandom& Random();

    // ---- Sprite, fades, lens flare, flicker
    void SetTexture(const String& path);
    void SetParams(float width, float height, float rotationDegrees, float cameraOffset, bool additive, float d,
                   int32_t occlusionQuerySize);
    void SetColor(float r, float g, float b, float intensity);
    void SetDistanceParams(float a, float b, float c, float d);
    void SetAngleParams(float aDegrees, float bDegrees);
    void SetScreenCenterOffParams(float a, float b);
    void SetOcclusionFadeSpeed(float speed) { m_fadeSpeed = speed > 0.99f ? 100.0f : speed; }
    void SetSortOffset(float offset) { m_sortOffset = offset; }
    void SetBlockRotation(bool on) { m_blockRotation = on ? 1 : 0; }
    void SetGroupPlayer(bool on) { m_groupPlayer = on ? 1 : 0; }
    // Holds one reference on the definition the name resolves to; a name
    // that resolves to none turns the lens flare off.
    void SetLensFlareParams(const String& name, float intensity);
    // Shapes: 0 none (the flicker value becomes 0), 1 sine, 2 sawtooth, 3
    // the sun curve. The world re-reads the post-tick flags.
    void SetAnimParams(int32_t shape, float speed, float amplitude);

    // ---- Volumetric beam
    void SetVolumetricTexture(const String& path);
    // Layers other than 0 and 1 are ignored.
    void SetVolumetricNoiseTexture(int32_t layer, const String& path);
    void SetVolumetricSize(float halfWidth, float halfLength)
    {
        m_beamHalfWidth = halfWidth;
        m_beamHalfLength = halfLength;
    }
    void SetVolumetricParams(float offset, float d);
    void SetVolumetricNoiseParams(int32_t layer, float uScale, float vScale, float speed, float elevationDegrees,
                                  float azimuthDegrees, bool additive, bool randomStart);
    void SetVolumetricDistanceParams(float a, float b, float c, float d);
    void SetVolumetricColor(float r, float g, float b, float intensity);
    void SetVolumetricBlendMode(int32_t mode);
    void SetVolumetricBlockRotation(bool on) { m_beamBlockRotation = on ? 1 : 0; }
    void SetVolumetricSortOffset(float offset) { m_beamSortOffset = offset; }

    // ---- Entity operations
    uint32_t GetPostTickFlags() override;
    void PostTick() override {}
    // The flicker value from the entity's clock.
    void PostTickJob() override;
    // Main view only: the beam and the flare source.
    void SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds) override;
    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    AABB GetBoundingBox() override;

    // The beam's quad and draw record; false when nothing was drawn.
    bool SubmitVolumetric();
    // The visibility fade of the sprite for a camera (distance, angle,
    // screen); 0 .. 1.
    float ComputeFade(const SEffectCamera& camera) const;
    // Fills a source for fade F (no lens flare: -1).
    void FillSource(SRenderFlareSource& source, float fade) const;

    // ---- Read access
    uint32_t GetFlareId() const { return m_flareId; }
    float GetNearScale() const { return m_nearScale; }
    float GetFarScale() const { return m_farScale; }
    float GetFarEnd() const { return m_farEnd; }
    float GetAngleStart() const { return m_angleStart; }
    float GetAngleScale() const { return m_angleScale; }
    float GetScreenScale() const { return m_screenScale; }
    float GetFadeSpeed() const { return m_fadeSpeed; }
    float GetSoftDepthFactor() const { return m_softDepth; }
    float GetLensFlareIntensity() const { return m_lensFlareIntensity; }
    float GetFlickerValue() const { return m_flicker; }
    const SNoiseLayer& GetNoiseLayer(uint32_t layer) const { return m_noise[layer]; }
    float GetBeamNearScale() const { return m_beamNearScale; }
    float GetBeamFarScale() const { return m_beamFarScale; }
    uint8_t GetBeamBlendState() const { return m_beamBlendState; }
    float GetBeamSoftDepthFactor() const { return m_beamSoftDepth; }
    const CTextureRes* GetSpriteTexture() const { return m_sprite; }
    const CTextureRes* GetBeamTexture() const { return m_beamTexture; }

private:
    // The node's world matrix (identity while unattached).
    Matrix44 NodeMatrix() const;
    void ReplaceTexture(CTextureRes*& slot, const String& path);
    void ReleaseTexture(CTextureRes*& slot);

    CEffectContext& m_context;
    CTextureRes* m_sprite = nullptr;
    float m_width = 1.0f;
    float m_height = 1.0f;
    int32_t m_querySize = 0;
    float m_fadeSpeed = 0.2f;
    float m_rotation = 0.0f;
    Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    uint32_t m_flareId;
    float m_cameraOffset = 0.0f;
    uint8_t m_additive = 1;
    uint8_t m_blockRotation = 0;
    uint8_t m_groupPlayer = 0;
    float m_softDepth = 0.0f;
    float m_sortOffset = 0.0f;
    float m_angleStart = 1.5707964f;
    float m_angleScale = 0.0f;
    float m_nearStart = 1.0f;
    float m_farEnd = 150.0f;
    float m_nearScale = 0.5f;
    float m_farScale = 0.02f;
    float m_screenStart = 2.0f;
    float m_screenScale = 0.0f;
    // The beam.
    float m_beamHalfWidth = 1.0f;
    float m_beamHalfLength = 1.0f;
    Vec4 m_beamColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_beamOffset = 0.0f;
    float m_beamSoftDepth = 0.0f;
    float m_beamIntensity = 1.0f;
    float m_beamSortOffset = 0.0f;
    uint8_t m_beamBlockRotation = 0;
    uint8_t m_beamBlendMode = 1;
    uint8_t m_beamBlendState = 10;
    CTextureRes* m_beamTexture = nullptr;
    SNoiseLayer m_noise[2];
    float m_beamNearStart = 2.0f;
    float m_beamNearScale = 0.33f;
    float m_beamFarEnd = 150.0f;
    float m_beamFarScale = 0.02f;
    // The lens flare.
    float m_lensFlareIntensity = 0.0f;
    String m_lensFlareName;
    ILensFlareDefinition* m_lensFlareHeld = nullptr;
    // Flicker.
    int32_t m_flickerShape = 0;
    float m_flickerSpeed = 10.0f;
    float m_flickerAmplitude = 1.0f;
    float m_flicker = 0.0f;
    int32_t m_agentCopy = -1;
};
