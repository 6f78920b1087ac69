#pragma once
// What the lightning and flare entities share beyond their world: the
// frame they draw into (IEffectFrame, answered by the program from the
// renderer and by fakes in tests), their textures, the lens-flare
// definitions, the rays the bolts trace, the two shared vertex buffers made
// at start-up, and the bolts' polyline scratch buffer. One context serves
// the whole process; the entities keep a reference: it must outlive them.
//
// Threads: the buffers are made and released on the main thread; the
// polyline buffer is used by the main thread only (asserted); the rays from
// the post-tick jobs (the ray source serialises); the counters from any
// thread.

#include "core/Matrix44.h"
#include "core/Vec3.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class CLineRender;
class CRenderList;
class CTextureRes;
class IEntityTextures;
class ILensFlareLibrary;
class IParticleRays;
struct SRenderFlareSource;
struct SRenderFrameData;
struct SShaderProgram;

// The render list the bolts' and beams' draw records (and the flares' and
// bolts' debug shapes) go to: the translucent one.
inline constexpr uint32_t kEffectTranslucentList = 29;

// The active camera as the effects see it.
struct SEffectCamera
{
    Vec3 position;
    // The camera's world transform (rows 0 and 1: its side and up axes).
    Matrix44 world;
    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    float nearDistance = 0.1f;
    float screenWidth = 1.0f;
    float screenHeight = 1.0f;
};

class IEffectFrame
{
public:
    virtual ~IEffectFrame() = default;
    // A dynamic geometry buffer with fixed indices; 0 when none can be made.
    virtual uint16_t CreateBuffer(uint8_t vertexFormat, uint32_t vertices, uint32_t indexCount,
                                  const uint16_t* indices, const char* name) = 0;
    virtual void ReleaseBuffer(uint16_t buffer) = 0;
    // Reserves n vertices of the frame in buffer and holds its pool lock
    // until UnlockVertices; null (lock given back) when the frame's budget
    // cannot take them.
    virtual uint8_t* LockVertices(uint16_t buffer, uint32_t n, uint32_t& first) = 0;
    virtual void UnlockVertices(uint16_t buffer, uint32_t unused) = 0;
    // The main thread's render list of the frame being prepared; null: no
    // drawing.
    virtual CRenderList* GetRenderList() = 0;
    // The frame being prepared (flare sources, lens flares); null: none.
    virtual SRenderFrameData* GetFrameData() = 0;
    // False without an active camera.
    virtual bool GetCamera(SEffectCamera& camera) = 0;
    // Program handles of the "lightning" permutations (index 0..3) and of
    // the "flare" family (blend group 0..2, feature combination 0..63); 0
    // when absent.
    virtual uint16_t GetLightningShader(uint32_t index) = 0;
    virtual uint16_t GetFlareShader(uint32_t group, uint32_t combination) = 0;
    // The constant table of a program; null: no per-object constants.
    virtual const SShaderProgram* FindShader(uint16_t program) = 0;
    // The renderer's handle of a texture; 0 for null.
    virtual uint16_t GetTextureHandle(const CTextureRes* texture) = 0;
    // The scene's sun intensity curve now; 1 without one (post-tick jobs).
    virtual float GetSunCurveValue() { return 1.0f; }
};

class CEffectContext
{
public:
    // All not owned; each may be null (no drawing, no textures, no lens
    // flares, no traces). The constructing thread is the drawing thread.
    CEffectContext() : m_owner(std::this_thread::get_id()) {}
    CEffectContext(const CEffectContext&) = delete;
    CEffectContext& operator=(const CEffectContext&) = delete;

    void SetFrame(IEffectFrame* frame) { m_frame = frame; }
    void SetTextures(IEntityTextures* textures) { m_textures = textures; }
    void SetLensFlares(ILensFlareLibrary* library) { m_lensFlares = library; }
    void SetRays(IParticleRays* rays) { m_rays = rays; }
    // The debug views' drawer (bounds, flare quads, beam outlines); null:
    // none. Main thread.
    void SetLineDrawer(CLineRender* drawer) { m_drawer = drawer; }
    CLineRender* GetLineDrawer() const { return m_drawer; }
    IEffectFrame* GetFrame() const { return m_frame; }
    IEntityTextures* GetTextures() const { return m_textures; }
    ILensFlareLibrary* GetLensFlares() const { return m_lensFlares; }
    IParticleRays* GetRays() const { return m_rays; }

    // The shared buffers (0: not made).
    uint16_t lightningBuffer = 0;
    uint16_t flareBuffer = 0;

    // The bolts' polyline: points and segment lengths, rebuilt by every
    // bolt drawing. Main (drawing) thread only.
    static constexpr uint32_t kPolylinePoints = 1024;
    struct SPolyline
    {
        Vec3 points[kPolylinePoints];
        float lengths[kPolylinePoints - 1];
    };
    SPolyline& GetPolyline();

    // Over the run: bolts drawn, lightning records, flare sources, beams.
    std::atomic<uint64_t> boltsDrawn{0};
    std::atomic<uint64_t> lightningRecords{0};
    std::atomic<uint64_t> flareSources{0};
    std::atomic<uint64_t> beams{0};
    // Vertices the flare sources ask of the renderer's flare pool this run
    // (4 a source, 8 with an occlusion query).
    std::atomic<uint64_t> flareVertices{0};

private:
    std::thread::id m_owner;
    std::unique_ptr<SPolyline> m_polyline;
    IEffectFrame* m_frame = nullptr;
    IEntityTextures* m_textures = nullptr;
    ILensFlareLibrary* m_lensFlares = nullptr;
    IParticleRays* m_rays = nullptr;
    CLineRender* m_drawer = nullptr;
};
