/*
 * Runs effect entities in a real world whose rendering, visibility, ray and lens-flare services
 * are fakes that record in memory. CEffectRig owns the fakes, gives their addresses to one effect
 * context and then builds the world, which creates the visibility scene through a callback. A test
 * sets the camera, ray hits and flare definitions, advances the clock with Step and runs the
 * effect itself; vertices and draw records end up in the fake frame, where Vertices and Constant
 * read them back. The world must be destroyed before the fakes it uses.
 */
#pragma once
// A world for the lightning and flare tests: a visibility scene that
// records visibility-event registrations and can hide handles, an effect
// frame that keeps the vertices of each shared buffer in memory (with a
// settable budget), one render list, a frame data block for flare sources,
// a camera set by the test, one shader program reading the softness and
// noise constants, scripted rays, textures by name and a lens-flare
// library of counted definitions.

#include "entities/EffectContext.h"
#include "render/FrameRecords.h"
#include "render/GpuRecords.h"
#include "render/LensFlareLibrary.h"
#include "render/RenderFrameData.h"
#include "render/RenderList.h"
#include "resources/ObjectShaderParams.h"
#include "support/WorldFakes.h"
#include "LightRig.h"
#include "world/ParticleRays.h"
#include "world/World.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CEffectScene : public CFakeVisibilityScene
{
public:
    std::vector<std::string> calls;
    uint16_t next = 1;
    uint16_t AddObject(CEntity*, uint16_t, const AABB&, float, int32_t) override
    {
        calls.push_back("add");
        return next++;
    }
    void RemoveObject(uint16_t, int32_t) override { calls.push_back("remove"); }
    // Updates are left out of calls, so a test can compare the list of registrations without
    // counting every move.
    void UpdateObject(uint16_t, const AABB&, float, int32_t) override {}
    bool SetVisibilityEvents(CEntity&, bool enable) override
    {
        calls.push_back(enable ? "events on" : "events off");
        return true;
    }
};

class CFakeEffectFrame : public IEffectFrame
{
public:
    // Capacity, used and the first index of a lock are counted in vertices, while bytes holds
    // capacity times stride. A test can lower capacity to make later locks fail.
    struct SBuffer
    {
        uint8_t format;
        uint32_t capacity;
        std::vector<uint16_t> indices;
        std::string name;
        std::vector<uint8_t> bytes;
        uint32_t stride;
        uint32_t used = 0;
    };
    std::map<uint16_t, SBuffer> buffers;
    uint16_t nextBuffer = 40;
    int locks = 0, unlocks = 0;
    CRenderList list{0};
    SRenderFrameData data;
    SEffectCamera camera;
    bool hasCamera = true;
    SShaderProgram program;
    std::vector<uint32_t> lightningAsked;
    std::vector<std::pair<uint32_t, uint32_t>> flareAsked;
    float sunCurve = 1.0f;

    CFakeEffectFrame()
    {
        // SoftnessDistanceParam at 0, FlareNoiseUVMulAdd at 16 (32 bytes).
        program.reflection.parameters.PushBack(FindObjectShaderParam(String("SoftnessDistanceParam")));
        program.reflection.parameterOffsets.PushBack(0);
        program.reflection.parameters.PushBack(FindObjectShaderParam(String("FlareNoiseUVMulAdd")));
        program.reflection.parameterOffsets.PushBack(16);
        // The first parameter has the 16 bytes from 0 and the second the 32 from 16, so the block
        // ends at 48.
        program.reflection.constantSize = 48;
    }
    uint16_t CreateBuffer(uint8_t format, uint32_t vertices, uint32_t indexCount, const uint16_t* indices,
                          const char* name) override
    {
        SBuffer& b = buffers[nextBuffer];
        b.format = format;
        b.capacity = vertices;
        // The indices are copied, so the caller's array need not outlive the call.
        b.indices.assign(indices, indices + indexCount);
        b.name = name;
        b.stride = format == 11 ? 48 : 28;
        // Sized once for the whole capacity: 100 vertices of format 11 take 4800 bytes. No later
        // call resizes it, so pointers from LockVertices stay valid until the buffer is released.
        b.bytes.resize(size_t(vertices) * b.stride);
        return nextBuffer++;
    }
    void ReleaseBuffer(uint16_t buffer) override { buffers.erase(buffer); }
    uint8_t* LockVertices(uint16_t buffer, uint32_t n, uint32_t& first) override
    {
        SBuffer& b = buffers.at(buffer);
        // A lock that does not fit changes nothing and is not counted, so locks and unlocks still
        // match after a refusal. With capacity 10 and 6 used, 4 more fit and start at 6; a fifth
        // would not.
        if (b.used + n > b.capacity)
            return nullptr;
        ++locks;
        first = b.used;
        b.used += n;
        return b.bytes.data() + size_t(first) * b.stride;
    }
    void UnlockVertices(uint16_t buffer, uint32_t unused) override
    {
        ++unlocks;
        // Gives back the tail of the latest lock: of 4 vertices locked at 6 with 1 unused, the
        // next lock starts at 9. Unlock must therefore come before another lock of the same
        // buffer. Nothing here sets used back to 0 between frames.
        buffers.at(buffer).used -= unused;
    }
    CRenderList* GetRenderList() override { return &list; }
    SRenderFrameData* GetFrameData() override { return &data; }
    bool GetCamera(SEffectCamera& out) override
    {
        // The camera is copied out even when the answer is false, so callers must go by the return
        // value.
        out = camera;
        return hasCamera;
    }
    uint16_t GetLightningShader(uint32_t index) override
    {
        lightningAsked.push_back(index);
        return uint16_t(100 + index);
    }
    uint16_t GetFlareShader(uint32_t group, uint32_t combination) override
    {
        flareAsked.emplace_back(group, combination);
        // Group and combination can be read back from the handle as long as the combination is
        // below 64: group 2 with combination 3 gives 331.
        return uint16_t(200 + group * 64 + combination);
    }
    const SShaderProgram* FindShader(uint16_t handle) override { return handle != 0 ? &program : nullptr; }
    uint16_t GetTextureHandle(const CTextureRes* texture) override { return texture != nullptr ? 7 : 0; }
    float GetSunCurveValue() override { return sunCurve; }

