/*
 * Draws a small fixed scene through the real renderer on an OpenGL backend and hands the finished
 * picture back as RGBA bytes. The constructor brings up backend, window, renderer, resources,
 * textures and three objects, and sets ok only once all of that has worked. A picture starts with
 * BeginScene, which resets the frame's camera and lighting and queues the objects. SetSun,
 * AddLight and the decal and flare calls then add to that same frame, and Render submits it.
 * Lights with shadows come after the objects, because they copy the number of casters queued so
 * far. ScreenOf, PixelAt and MeanAt turn world points into picture samples.
 */
#include "GlSceneRig.h"

#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "core/HalfFloat.h"
#include "platform/image/StbCodecs.h"
#include "render/DynamicVertexPool.h"
#include "render/util/RenderMath.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RenderServices.h"
#include "resources/SkinnedVertex.h"
#include "resources/ShaderRes.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include "support/BuildPaths.h"

namespace scene_test
{
namespace
{
uint32_t PackUnitVector(const Vec3& v)
{
    return shader_pictures::PackUnitVector(v.x, v.y, v.z);
}

// The render list whose records count as shadow casters for local lights. AddObject compares each
// planned pass with it to choose the face mask and to raise m_localCasters.
constexpr uint32_t kBucketLocalCasters = 46;

// Takes its argument by value, so const references and temporaries can be normalised without
// touching the caller's vector.
Vec3 Normalised(Vec3 v)
{
    v.Normalise();
    return v;
}

// Clip space of a map's tile to the shadow target's texture coordinates
// (row vectors, projective): the tile of tw x th texels at the target's
// top-left corner, v down.
Matrix44 ClipToTile(float tw, float th, float side)
{
    // With a 512 texel tile in a 1024 target sw is 0.5, so clip x from -1 to 1 lands on 0 to 0.5,
    // and clip y from 1 to -1 lands on 0 to 0.5. The offsets sit in the last row and so scale with
    // w, which keeps the result right before the perspective divide.
    const float sw = tw / side, sh = th / side;
    return Matrix44(0.5f * sw, 0, 0, 0, 0, -0.5f * sh, 0, 0, 0, 0, 1, 0, 0.5f * sw, 0.5f * sh, 0, 1);
}
} // namespace

// Appends one vertex and widens the object's bounds around it. Shapes built through here need no
// separate bounds pass.
void SSceneObject::Add(const Vec3& p, const Vec3& n, float u, float v)
{
    SMeshVertex vertex{};
    vertex.position[0] = p.x;
    vertex.position[1] = p.y;
    vertex.position[2] = p.z;
    // The tangent is the horizontal direction across the normal: (0, 0, 1) gives (1, 0, 0). Near
    // vertical the cross product shrinks towards zero and could not be normalised, so from |n.y| =
    // 0.9 upwards the x axis stands in.
    const Vec3 side = std::fabs(n.y) < 0.9f ? Normalised(Cross(Vec3(0, 1, 0), n)) : Vec3(1, 0, 0);
    vertex.tangent = PackUnitVector(side);
    vertex.colour = 0xFFFFFFFFu;
    vertex.normal = PackUnitVector(n);
    vertex.uv0[0] = FloatToHalf(u);
    vertex.uv0[1] = FloatToHalf(v);
    vertices.push_back(vertex);
    boundsMin = Vec3(std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z));
    boundsMax = Vec3(std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z));
}

// Corners go round the quad, counter-clockwise seen from the side n points to. It is cut along a-c
// into two triangles with the shared corners written twice, since the objects are drawn without
// indices. Texture v is 0 along the c-d edge and reaches repeat along a-b.
void SSceneObject::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n, float repeat)
{
    Add(a, n, 0, repeat);
    Add(b, n, repeat, repeat);
    Add(c, n, repeat, 0);
    Add(a, n, 0, repeat);
    Add(c, n, repeat, 0);
    Add(d, n, 0, 0);
}

// A square at y = 0 reaching half units each way, with the texture repeated half times, so one
// repeat covers two units. With the rig's checker, two squares across, each square is one unit
// wide.
SSceneObject SSceneObject::Floor(float half)
{
    SSceneObject floor;
    floor.Quad(Vec3(-half, 0, half), Vec3(half, 0, half), Vec3(half, 0, -half), Vec3(-half, 0, -half), Vec3(0, 1, 0),
               half);
    return floor;
}

// h is half the edge length, so 0.5 gives a unit cube. Each face gets its own six vertices, 36 in
// all, because corners shared between faces would need three different normals.
SSceneObject SSceneObject::Box(const Vec3& c, float h)
{
    SSceneObject box;
    // Per face: its normal and two axes spanning it (u x v = n).
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const auto& f : faces)
    {
        const Vec3 centre = c + f[0] * h;
        const Vec3 u = f[1] * h, v = f[2] * h;
        box.Quad(centre - u - v, centre + u - v, centre + u + v, centre - u + v, f[0]);
    }
    return box;
}

