#pragma once

// CWaterGenerator: the level's water surface. A level switches it on with a
// water level and texture scales; the waves (up to four, read from the water
// material's parameters) are drawn on the GPU and evaluated here on the CPU
// for the water particles that ride them (each crest passing a particle
// makes the scripts spawn a splash), for script-placed custom particles
// (activated when a crest passes them) and for the floating of physics
// bodies. Physics water volumes register their boxes here so that water
// particles are only placed inside water.
//
// Threads: main thread only. Objects are independent (tests make several).

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>

class CCrtRandom;
class CFileSystem;
class CGeometryRes;
class CRenderList;
struct SShaderProgram;

namespace water_generator
{
constexpr uint32_t kWaterParticleCount = 32;
constexpr uint32_t kWaveCount = 4;
constexpr float kParticleSpread = 48.0f;       // water particles: +-24 around the patch centre
constexpr float kCustomParticleRange = 48.0f;  // crests farther from the centre only cycle
constexpr float kPatchLead = 24.0f;
} // namespace water_generator

// A wave: direction, speed and amplitude.
struct SWaterWave
{
    float dirX, dirY, speed, amplitude;
};

// The script calls the particles make (by their script names).
class IWaterScripts
{
public:
    virtual ~IWaterScripts() = default;
    // GetArea() of the root table, then qm_Area.SpawnWaveParticle(x, y, z)
    // on what it returned (nothing when it returned null).
    virtual void SpawnWaveParticle(float x, float y, float z) {}
    // GetById(id) of the root table; when the object's IsActive() is false,
    // its Activate().
    virtual void ActivateById(int32_t id) {}
};

// Where the generator's water mesh comes from: the world's level path and
// the geometry manager (the program over the world and its resources; tests
// use fakes).
class IWaterGeometrySource
{
public:
    virtual ~IWaterGeometrySource() = default;
    // The current level's path ("data/levels/NAME/NAME"); empty without one.
    virtual String GetLevelPath() = 0;
    // A counted reference to the geometry of path (".qnm" and ".metabin"
    // beside it), loaded or not; null when there is none.
    virtual CGeometryRes* GetGeometry(const String& path) = 0;
};

// Where the particles' debug view draws (the program over the line drawer
// and the font manager; tests record).
class IWaterDebugDraw
{
public:
    virtual ~IWaterDebugDraw() = default;
    // A wire sphere (render list 19), colour opaque ARGB.
    virtual void WireSphere(const Vec3& centre, float radius, uint32_t colour) = 0;
    // Text in the "generic" font at a point (render list 41).
    virtual void Label(const Vec3& point, uint32_t colour, const char* text) = 0;
};

// What PrepareRender needs of the frame.
struct SWaterDrawContext
{
    CRenderList* list = nullptr;   // the frame's list the line drawer fills
    // The program of a shader handle (its constant table); null: unknown.
    const SShaderProgram* (*findShader)(void* owner, uint16_t handle) = nullptr;
    void* owner = nullptr;
    bool drawSurface = true;       // r_draw_water_ss != 0
    bool mapStateActive = true;
    bool hasCamera = false;
    Vec3 cameraPosition;
    Vec3 cameraBack;               // row 2 of the camera's world matrix
    // The lights that reach box for a render list, written into the
    // 240-byte block; answers the light value (bit 1: the block holds
    // lights; the value also picks the shader variant). Null: no lights.
    uint32_t (*getLights)(void* owner, uint32_t list, const AABB& box, uint8_t block[240]) = nullptr;
};

class CWaterGenerator
{
public:
    // A water particle's or custom particle's state.
    struct SParticle
    {
        Vec3 position;
        int32_t id = 0;     // custom particles
        int32_t state = 0;
        float timer = 0.0f; // water particles
    };
    struct SArea
    {
        const void* volume;
        AABB box;
    };

    CWaterGenerator();
    ~CWaterGenerator();
    CWaterGenerator(const CWaterGenerator&) = delete;
    CWaterGenerator& operator=(const CWaterGenerator&) = delete;

    // Not owned; null: no geometry is ever loaded.
    void SetGeometrySource(IWaterGeometrySource* source) { m_source = source; }
    // Releases the geometry (the application's shutdown).
    void Shutdown();

    // --- Script settings ---------------------------------------------------
    // Enabled, the water level and both texture scales; the mesh path (the
    // level's directory + "/water/water" while enabled, else empty) and the
    // geometry reloaded from it; when the geometry changed or the material
    // name differs, the name stored and the waves read again from the
    // geometry's first chunk's material.
    void SetWaterParams(bool enabled, float level, const String& material, const Vec3& scale0, const Vec3& scale1);
    void SetWaterParticleParams(bool enabled, float delayMin, float delayMax);
    // Added with z on the surface at game time t, in state 1, after any
    // entry of that id.
    void AddWaterCustomParticle(int32_t id, const Vec3& position, float time);
    // One entry of that id removed; false when none.
    bool RemoveWaterCustomParticle(int32_t id);