    // The size of T must equal the buffer's stride, 48 for format 11 and 28 otherwise, or elements
    // after the first are read from the wrong place.
    template <class T>
    const T* Vertices(uint16_t buffer, uint32_t first = 0)
    {
        return reinterpret_cast<const T*>(buffers.at(buffer).bytes.data() + size_t(first) * buffers.at(buffer).stride);
    }
    // The float constant of the record at byte offset.
    float Constant(const SDrawRecord& record, uint32_t offset) const
    {
        float value;
        // Offsets count from the start of the record's own constant block: 0 is the softness
        // distance and 16 the first float of the noise parameter.
        std::memcpy(&value, list.GetConstants() + record.constantBlock + offset, sizeof(value));
        return value;
    }
};

// Rays that hit the segments the test names, at a fraction.
class CScriptedRays : public IParticleRays
{
public:
    struct SHit
    {
        Vec3 from;
        float fraction;
        Vec3 normal;
    };
    std::vector<SHit> hits;
    std::vector<std::pair<Vec3, Vec3>> cast;
    bool CastRay(const Vec3& from, const Vec3& to, uint32_t, SParticleRayHit& hit) override
    {
        // Noted before the search, so misses are listed as well as hits.
        cast.emplace_back(from, to);
        // A ray is matched by its start alone, within 1e-4; its end and mask are ignored. The
        // first matching entry wins, and fields other than fraction and normal are left as the
        // caller had them.
        for (const SHit& h : hits)
            if ((h.from - from).Length() < 1e-4f)
            {
                hit.fraction = h.fraction;
                hit.normal = h.normal;
                return true;
            }
        return false;
    }
    uint32_t GetWaterPhantomWord() const override { return 0; }
    void QueueParticleWaterHit(uint32_t, uint32_t, const Vec3&) override {}
    void ReportRayHit(CEntity&, const SParticleRayHit&, float, const Vec3&, const Vec3&) override {}
};

class CCountedLensFlare : public ILensFlareDefinition
{
public:
    int references = 0;
    bool visible = true;
    std::vector<float> drawn;
    void AddRef() override { ++references; }
    // Only counts. The library's map owns the object, so reaching 0 deletes nothing, and a test
    // can check that references and releases balance.
    void Release() override { --references; }
    bool HasVisibleElement(const Vec3&) override { return visible; }
    int32_t Draw(SRenderFrameData&, const String&, const Vec3&, float intensity, uint32_t kind) override
    {
        // Packs both arguments into one number: intensity 0.5 with kind 2 is stored as 2000.5.
        drawn.push_back(intensity + float(kind) * 1000.0f);
        // The returned index starts at 5 for the first draw and goes up by one, so a caller that
        // mixed it up with 0 or a plain count would show.
        return int32_t(drawn.size()) - 1 + 5;
    }
};

class CFakeLensFlares : public ILensFlareLibrary
{
public:
    std::map<std::string, CCountedLensFlare> definitions;
    ILensFlareDefinition* Find(const String& name) override
    {
        auto it = definitions.find(name.GetText());
        // The pointer goes into the map and stays valid while other definitions are added, because
        // map nodes do not move. An unknown name gives null.
        return it != definitions.end() ? &it->second : nullptr;
    }
};

struct CEffectRig
{
    CWorldFixture fixture;
    CEffectScene* scene = nullptr;
    CFakeEffectFrame frame;
    CFakeTextures textures;
    CScriptedRays rays;
    CFakeLensFlares lensFlares;
    CEffectContext context;
    std::unique_ptr<CWorld> world;

    // curves: the world's curves manager (null: none).
    explicit CEffectRig(CCurvesManager* curves = nullptr)
    {
        // The context keeps addresses of the rig's own members, so the rig has to stay where it
        // was built.
        context.SetFrame(&frame);
        context.SetTextures(&textures);
        context.SetRays(&rays);
        context.SetLensFlares(&lensFlares);
        SWorldServices services = fixture.Services();
        services.curves = curves;
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CEffectScene>();
            // The world owns the scene; this pointer is for looking at the calls and is good only
            // while the world exists.
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        // The services, with the scene callback among them, must be complete before this, since
        // they are handed over in the constructor.
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        frame.camera.position = Vec3(0.0f, 0.0f, 10.0f);
        frame.camera.screenWidth = 1000.0f;
        frame.camera.screenHeight = 500.0f;
    }
    ~CEffectRig() { world.reset(); }
    // The game clock advances by dt (a fixed step; the factor 1 lifts the
    // clamp of long frames).
    void Step(float dt)
    {
        // Only the clock moves. A test still has to tick the effect itself for the new frame time
        // to count.
        fixture.system.GetClock().SetFixedStep(dt);
        fixture.system.GetClock().Update(false, 1.0f);
    }
};

// Takes an effect out of the rig's world.
inline void Remove(CEffectRig& rig, CEntity& entity)
{
    entity.DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(entity);
}
