/*
 * Lets light and probe tests run against a world whose outside partners only record what reaches
 * them. The rig points the entity context at the frame and the texture source, then builds the
 * world, whose scene factory also leaves a raw pointer to the scene in the rig. A light made
 * through the rig registers itself in that scene. Asked to render, it takes its shadow candidates
 * from there and writes its record to the frame, where the tests read it back. The context has to
 * be filled before a light is created with it, and the world has to go before the fakes it uses.
 */
#pragma once
// A world for the light and probe tests: a visibility scene that keeps the
// lights, probes and shadow casters registered with it (every query finds
// every one, in registration order), a frame that keeps the light records,
// a texture source of named fakes, and a caster entity with settable
// answers.

#include "console/CVar.h"
#include "core/Quaternion.h"
#include "entities/EntityContext.h"
#include "entities/EntityEnvMap.h"
#include "entities/EntityLight.h"
#include "render/FrameRecords.h"
#include "render/RenderList.h"
#include "resources/TextureRes.h"
#include "support/WorldFakes.h"
#include "world/EntityCamera.h"
#include "world/World.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Sets a console variable for a test's scope.
class CVarScope
{
public:
    // The old value is copied in the initialiser list, before the body overwrites it. Scopes on
    // the same variable therefore have to end in reverse order, as block scopes do.
    CVarScope(CVar& var, const char* value) : m_var(var), m_old(var.GetString()) { m_var.SetString(String(value)); }
    ~CVarScope() { m_var.SetString(m_old); }

private:
    // Held by reference, so the variable has to outlive the scope.
    CVar& m_var;
    String m_old;
};

// Pointing down: the node's y axis turned to -z (its z axis is then +y).
inline const Quaternion kDown(0.7071068f, 0.7071068f, 0.0f, 0.0f);

// Lights and probes draw their handles from one counter, so a number found in one map is never
// also in the other. The order lists inherited from the base are kept in step with the maps.
class CLightScene : public CFakeVisibilityScene
{
public:
    struct SEntry
    {
        CEntity* owner;
        AABB box;
        float distance;
        int32_t level;
    };
    std::map<uint16_t, SEntry> lightEntries;
    std::map<uint16_t, SEntry> envMapEntries;
    // Shadow casters: handle -> owner, user value, world box.
    struct SCaster
    {
        CEntity* owner;
        uint16_t item;
        AABB box;
    };
    // A caster's handle is its index here, counted from 0, so erasing one would renumber those
    // after it.
    std::vector<SCaster> casters;
    std::vector<std::string> calls;
    uint16_t next = 1;

    uint16_t AddLight(CEntity* owner, uint16_t, const AABB& box, float distance, int32_t level) override
    {
        lightEntries[next] = {owner, box, distance, level};
        // Null when the owner does not implement the light interface; the entry itself is stored
        // either way.
        lights[next] = dynamic_cast<IWorldLight*>(owner);
        lightOrder.push_back(next);
        calls.push_back("add light");
        // The number returned is the key just used. It is not given out again after a removal, so
        // a light that registers anew gets a new handle.
        return next++;
    }
    void RemoveLight(uint16_t handle, int32_t) override
    {
        lightEntries.erase(handle);
        lights.erase(handle);
        lightOrder.erase(std::remove(lightOrder.begin(), lightOrder.end(), handle), lightOrder.end());
        calls.push_back("remove light");
    }
    void UpdateLight(uint16_t handle, const AABB& box, float distance, int32_t) override
    {
        // Indexing creates an entry for an unknown handle, so only handles that are still
        // registered may be updated. Owner and level keep their registered values.
        lightEntries[handle].box = box;
        lightEntries[handle].distance = distance;
        calls.push_back("update light");
    }
    uint16_t AddEnvMap(CEntity* owner, uint16_t, const AABB& box, int32_t level) override
    {
        // Probes register without a distance, so the field gets a fixed -2.
        envMapEntries[next] = {owner, box, -2.0f, level};
        envMaps[next] = dynamic_cast<IWorldEnvMap*>(owner);
        envMapOrder.push_back(next);
        calls.push_back("add envmap");
        return next++;
    }
    void RemoveEnvMap(uint16_t handle, int32_t) override
    {
        envMapEntries.erase(handle);
        envMaps.erase(handle);
        envMapOrder.erase(std::remove(envMapOrder.begin(), envMapOrder.end(), handle), envMapOrder.end());
        calls.push_back("remove envmap");
    }
    void UpdateEnvMap(uint16_t handle, const AABB& box, int32_t) override
    {
        envMapEntries[handle].box = box;
        calls.push_back("update envmap");
    }
    // Ignores the box on purpose of the interface: all casters come back, so range and cone
    // filtering is left entirely to the code under test.
    void GatherObjects(const AABB&, TDynArray<uint16_t>& handles) override
    {
        for (size_t i = 0; i < casters.size(); ++i)
            handles.PushBack(uint16_t(i));
    }
    CEntity* GetObjectOwner(uint16_t handle, uint16_t& item, AABB& box) override
    {
        // For a handle past the end, item and box are left as the caller had them.
        if (handle >= casters.size())
            return nullptr;
        item = casters[handle].item;
        box = casters[handle].box;
        return casters[handle].owner;
    }
};