// Builds a latitude and longitude grid with j running from the +y pole down and i around the axis,
// six vertices per cell. In the first and last rows two corners of a cell meet at the pole, so one
// of its triangles has no area; it is kept, and the count stays slices * stacks * 6.
SSceneObject SSceneObject::Sphere(const Vec3& c, float radius, uint32_t slices, uint32_t stacks)
{
    SSceneObject sphere;
    const float pi = 3.14159265f;
    auto point = [&](uint32_t i, uint32_t j) {
        const float theta = pi * float(j) / float(stacks);
        const float phi = 2.0f * pi * float(i) / float(slices);
        // The minus on z makes rising i turn from +x towards -z, the same sense as the box's +x
        // face. Without it the triangles would wind inwards.
        return Vec3(std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi));
    };
    for (uint32_t j = 0; j < stacks; ++j)
        for (uint32_t i = 0; i < slices; ++i)
        {
            // These are unit directions from the centre, so they serve both as normals and, scaled
            // by radius, as positions. Their order matches Quad's a, b, c, d.
            const Vec3 n[4] = {point(i, j + 1), point(i + 1, j + 1), point(i + 1, j), point(i, j)};
            const float u0 = float(i) / float(slices), u1 = float(i + 1) / float(slices);
            const float v0 = float(j) / float(stacks), v1 = float(j + 1) / float(stacks);
            const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            for (int k : {0, 1, 2, 0, 2, 3})
                sphere.Add(c + n[k] * radius, n[k], uv[k][0], uv[k][1]);
        }
    return sphere;
}

// For row vectors and a view looking down -z; verticalFov is in radians. Depth runs from 0 to 1: z
// = -n gives 0, and z = -f gives f over a w of f, which is 1. n and f must differ.
Matrix44 Perspective(float verticalFov, float aspect, float n, float f)
{
    const float cot = 1.0f / std::tan(verticalFov * 0.5f);
    return Matrix44(cot / aspect, 0, 0, 0, 0, cot, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0);
}

// Covers a square 2 * half wide, with depth linear from 0 at z = -n to 1 at z = -f. w stays 1, so
// no perspective divide is needed.
Matrix44 Orthographic(float half, float n, float f)
{
    return Matrix44(1.0f / half, 0, 0, 0, 0, 1.0f / half, 0, 0, 0, 0, 1.0f / (n - f), 0, 0, 0, n / (n - f), 1);
}