    // --- Waves ---------------------------------------------------------------
    // The waves from the material's parameter texts: "fWaterGeomWave0" ..
    // "3" (four numbers each; missing ones take the defaults), waves 2 and 3
    // only when customParams names them, the function parameters only with
    // "USE_WATER_GEOM_WAVE_FUNCTION_MODIFICATION". find(name, out) gives a
    // parameter's four numbers. Without customParams (null) only waves 0
    // and 1 are read and the function settings stay.
    using ParamFinder = bool (*)(const void* material, const char* name, Vec4& value);
    void ReadWaves(const void* material, ParamFinder find, const char* customParams);
    const SWaterWave& GetWave(uint32_t i) const { return m_waves[i]; }
    bool IsWaveOn(uint32_t i) const { return i < 2 || (i == 2 ? m_wave2 : m_wave3); }
    bool IsFunctionModified() const { return m_functionModification; }

    // point.z becomes the surface height at (x, y) at game time t, normal
    // the unit surface normal there.
    void EvaluateSurface(Vec3& point, Vec3& normal, float time) const;

    // --- Water areas -----------------------------------------------------------
    // The box enclosing the oriented box, kept in volume-key order after
    // equal keys.
    void RegisterWaterArea(const void* volume, const Vec3& position, const Quaternion& rotation,
                           const Vec3& halfExtents);
    bool UnregisterWaterArea(const void* volume);
    const TDynArray<SArea>& GetAreas() const { return m_areas; }

    // --- Per frame -----------------------------------------------------------
    // The particles' state machines (nothing while disabled or while the
    // map state is not active); waterParticles: r_draw_water_ss_particles
    // above 0.
    void Tick(bool mapStateActive, bool waterParticles, float time, float frameTime, CCrtRandom& random,
              IWaterScripts& scripts);
    // The patch centre 24 units ahead of the camera (horizontally) at the
    // water level, and its integer part.
    void UpdatePatchCentre(const Vec3& cameraPosition, const Vec3& cameraBack);
    const Vec3& GetPatchCentre() const { return m_centre; }
    int32_t GetIntegerCentre(int i) const { return m_integerCentre[i]; }
    // The 48-byte constant block of the surface draw: the texture offsets
    // of both scales and the patch centre's fraction; the integer centre
    // and the water level ride in their spare components (x, y in the
    // first two registers' w, the level in the third's z) for the vertex
    // stage that places the patch.
    void SurfaceConstants(float out[12]) const;
    // The surface's draw records for passes 0 and 1 of the geometry's
    // first chunk, into context.list, when enabled, drawn, the map state is
    // active, a geometry is held and there is a camera; the patch centre
    // follows the camera first. Answers the records added.
    uint32_t PrepareRender(const SWaterDrawContext& context);
    // The particles' debug view (r_draw_water_ss_particles 2, while the
    // water particles are on): each water particle a wire sphere of 0.2 and
    // each custom particle one of 0.1 with its id, coloured by state (0
    // grey, 1 red, 2 dark green, 3 blue).
    void DrawDebug(IWaterDebugDraw& draw) const;
    // Writes the water mesh files for the generator's mesh path (the job,
    // centre (0, 0), z 0) and reloads the geometry and its waves; nothing
    // while disabled. Tools only.
    void RegenerateMesh(CFileSystem& files, float farDistance);
    const String& GetMeshPath() const { return m_meshPath; }
    const CGeometryRes* GetGeometry() const { return m_geometry; }
    // The surface bounds' half height: the sum of the active amplitudes.
    float AmplitudeSum() const;

    // --- State ---------------------------------------------------------------
    bool IsEnabled() const { return m_enabled; }
    float GetWaterLevel() const { return m_level; }
    const String& GetMaterialName() const { return m_material; }
    bool AreParticlesOn() const { return m_particlesOn; }
    const SParticle* GetWaterParticles() const { return m_water; }
    SParticle* WaterParticles() { return m_water; }
    const TDynArray<SParticle>& GetCustomParticles() const { return m_custom; }
    const Vec3& GetScale(int i) const { return i == 0 ? m_scale0 : m_scale1; }

private:
    // Gets the mesh path's geometry; true when it differs from the one held
    // (which it then replaces).
    bool ReloadGeometry();
    // The waves of the geometry's first chunk's material.
    void ReadGeometryWaves();
    float WaveHeight(uint32_t wave, float phase, float& slope) const;
    float RandomDelay(CCrtRandom& random) const;

    bool m_enabled = false;
    float m_level = 0.0f;
    String m_material;
    Vec3 m_scale0{0.005f, 0.005f, 0.0f};
    Vec3 m_scale1{3.0f, 3.0f, 0.0f};
    Vec3 m_centre{0.0f, 0.0f, 0.0f};
    int32_t m_integerCentre[2] = {2147483647, 2147483647};
    SWaterWave m_waves[water_generator::kWaveCount];
    Vec4 m_functionParams[water_generator::kWaveCount] = {};
    bool m_wave2 = false;
    bool m_wave3 = false;
    bool m_functionModification = false;
    bool m_particlesOn = false;
    SParticle m_water[water_generator::kWaterParticleCount];
    TDynArray<SParticle> m_custom;
    float m_delayMin = 0.0f;
    float m_delayMax = 1.0f;
    TDynArray<SArea> m_areas;
    IWaterGeometrySource* m_source = nullptr;
    CGeometryRes* m_geometry = nullptr;
    String m_meshPath;
};