class CFakeLightFrame : public IEntityLightFrame
{
public:
    // Taken by the methods that append light or rain records or reserve caster numbers.
    std::mutex lock;
    std::vector<SRenderLight> records;
    uint32_t casterCount = 0;
    uint32_t atlas[2] = {2048, 2048};
    float screen[2] = {1000.0f, 500.0f};
    float sunCurve = 1.0f;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> commands;

    void AddLightRecord(const SRenderLight& record) override
    {
        std::lock_guard<std::mutex> guard(lock);
        records.push_back(record);
    }
    std::vector<SRenderRainBox> rainBoxes;
    void AddRainBoxRecord(const SRenderRainBox& record) override
    {
        std::lock_guard<std::mutex> guard(lock);
        rainBoxes.push_back(record);
    }
    // Reserves n consecutive numbers and returns the first. From 0, a call with 2 returns 0 and
    // the next call returns 2. Reading and adding under one lock keeps the ranges from
    // overlapping.
    uint32_t AddShadowCasters(uint32_t n) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint32_t first = casterCount;
        casterCount += n;
        return first;
    }
    void GetShadowAtlasSize(uint32_t& width, uint32_t& height) override
    {
        width = atlas[0];
        height = atlas[1];
    }
    void GetScreenSize(float& width, float& height) override
    {
        width = screen[0];
        height = screen[1];
    }
    float GetSunCurveValue() override { return sunCurve; }
    void SendCommand(uint32_t id, const void* payload, uint32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        // The payload's bytes are copied, so the sender's buffer may go out of scope before the
        // test looks.
        commands.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
    }
};

// Textures by name: "<name>" of kind 2, "<name>.cube" of kind 3, "missing"
// gives the default; the fixed ones by their names. References counted.
class CFakeTextures : public IEntityTextures
{
public:
    // The map owns the texture and keeps it after its count falls to 0, so tests can still compare
    // pointers and read counts after a release.
    struct STexture
    {
        std::unique_ptr<CTextureRes> texture;
        uint32_t kind;
        int references = 0;
    };
    std::map<std::string, STexture> made;
    // Names as Get received them, before "missing" is turned into the default. GetFixed does not
    // add to it.
    std::vector<std::string> asked;