// Every early return leaves a text in failure and ok unset, with later members still empty. The
// destructor therefore has to cope with a half-built rig.
CGlSceneRig::CGlSceneRig()
    : m_backend([this] {
          gpu::SGlSettings settings;
          // Reads m_window when the backend asks rather than now, because the window is created
          // only after the backend has opened.
          settings.resolveWindow = [this](gpu::WindowId) { return m_window; };
          return settings;
      }()),
      m_files(String(build_paths::kDataRoot))
{
    // The console variables are global, so they start from defaults and the ones that shape the
    // picture are then pinned. AddLight reads r_shadows_res again to size its shadow tiles.
    ResetCVarsToDefaults();
    r_fullscreen.SetInt(0);
    r_win_fixed_size.SetInt(0);
    r_win_width.SetInt(int(kWidth));
    r_win_height.SetInt(int(kHeight));
    r_resolution_scale.SetInt(100);
    r_shadows_res.SetInt(1024);
    // Installs a pointer to a member in global state; the destructor takes it out again before the
    // member goes.
    win::InstallBackend(&m_windowLayer);
    // Hooked up before Open so that messages from opening the backend are collected as well.
    // Problems returns them.
    m_gpu.SetMessageHook([this](const std::string& text) { m_refusals.push_back(text); });
    if (!m_backend.Open(failure))
        return;
    m_window = SDL_CreateWindow("scene", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL);
    if (m_window == nullptr)
    {
        failure = SDL_GetError();
        return;
    }
    // Render reads the picture back after the frame has been presented, so the backend has to hold
    // on to it.
    m_backend.SetKeepPresentedImage(true);

    SRendererServices services;
    services.files = &m_files;
    services.host = &m_host;
    services.decoder = &m_decoder;
    m_renderer = std::make_unique<CRenderer>(m_device, services);
    m_resources = std::make_unique<CResourceSystem>(m_files, *m_renderer);
    // The cache is loaded and handed to the device before Init, so it is in place for whatever
    // Init creates.
    m_resources->shaderCache.Load();
    m_device.SetShaderCache(&m_resources->shaderCache);
    m_renderer->Init();
    if (!m_device.HasDevice())
    {
        failure = "no device on OpenGL";
        return;
    }
    m_resources->BuildTextureIndex();
    m_resources->StartResourceSet();
    // Without a single program every pass would be skipped and the picture would lack its objects,
    // so this is reported as a failure here.
    if (m_resources->shaders.GetProgramsCreated() == 0)
    {
        failure = std::string("no program from the shader cache of ") + build_paths::kDataRoot;
        return;
    }
    // Room for every object's vertices of one frame.
    m_geometry = m_renderer->CreateGeometryBuffer(kVertexFormatMesh, 16384, 0, nullptr, true, false);

    // The fill value 230 covers all four channels, so the "white" texture is a light grey whose
    // alpha is 230 too.
    std::vector<uint8_t> checker(64 * 64 * 4), white(4 * 4 * 4, 230);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            // Squares of 32 texels: at x = 40, y = 10 the sum is 1 + 0, odd, so 120. Blue is 20
            // lower than red and green, giving (200, 200, 180) and (120, 120, 100).
            const uint8_t v = ((x / 32) + (y / 32)) % 2 == 0 ? 200 : 120;
            uint8_t* p = &checker[(y * 64 + x) * 4];
            p[0] = v;
            p[1] = v;
            p[2] = uint8_t(v - 20);
            p[3] = 255;
        }
    // The flare's disc, white, soft at its rim (the decal's is the same
    // disc in red).
    m_discTexture = MakeTexture(32, 32, DiscTexels(false));
    m_decalTexture = MakeTexture(32, 32, DiscTexels(true));
    m_decals = std::make_unique<CDecalRenderer>(*m_renderer);
    m_decals->Init(4096);
    const uint16_t floorTexture = MakeTexture(64, 64, checker);
    whiteTexture = MakeTexture(4, 4, white);
    objects.push_back(SSceneObject::Floor(8.0f));
    objects.back().texture = floorTexture;
    // Box and sphere both rest on the floor: the box's centre height equals its half edge, 0.5,
    // and the sphere's equals its radius, 0.6.
    objects.push_back(SSceneObject::Box(Vec3(-1.0f, 0.5f, -0.6f), 0.5f));
    objects.back().texture = whiteTexture;
    objects.push_back(SSceneObject::Sphere(Vec3(1.0f, 0.6f, -0.2f), 0.6f));
    objects.back().texture = whiteTexture;

    // The built-in textures stream in ("blank_d", "noise" ...): frames
    // until nothing is outstanding, so every picture sees them.
    WaitForTextures();

    camera = LookAt(eye, Vec3(0.0f, 0.4f, -0.6f), Vec3(0, 1, 0));
    // The 60 degrees and the 0.1 and 100 planes are written again as plain numbers in BeginScene.
    // Change them in both places.
    projection = Perspective(60.0f * 3.14159265f / 180.0f, float(kWidth) / float(kHeight), 0.1f, 100.0f);
    ok = true;
}

// Tears down in reverse order of dependence. Decals, the bone buffer and shaders are given back
// while the renderer still exists, the resource system goes before the renderer it refers to, and
// the window goes after both. The null checks cover a constructor that returned early.
CGlSceneRig::~CGlSceneRig()
{
    if (m_decals)
        m_decals->Release();
    if (m_bones != 0)
        m_renderer->ReleaseConstantBuffer(m_bones);
    for (CShaderRes* shader : m_shaders)
        shader->Release();
    m_shaders.clear();
    if (m_resources)
        m_resources->resourceSet.Shutdown();
    if (m_renderer)
        m_renderer->Shutdown();
    m_resources.reset();
    m_renderer.reset();
    if (m_window != nullptr)
        SDL_DestroyWindow(m_window);
    win::InstallBackend(nullptr);
    ResetCVarsToDefaults();
}

// Returns 0 when the encoding or the virtual file fails. The number of textures so far makes the
// name unique, and the resource is kept in m_textureResources through a pointer, so its address
// survives growth of the vector.
uint16_t CGlSceneRig::MakeTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    // A PNG file in memory, loaded the way every texture file is (the
    // rig waits for the loads before its first picture).
    const std::string name = "textures\\scene\\texture_" + std::to_string(m_textureResources.size()) + ".png";
    const std::vector<uint8_t> png = image::EncodePng(width, height, rgba.data(), width * 4);
    if (png.empty() || !m_files.CreateVirtualFile(String(name.c_str()), png.data(), uint32_t(png.size())))
        return 0;
    m_textureResources.push_back(std::make_unique<CTestResource>(name.c_str()));
    return m_renderer->PrepareTexture(*m_textureResources.back(), String(name.c_str()), kTextureLoadFromFile, 0,
                                      String(name.c_str()));
}

// Submits real frames, since loading moves on with them. It gives up after 400 frames, each
// followed by a 5 ms pause, and then returns without reporting anything.
void CGlSceneRig::WaitForTextures()
{
    for (int frame = 0; frame < 400; ++frame)
    {
        m_renderer->SubmitFrame(false);
        int32_t counters[3] = {};
        m_renderer->GetStreamingCounters(counters);
        // The counters of the first frame are not taken as an answer, so at least two frames are
        // submitted before the wait can end.
        if (frame > 0 && counters[0] == 0 && counters[2] == 0)
            break;
        SDL_Delay(5);
    }
}

