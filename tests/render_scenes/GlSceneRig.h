#pragma once

// The renderer's whole frame on the OpenGL back-end (SDL's "offscreen"
// driver, Mesa's llvmpipe) at 320 x 180, with the resource system of the
// build's program folder, so the renderer holds the shader cache's built-in
// programs as the program does. A fixture scene (a checked floor, a box and
// a sphere) is written into the main frame block as producers write it:
// "Mesh" vertices in a vertex pool and the lit reference material's records
// in its buckets (normals, compose, the sun's and the local lights' shadow
// casters); the tests add lights, the sun with cascades they compute, the
// post-processing switches, a decal, a translucent and a flare, then submit
// the frame and read the presented picture.
//
// Main thread only; one rig at a time (the resource system and the console
// variables are the process's).

#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "filesystem/FileSystem.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/win/ScriptedBackend.h"
#include "render/Renderer.h"
#include "render/RendererFixture.h"
#include "render/device/RenderDevice.h"
#include "render/device/TextureImageDecoder.h"
#include "render/passes/DecalRenderer.h"
#include "resources/ChunkPassPlan.h"
#include "resources/ReferenceMaterials.h"
#include "resources/ResourceSystem.h"
#include "shaders/DeferredScene.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace scene_test
{

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

using shader_pictures::SMeshVertex;

// One object of the scene: world-space triangles and their bounds.
struct SSceneObject
{
    std::vector<SMeshVertex> vertices;
    Vec3 boundsMin{1e30f, 1e30f, 1e30f};
    Vec3 boundsMax{-1e30f, -1e30f, -1e30f};
    uint16_t texture = 0;   // renderer handle of its diffuse texture

    void Add(const Vec3& p, const Vec3& n, float u, float v);
    // A quad of corners a, b, c, d (counter-clockwise seen from n's side).
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n, float repeat = 1.0f);
    static SSceneObject Floor(float half);
    static SSceneObject Box(const Vec3& centre, float half);
    static SSceneObject Sphere(const Vec3& centre, float radius, uint32_t slices = 16, uint32_t stacks = 10);
};

// A perspective projection (row vectors) of a view looking down -z into
// depth 0..1; the views come from the renderer's LookAt.
Matrix44 Perspective(float verticalFov, float aspect, float nearPlane, float farPlane);
// An orthographic projection of a view looking down -z: x and y over
// +-half, depth 0..1 from nearPlane to farPlane.
Matrix44 Orthographic(float half, float nearPlane, float farPlane);

class CGlSceneRig
{
public:
    CGlSceneRig();
    ~CGlSceneRig();
    CGlSceneRig(const CGlSceneRig&) = delete;
    CGlSceneRig& operator=(const CGlSceneRig&) = delete;

    bool ok = false;
    std::string failure;

    CRenderer& Renderer() { return *m_renderer; }
    CResourceSystem& Resources() { return *m_resources; }
    SRenderFrameData& Frame() { return m_renderer->GetMainFrame(); }
    gpu::CGlBackend& Backend() { return m_backend; }

    // The camera: eye, target, 60 degrees vertical, near 0.1, far 100.
    Matrix44 camera;       // world to view
    Matrix44 projection;
    Vec3 eye{0.0f, 2.4f, 4.6f};

    // A renderer texture of RGBA8 texels (tight rows, top row first),
    // loaded from a PNG file in memory (made after the constructor: wait
    // for it with WaitForTextures).
    uint16_t MakeTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
    // Submits frames until no texture is still loading (at most 400).
    void WaitForTextures();
    // The program handle of a shader key (held by the rig); 0 when the
    // cache lacks it.
    uint16_t Program(const String& key);

    // Writes the camera, the scene's objects as the lit reference
    // material's records and an ambient colour into the main block; the
    // sun is off until the test sets it.
    void BeginScene();
    // Records of one object with a material's plan: every pass the plan
    // draws in (shadow passes into the sun's and the local lights'
    // caster buckets); alpha: its "fAlphaMultiplier".
    void AddObject(const SSceneObject& object, EReferenceMaterial material, float alpha = 1.0f);
    // The sun from direction (travelling), with colour and shadows: three
    // cascades of half sizes 3, 6 and 12 around the scene's centre.
    void SetSun(const Vec3& direction, const Vec3& colour, bool shadows);
    // A local light with its shadow map's matrices (spot: a perspective
    // map of its cone; point: the 2 x 3 cube faces) when shadowed; the
    // casters are the scene's objects.
    SRenderLight& AddLight(int32_t kind, const Vec3& position, const Vec3& forward, float range, const Vec3& colour,
                           bool shadows);