    // One name gives one object, and each call adds a reference. The kind is fixed by the first
    // call; a later call with another kind does not change it.
    CTextureRes* Make(const std::string& name, uint32_t kind)
    {
        STexture& t = made[name];
        if (!t.texture)
        {
            t.texture = std::make_unique<CTextureRes>(CPath(String(name.c_str())));
            t.kind = kind;
        }
        ++t.references;
        return t.texture.get();
    }
    CTextureRes* Get(const String& path) override
    {
        const std::string name = path.GetText();
        asked.push_back(name);
        if (name == "missing")
            return Make("default", 2);
        // "lamp.cube" has 9 characters and its last 5 match, so it is kind 3. The length test
        // keeps the subtraction from wrapping on short names.
        return Make(name, name.size() > 5 && name.substr(name.size() - 5) == ".cube" ? 3 : 2);
    }
    CTextureRes* GetFixed(const char* name) override { return Make(name, std::string(name) == "black_cube" ? 3 : 2); }
    bool IsDefault(const CTextureRes* texture) override
    {
        // The count is tested first because indexing would add an empty entry, and its null
        // texture would then match a null argument.
        return made.count("default") != 0 && made["default"].texture.get() == texture;
    }
    uint32_t GetKind(const CTextureRes* texture) override
    {
        for (auto& [name, t] : made)
            if (t.texture.get() == texture)
                return t.kind;
        return 0;
    }
    void Release(CTextureRes* texture) override
    {
        for (auto& [name, t] : made)
            if (t.texture.get() == texture)
                --t.references;
    }
    // The name of a texture (empty for null).
    std::string NameOf(const CTextureRes* texture)
    {
        for (auto& [name, t] : made)
            if (t.texture.get() == texture)
                return name;
        return std::string();
    }
    // Looks before indexing, so asking about an unknown name does not create an entry.
    int References(const std::string& name) { return made.count(name) != 0 ? made[name].references : 0; }
};

// A shadow caster: casts when told, counts its AddShadowRenderItem calls with
// their face bits, and appends `records` each time.
class CTestCaster : public CTestEntity
{
public:
    // Never faded by distance.
    explicit CTestCaster(CWorld& world) : CTestEntity(world, TYPE_MESH, true) { SetViewDistance(NEVER_CULLED); }
    bool casts = true;
    uint32_t records = 1;
    // One element per call, so its size tells how often the caster was asked and an empty list
    // that it was filtered out.
    std::vector<uint32_t> faceBits;
    std::vector<float> fades;
    bool CastsShadows(uint16_t, CEntity*&, uint32_t&) override { return casts; }
    // Appends its records as a real caster does (bucket 46, the face bits
    // as the view mask).
    uint32_t AddShadowRenderItem(CRenderList& list, uint16_t, uint32_t bits, float fade) override
    {
        faceBits.push_back(bits);
        fades.push_back(fade);
        for (uint32_t i = 0; i < records; ++i)
        {
            // The sort key is not set here; the caster test expects to find it numbered after the
            // light has run.
            SDrawRecord& record = *list.AddItem();
            record.bucket = 46;
            record.passMask = bits;
        }
        return records;
    }
};

struct CLightRig
{
    CWorldFixture fixture;
    // Not owned: set when the world calls the factory, and not to be used once the world is reset.
    CLightScene* scene = nullptr;
    CFakeLightFrame frame;
    CFakeTextures textures;
    CEntityContext context;
    std::unique_ptr<CWorld> world;
    CRenderList list{3};

    CLightRig()
    {
        context.SetLightFrame(&frame);
        context.SetTextures(&textures);
        SWorldServices services = fixture.Services();
        // The factory captures this rig's address, so the rig must stay where it was built.
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CLightScene>();
            // The raw pointer is taken before ownership moves out with the return.
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
    }
    // Members are destroyed in reverse order, which would take the list before the world.
    // Resetting here lets the world and its entities go while the list, textures and frame still
    // exist.
    ~CLightRig() { world.reset(); }

    // The world's camera at its start pose (30, 10, 5), its view computed.
    CEntityCamera* Camera()
    {
        world->CreateCamera();
        CEntityCamera* camera = world->GetCamera();
        // The node is brought up to date before the view is computed, so that the view matches the
        // start pose.
        world->GetTransformManager().UpdateIfDirty(camera->GetTransformNode());
        camera->UpdateView();
        return camera;
    }
    // An attached light of the type at position (rotation: its node's).
    CEntityLight* Light(uint32_t type, const Vec3& position, const Quaternion& rotation = Quaternion())
    {
        // Layer 0 and a view distance of -1; tests that need other values call Create themselves.
        CEntityLight* light = CEntityLight::Create(*world, context, 0, -1.0f);
        light->SetLightType(int32_t(type));
        light->SetLocalTransform(position, rotation);
        // The bounds depend on the node's world transform, so it is updated here rather than left
        // to a world tick that these tests do not run.
        world->GetTransformManager().UpdateIfDirty(light->GetTransformNode());
        return light;
    }
};