// Looks a program up by its key text and remembers the handle, so each shader is fetched once. A
// shader that is not found gives 0 and is not remembered, so the next call asks again.
uint16_t CGlSceneRig::Program(const String& key)
{
    const std::string text(key.GetText());
    if (auto found = m_programs.find(text); found != m_programs.end())
        return found->second;
    CShaderRes* shader = m_resources->shaders.Get(CShaderRes::MakePath(key));
    if (shader == nullptr)
        return 0;
    // Kept so that the destructor can release each fetched shader exactly once.
    m_shaders.push_back(shader);
    return m_programs[text] = shader->GetRenderHandle();
}

// Has to come before the other calls for a picture, since it switches the sun off and sets the
// caster count back to zero.
void CGlSceneRig::BeginScene()
{
    SRenderFrameData& frame = Frame();
    // Row vectors: the view matrix applies first, so it stands on the left.
    const Matrix44 viewProjection = camera * projection;
    for (int kind = 0; kind < 2; ++kind)
        for (int view = 0; view < 3; ++view)
        {
            // Every kind and view slot gets the same matrices, so it makes no difference which one
            // a pass reads.
            frame.camera.projection[kind][view] = projection;
            frame.camera.viewProjection[kind][view] = viewProjection;
        }
    frame.camera.camera = camera;
    frame.camera.fov[0] = frame.camera.fov[1] = 60.0f;
    frame.nearPlane = 0.1f;
    frame.farPlane = 100.0f;
    SSceneFrameBlock& scene = frame.scene;
    scene.ambientColour[0] = scene.ambientColour[1] = scene.ambientColour[2] = 0.12f;
    scene.ambientColour[3] = 1.0f;
    // A mild glow of what passes 0.8.
    scene.glow[0] = 3.2f;
    scene.glow[2] = scene.glow[3] = scene.glow[4] = 0.5f;
    scene.directionalLight = 0;
    scene.sunShadows = 0;
    scene.sunColour[0] = scene.sunColour[1] = scene.sunColour[2] = 0.0f;
    // Cleared before the loop below, because AddObject counts the casters up again.
    m_localCasters = 0;
    for (const SSceneObject& object : objects)
        AddObject(object, REFERENCE_OPAQUE_LIT);
}

// Copies the vertices into the dynamic buffer once, then queues one record for each planned pass,
// all drawing from that copy. Adding the same object twice uses buffer space twice. If the buffer
// or the space is not to be had, the object is left out silently.
void CGlSceneRig::AddObject(const SSceneObject& object, EReferenceMaterial material, float alpha)
{
    SGeometryBuffer* geometry = m_renderer->FindGeometry(m_geometry);
    if (geometry == nullptr)
        return;
    CDynamicVertexPool pool(*geometry);
    uint32_t first = 0;
    uint8_t* bytes = pool.Lock(uint32_t(object.vertices.size()), first);
    if (bytes == nullptr)
        return;
    std::memcpy(bytes, object.vertices.data(), object.vertices.size() * sizeof(SMeshVertex));
    pool.Unlock(0);

    const uint8_t flags[6] = {};
    const SChunkPassPlan plan = CChunkPassPlanner::Build(GetReferenceMaterial(material), flags);
    // Outlines (pass 4) and mirrors (pass 5) are not drawn.
    for (uint32_t pass = 0; pass < 4; ++pass)
    {
        const std::vector<String>& path = plan.shaderPaths[0][pass][0];
        // A pass with no shader path or no positive render list is one this material does not use.
        if (path.empty() || plan.renderLists[pass] <= 0)
            continue;
        const uint16_t program = Program(CChunkPassPlanner::JoinShaderPath(path));
        if (program == 0)
            continue;
        // The biased shadow pass casts into the sun's cascades (their masks
        // are the renderer's), the plain one into the local lights' maps
        // (every face).
        const uint32_t bucket = uint32_t(plan.renderLists[pass]);
        // 0x3F sets six bits, one per face of a point light's map; all other lists get the single
        // bit 1.
        AddRecord(bucket, program, object, first, plan, pass, alpha, bucket == kBucketLocalCasters ? 0x3F : 1);
        m_localCasters += bucket == kBucketLocalCasters ? 1 : 0;
    }
}