    // A decal lying on the floor: a red disc of radius around centre,
    // through the decal renderer; texture: its colour texture (0: the
    // rig's own red disc).
    void AddDecal(const Vec3& centre, float radius, uint16_t texture = 0);
    // The same disc as a decal cut from a skinned mesh: its vertices at
    // centre, moved by the mesh's one bone (a translation by offset), its
    // part of the mesh at value partValue (1 whole, below 1 dissolving).
    void AddSkinnedDecal(const Vec3& centre, float radius, const Vec3& offset, float partValue,
                         uint16_t texture = 0);
    // The rig's disc, 32 x 32 RGBA8, its alpha the disc's shape: the
    // flare's white one, or the decals' red one (red).
    static std::vector<uint8_t> DiscTexels(bool red);
    // A flare entity's source at position: an additive white billboard of
    // half size with an occlusion test of querySize pixels fading at
    // fadeSpeed a second.
    SRenderFlareSource& AddFlareSource(const Vec3& position, float size, uint32_t querySize, float fadeSpeed);

    // The frame times the host gives each submission: game time, game
    // step, real time, real step (the flares fade by the game step).
    void SetFrameTimes(float time, float step)
    {
        m_host.times[0] = m_host.times[2] = time;
        m_host.times[1] = m_host.times[3] = step;
    }

    // The pixel a world point shows at (x right, y down from the top).
    void ScreenOf(const Vec3& point, uint32_t& x, uint32_t& y) const;

    // Submits the frame; the presented picture (RGBA8, top row first).
    std::vector<uint8_t> Render();
    // Messages of the GL back-end and the renderer, and device refusals.
    std::vector<std::string> Problems() const;

    std::vector<SSceneObject> objects;
    uint16_t whiteTexture = 0;   // light grey

private:
    void AddRecord(uint32_t bucket, uint16_t program, const SSceneObject& object, uint32_t first,
                   const SChunkPassPlan& plan, uint32_t pass, float alpha, uint32_t passMask);

    CRecordingMessageSink m_sink;
    SDL_Window* m_window = nullptr;
    gpu::CGlBackend m_backend;
    gpu::CDevice m_gpu{m_backend};
    CRenderDevice m_device{m_gpu};
    win::ScriptedBackend m_windowLayer;
    CFileSystem m_files;
    CRecordingHost m_host;
    CTextureImageDecoder m_decoder;
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CResourceSystem> m_resources;
    std::unique_ptr<CDecalRenderer> m_decals;
    uint16_t m_discTexture = 0;
    uint16_t m_decalTexture = 0;
    std::vector<CShaderRes*> m_shaders;
    std::map<std::string, uint16_t> m_programs;
    std::vector<std::unique_ptr<CTestResource>> m_textureResources;
    std::vector<std::string> m_refusals;
    uint16_t m_geometry = 0;
    uint32_t m_localCasters = 0;
    uint16_t m_bones = 0;   // the skinned decals' bone buffer
};

// The tests' fixture: a rig that must open, and no message of the GL
// back-end or the renderer and no refusal of the device layer.
class GlSceneTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok) << rig.failure; }
    void TearDown() override
    {
        for (const std::string& problem : rig.Problems())
            ADD_FAILURE() << problem;
    }

    CGlSceneRig rig;
};

// Pixel helpers over a presented picture.
struct SRgb
{
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};
SRgb PixelAt(const std::vector<uint8_t>& picture, uint32_t x, uint32_t y);
// The mean over a square of side 2 half + 1 around (x, y).
SRgb MeanAt(const std::vector<uint8_t>& picture, uint32_t x, uint32_t y, uint32_t half = 2);

} // namespace scene_test