// Fills one draw record and its shader constants. The records of one object differ in list,
// program, state codes and mask, but share vertices and bounds.
void CGlSceneRig::AddRecord(uint32_t bucket, uint16_t program, const SSceneObject& object, uint32_t first,
                            const SChunkPassPlan& plan, uint32_t pass, float alpha, uint32_t passMask)
{
    CRenderList& list = Frame().GetRenderList(0);
    SDrawRecord& record = *list.AddItem();
    record.bucket = bucket;
    record.geometry = m_geometry;
    record.shaderProgram = program;
    record.count = uint32_t(object.vertices.size());
    // The vertices lie somewhere inside the shared buffer, so the draw starts from the place the
    // pool gave out.
    record.baseVertex = int32_t(first);
    record.passMask = passMask;
    record.blendState = plan.blendCodes[pass];
    record.depthStencilState = plan.depthCodes[pass];
    record.rasterizerState = plan.rasterCodes[pass];
    record.pixelTextures[0] = object.texture;
    const float lo[3] = {object.boundsMin.x, object.boundsMin.y, object.boundsMin.z};
    const float hi[3] = {object.boundsMax.x, object.boundsMax.y, object.boundsMax.z};
    std::memcpy(record.boundsMin, lo, sizeof(lo));
    std::memcpy(record.boundsMax, hi, sizeof(hi));
    const SShaderProgram* shader = m_renderer->FindShader(program);
    // The constants are laid out for this program, and every SetObjectConstant call has to fall
    // between this and EndShaderConstants.
    record.constantBlock = list.BeginShaderConstants(shader);
    // Identity as three rows of four: the shapes already have their centres built into the
    // vertices, so object space is world space and the bounds above need no transform.
    const float toWorld[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float colouring[4] = {1, 1, 1, 1};
    const float one[4] = {1, 0, 0, 0};
    const float alphaMultiplier[4] = {alpha, 0, 0, 0};
    list.SetObjectConstant(FindObjectShaderParam(String("ObjectToWorld")), toWorld);
    list.SetObjectConstant(FindObjectShaderParam(String("fColoring")), colouring);
    list.SetObjectConstant(FindObjectShaderParam(String("fSpecularMultiplier")), one);
    list.SetObjectConstant(FindObjectShaderParam(String("fAOMultiplier")), one);
    list.SetObjectConstant(FindObjectShaderParam(String("fAlphaMultiplier")), alphaMultiplier);
    list.EndShaderConstants();
}

// direction is the way the light travels, of any length but zero. Call it after BeginScene, which
// turns the sun off, and with the camera already set, since the camera cascades are derived from
// it.
void CGlSceneRig::SetSun(const Vec3& direction, const Vec3& colour, bool shadows)
{
    SRenderFrameData& frame = Frame();
    SSceneFrameBlock& scene = frame.scene;
    const Vec3 d = Normalised(direction);
    scene.directionalLight = 1;
    scene.sunShadows = shadows ? 1 : 0;
    scene.shadowIntensity = 0.85f;
    // The scene keeps the direction towards the sun.
    const float sun[4] = {-d.x, -d.y, -d.z, 0.0f};
    std::memcpy(scene.sunDirection, sun, sizeof(sun));
    scene.sunColour[0] = colour.x;
    scene.sunColour[1] = colour.y;
    scene.sunColour[2] = colour.z;
    scene.sunColour[3] = 0.5f;
    // The cascades look along the sun from 60 units back, centred on the
    // scene, 2000 units deep as a level's cascades are (the world's depth
    // extent), so the default biases must keep contact shadows at that
    // depth; each covers twice the last.
    const Vec3 centre(0.0f, 0.5f, -0.5f);
    // LookAt needs an up vector that is not parallel to the view, so a steep sun switches from y
    // to z.
    const Vec3 up = std::fabs(d.y) > 0.9f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Matrix44 lightView = LookAt(centre - d * 60.0f, centre, up);
    Matrix44 cameraToWorld;
    MatrixInverse(camera, cameraToWorld);
    for (int i = 0; i < 3; ++i)
    {
        // Half widths of 3, 6 and 12 units.
        const float half = 3.0f * float(1 << i);
        // The near plane at 1 and the far at 2001 give the 2000 units of depth. The scene's
        // centre, 60 units from the eye, lands at 59 / 2000, about 0.03.
        frame.sunCascades[i] = lightView * Orthographic(half, 1.0f, 2001.0f);
        frame.cascadeExtents[i] = half;
        // Goes from view space back to world and on into the cascade, so a position known in view
        // space can be looked up with one matrix.
        frame.cameraCascades[i] = cameraToWorld * frame.sunCascades[i];
    }
}

// Fills a light with fixed defaults and returns the frame's own record for the caller to adjust.
// Bounds, tile size and shadow matrices are worked out here from position, range and outerAngle,
// so changing those afterwards does not update them.
SRenderLight& CGlSceneRig::AddLight(int32_t kind, const Vec3& position, const Vec3& forward, float range,
                                    const Vec3& colour, bool shadows)
{
    SRenderLight& light = Frame().AddLightRecord();
    light.kind = kind;
    light.position[0] = position.x;
    light.position[1] = position.y;
    light.position[2] = position.z;
    light.range = range;
    light.attenuationStart = 0.0f;
    light.colour[0] = colour.x;
    light.colour[1] = colour.y;
    light.colour[2] = colour.z;
    light.colour[3] = 1.0f;
    light.intensity = 1.0f;
    light.specularIntensity = 0.5f;
    light.subtypeColour[0] = light.subtypeColour[1] = light.subtypeColour[2] = 1.0f;
    const Vec3 f = Normalised(forward);
    // Builds a right-angled frame around the forward axis, switching the helper vector when
    // forward is nearly vertical. Crossing two perpendicular unit vectors needs no further
    // normalising, so up is used as it comes.
    const Vec3 side = Normalised(Cross(f, std::fabs(f.y) > 0.9f ? Vec3(0, 0, 1) : Vec3(0, 1, 0)));
    const Vec3 up = Cross(side, f);
    // Forward is the second row of the orientation, not the third.
    const Vec3 axes[3] = {side, f, up};
    for (int r = 0; r < 3; ++r)
    {
        light.orientation[r][0] = axes[r].x;
        light.orientation[r][1] = axes[r].y;
        light.orientation[r][2] = axes[r].z;
    }
    light.innerAngle = 0.35f;
    light.outerAngle = 0.6f;
    light.halfLength = 0.8f;
    for (int i = 0; i < 3; ++i)
    {
        // A cube around the light's whole reach, even for a cone: x = 1 with range 4 gives -3 to
        // 5.
        light.boundsMin[i] = light.position[i] - range;
        light.boundsMax[i] = light.position[i] + range;
    }
    light.projectedSize = 1.0f;
    if (!shadows)
        return light;
    light.shadows = 1;
    light.shadowFade = 0.85f;
    light.firstCaster = 0;
    // Covers the casters queued up to this moment. An object added after the light is not in its
    // count.
    light.casterCount = m_localCasters;
    const float mapSide = float(r_shadows_res.GetInt());
    // Kind 1 gets one tile half the map wide, 512 texels at the rig's 1024. The other kinds get
    // 256 and no matrices from here.
    if (kind == 1)
    {
        // A perspective map of the cone, read back through the view space.
        light.shadowTileWidth = light.shadowTileHeight = uint32_t(mapSide / 2);
        // outerAngle is measured from the axis, so the map's full opening is twice that, 1.2
        // radians. The near plane is 0.1, so range has to be larger.
        const Matrix44 rendering =
            LookAt(position, position + f, up) * Perspective(2.0f * light.outerAngle, 1.0f, 0.1f, range);
        Matrix44 cameraToWorld;
        MatrixInverse(camera, cameraToWorld);
        // Read from left to right: view space to world, world to the light's clip space, clip
        // space to the tile's texture coordinates.
        const Matrix44 sampling = cameraToWorld * rendering *
                                  ClipToTile(float(light.shadowTileWidth), float(light.shadowTileHeight), mapSide);
        std::memcpy(light.shadowRendering, rendering.m, sizeof(light.shadowRendering));
        std::memcpy(light.shadowSampling, sampling.m, sizeof(light.shadowSampling));
    }
    else
        light.shadowTileWidth = light.shadowTileHeight = uint32_t(mapSide / 4);
    return light;
}

std::vector<uint8_t> CGlSceneRig::DiscTexels(bool red)
{
    // Soft at its rim; the red one with a white ring.
    std::vector<uint8_t> disc(32 * 32 * 4);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            // Samples at texel centres, so x = 0 gives about -0.97 and x = 31 about 0.97, and the
            // disc is symmetric.
            const float dx = (float(x) + 0.5f) / 16.0f - 1.0f, dy = (float(y) + 0.5f) / 16.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Opaque out to r = 0.75, then falling in a straight line to 0 at r = 1; r = 0.9 gives
            // 0.4 of full alpha.
            const uint8_t a = uint8_t(255.0f * std::clamp((1.0f - r) * 4.0f, 0.0f, 1.0f));
            const uint8_t ring = r > 0.6f && r < 0.75f ? 255 : 30;
            const uint8_t texel[4] = {uint8_t(red ? 230 : 255), uint8_t(red ? ring : 255), uint8_t(red ? ring : 255), a};
            std::memcpy(&disc[(y * 32 + x) * 4], texel, 4);
        }
    return disc;
}

// Lays a flat square decal of side 2 * radius, which must not be zero, around centre. A texture of
// 0 selects the red disc.
void CGlSceneRig::AddDecal(const Vec3& centre, float radius, uint16_t texture)
{
    // Two triangles of "Util" vertices (position, colour, two unused words)
    // just above the floor: a decal's vertices carry no texture coordinates,
    // its projection gives them.
    struct SVertex
    {
        float x, y, z;
        uint32_t colour;
        uint32_t unused[2];
    };
    static_assert(sizeof(SVertex) == 24);
    // Lifted slightly so that the decal does not share the floor's depth and flicker against it.
    const float y = centre.y + 0.002f;
    const SVertex corners[4] = {{centre.x - radius, y, centre.z + radius, 0xFFFFFFFFu, {}},
                                {centre.x + radius, y, centre.z + radius, 0xFFFFFFFFu, {}},
                                {centre.x + radius, y, centre.z - radius, 0xFFFFFFFFu, {}},
                                {centre.x - radius, y, centre.z - radius, 0xFFFFFFFFu, {}}};
    const SVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    SStaticDecal decal;
    // Points at a local array, which is gone once this method returns.
    decal.triangles = reinterpret_cast<const uint8_t*>(triangles);
    decal.triangleCount = 2;
    decal.localMin = Vec3(centre.x - radius, y, centre.z - radius);
    decal.localMax = Vec3(centre.x + radius, y, centre.z + radius);
    // Points as rows: u runs along x and v along z over the square, 0 to 1;
    // depth along y.
    const float span = 1.0f / (2.0f * radius);
    // For centre.x = 2 and radius 0.5, span is 1 and the offset -1.5, so x = 1.5 gives u = 0 and x
    // = 2.5 gives u = 1. Depth is 0 on the decal's own plane.
    decal.projection = Matrix44(span, 0, 0, 0, 0, 0, 1, 0, 0, span, 0, 0, (radius - centre.x) * span,
                                (radius - centre.z) * span, -y, 1);
    // Tangent x, bitangent -z, normal +y.
    decal.companion = Matrix44(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    decal.textures[0] = texture != 0 ? texture : m_decalTexture;
    decal.parameters[1] = 1.0f;
    m_decals->DrawStaticDecal(Frame().GetRenderList(0), decal, 1.0f, SDecalEnvironment());
}

namespace
{
// The skinned-decal mesh of the rig: at its centre, whole or dissolving.
class CRigSkinnedMesh : public ISkinnedDecalMesh
{
public:
    CRigSkinnedMesh(const Vec3& position, float partValue) : m_position(position), m_partValue(partValue) {}
    Vec3 GetWorldPosition() override { return m_position; }
    uint32_t GetEntityId() override { return 1; }
    // The part index is ignored, because the rig draws a single part.
    float GetPartValue(uint16_t) override { return m_partValue; }
    float GetVisibility(const Vec3&, const Vec3&) override { return 1.0f; }
    uint16_t GetEnvironmentMap(const Vec3&, const Vec3&) override { return 0; }

private:
    Vec3 m_position;
    float m_partValue;
};
} // namespace

// Draws a decal square at centre and lets bone 0 carry it by offset, so the picture shows whether
// skinning was applied. partValue is what the mesh answers for its part, and a texture of 0
// selects the red disc.
void CGlSceneRig::AddSkinnedDecal(const Vec3& centre, float radius, const Vec3& offset, float partValue,
                                  uint16_t texture)
{
    // The bone buffer holds the shaders' whole bone block; bone 0 moves by
    // offset (three column forms).
    constexpr uint32_t kBoneBytes = 192 * 16;
    // Created on first use and shared by later calls, each of which writes the whole block anew.
    if (m_bones == 0)
        m_bones = m_renderer->CreateConstantBuffer(kBoneBytes);
    std::vector<float> bones(kBoneBytes / 4, 0.0f);
    // Each group of four yields one output coordinate, with the shift in the fourth place: x
    // becomes x + offset.x. The other bones stay zero.
    const float columns[12] = {1, 0, 0, offset.x, 0, 1, 0, offset.y, 0, 0, 1, offset.z};
    std::memcpy(bones.data(), columns, sizeof(columns));
    uint8_t header[6];
    const uint32_t bytes = kBoneBytes;
    // The command's data starts with a two byte handle and a four byte size, tightly packed. They
    // are copied byte by byte because a struct would add padding between them.
    std::memcpy(header, &m_bones, 2);
    std::memcpy(header + 2, &bytes, 4);
    // The announced length has to match the two writes that follow: 6 + 3072 = 3078 bytes.
    m_renderer->BeginCommand(RENDER_COMMAND_CONSTANT_DATA, sizeof(header) + bytes);
    m_renderer->WriteCommandData(header, sizeof(header));
    m_renderer->WriteCommandData(bones.data(), bytes);
    m_renderer->EndCommand();

    // Two triangles of skinned vertices just above the floor, bound wholly
    // to bone 0.
    const float y = centre.y + 0.002f;
    auto corner = [&](float x, float z, float u, float v) {
        SSkinnedVertex vertex;
        vertex.position[0] = FloatToHalf(x);
        vertex.position[1] = FloatToHalf(y);
        vertex.position[2] = FloatToHalf(z);
        vertex.position[3] = FloatToHalf(1.0f);
        vertex.colour = 0xFFFFFFFFu;
        vertex.texCoord[0] = FloatToHalf(u);
        // v is stored flipped, so the corner passed v = 1 holds 0.
        vertex.texCoord[1] = FloatToHalf(1.0f - v);
        vertex.weights[0] = 255;
        return vertex;
    };
    const SSkinnedVertex corners[4] = {corner(centre.x - radius, centre.z + radius, 0, 1),
                                       corner(centre.x + radius, centre.z + radius, 1, 1),
                                       corner(centre.x + radius, centre.z - radius, 1, 0),
                                       corner(centre.x - radius, centre.z - radius, 0, 0)};
    const SSkinnedVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    // One part, starting at the first vertex.
    const uint32_t partStart = 0;
    SSkinnedDecalMaterial material;
    material.vertices = reinterpret_cast<const uint8_t*>(triangles);
    material.vertexCount = 6;
    material.partStarts = &partStart;
    material.partCount = 1;
    material.textures[0] = texture != 0 ? texture : m_decalTexture;
    material.parameters[1] = 1.0f;
    material.halfSize = radius;
    // The vertices stay at centre and only the bone moves them, so the mesh has to report the
    // moved position itself.
    CRigSkinnedMesh mesh(centre + offset, partValue);
    const uint16_t parts[1] = {0};
    m_decals->DrawSkinnedDecals(Frame().GetRenderList(0), mesh, parts, 1, m_bones, material);
}

// Adds a white disc to the frame and returns the frame's record for further changes. Each source
// made here gets the same id, 7, whatever its position.
SRenderFlareSource& CGlSceneRig::AddFlareSource(const Vec3& position, float size, uint32_t querySize,
                                                float fadeSpeed)
{
    SRenderFlareSource source{};
    source.position[0] = position.x;
    source.position[1] = position.y;
    source.position[2] = position.z;
    source.billboardWidth = source.billboardHeight = size;
    source.querySize = querySize;
    source.fadeSpeed = fadeSpeed;
    source.colour[0] = source.colour[1] = source.colour[2] = source.colour[3] = 1.0f;
    source.billboardTexture = m_discTexture;
    source.id = 7;
    source.additive = 1;
    source.lensFlare = -1;
    return Frame().flareSources.PushBack(source);
}

// Projects a world point to the pixel that shows it, for points in front of the camera. Points
// outside the picture are moved to its border, not reported.
void CGlSceneRig::ScreenOf(const Vec3& point, uint32_t& x, uint32_t& y) const
{
    const Vec4 clip = (camera * projection).TransformPoint4(point);
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    const float sx = (clip.x / w * 0.5f + 0.5f) * float(kWidth);
    // Clip space y points up while picture rows count down, so clip y = 1 becomes row 0.
    const float sy = (0.5f - clip.y / w * 0.5f) * float(kHeight);
    // Keeps two pixels clear of each edge, so MeanAt with a half of up to 2 stays inside the
    // picture.
    x = uint32_t(std::clamp(sx, 2.0f, float(kWidth) - 3.0f));
    y = uint32_t(std::clamp(sy, 2.0f, float(kHeight) - 3.0f));
}

// Submits the frame built so far and returns its picture, or an empty vector if the image has
// another size. Check for empty before sampling it.
std::vector<uint8_t> CGlSceneRig::Render()
{
    m_renderer->SubmitFrame(false);
    std::vector<uint8_t> picture = m_backend.GetPresentedImage();
    // Byte count and width together also settle the height, so that needs no test of its own.
    if (picture.size() != size_t(kWidth) * kHeight * 4 || m_backend.GetPresentedWidth() != kWidth)
        return {};
    return picture;
}

// Joins the messages caught by the hook with those log lines that mention the GPU layer or the
// renderer. Nothing is cleared, so the list covers the rig's whole life up to now.
std::vector<std::string> CGlSceneRig::Problems() const
{
    std::vector<std::string> out = m_refusals;
    for (const std::string& line : m_sink.lines)
        if (line.find("gpu:") != std::string::npos || line.find("renderer") != std::string::npos)
            out.push_back(line);
    return out;
}

// Rows are kWidth pixels of four bytes, and alpha is dropped. x and y must lie inside the picture,
// as nothing here checks them.
SRgb PixelAt(const std::vector<uint8_t>& picture, uint32_t x, uint32_t y)
{
    const uint8_t* p = &picture[(size_t(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
}

// Averages a square of 2 * half + 1 pixels a side, 25 pixels for half = 2, which evens out noise
// and edges. The coordinates are unsigned, so x and y must be at least half, and the square must
// also end inside the picture.
SRgb MeanAt(const std::vector<uint8_t>& picture, uint32_t x, uint32_t y, uint32_t half)
{
    SRgb sum;
    int n = 0;
    for (uint32_t j = y - half; j <= y + half; ++j)
        for (uint32_t i = x - half; i <= x + half; ++i)
        {
            const SRgb p = PixelAt(picture, i, j);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

} // namespace scene_test
