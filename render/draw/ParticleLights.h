#pragma once

// CParticleLights: the point lights that particles carry (sparks, embers).
// Every lit particle of a frame becomes one screen-aligned quad covering its
// light's sphere on screen; the renderer draws all of the frame's quads in
// one indexed draw in its particle-light pass (the frame's particle-light
// buffer and count).
//
// Threads: Draw may run on several threads at once (the pool's lock keeps
// each emitter's block contiguous; the frame's count is added atomically).
// Init and Release on the main thread, not while Draw runs.

#include "render/draw/ParticleData.h"

#include <cstdint>

class CRenderer;

namespace particle_lights
{
constexpr uint8_t kVertexFormat = 5;
constexpr uint32_t kQuadCapacity = 1024;
constexpr uint32_t kVertexCapacity = 4 * kQuadCapacity;
constexpr uint32_t kIndexCount = 6 * kQuadCapacity;
constexpr float kMinRadius = 0.01f;
} // namespace particle_lights

// The "ParticleLight" vertex (renderer vertex format 5), 44 bytes.
struct SParticleLightVertex
{
    float position[4];   // world corner; w = -1 / (max(falloff, 1/255) x radius)
    float light[4];      // r, g, b x intensity; 1 / max(falloff, 1/255)
    float centre[3];     // the light's centre in view space
};
static_assert(sizeof(SParticleLightVertex) == 44);

class CParticleLights
{
public:
    // renderer: not owned, outlives this object.
    explicit CParticleLights(CRenderer& renderer) : m_renderer(renderer) {}
    ~CParticleLights() { Release(); }
    CParticleLights(const CParticleLights&) = delete;
    CParticleLights& operator=(const CParticleLights&) = delete;

    // The buffer of 4096 vertices with its fixed 6144 indices (quad q:
    // 4q, 4q+2, 4q+1, 4q, 4q+3, 4q+2). A second Init keeps the first.
    void Init();
    // Gives the buffer back; safe twice and without Init.
    void Release();
    uint16_t GetBuffer() const { return m_buffer; }

    // Adds the lights of one emitter's particles to the renderer's current
    // main frame. particles: count records of stride bytes (null with count
    // 0 is fine); transform: the emitter's world matrix for local-space
    // particles, null for world-space ones. The quads of unlit, too small,
    // behind-the-camera or too far particles are given back. Nothing when
    // the frame's pool cannot take 4 x count vertices. Returns the number of
    // lights added.
    uint32_t Draw(const uint8_t* particles, uint32_t stride, uint32_t count, float radiusScale, float intensity,
                  float falloff, const Matrix44* transform, const SDrawCamera& camera);

private:
    CRenderer& m_renderer;
    uint16_t m_buffer = 0;
};

// The screen rectangle (clip-space x and y in -1 .. 1) that covers a sphere
// of radius r around the view-space centre c, for projection terms p00 and
// p11: the tight bound of its perspective image, clamped to the screen.
// Pure; any thread.
void ParticleLightScreenRect(const Vec3& c, float r, float p00, float p11, float& minX, float& maxX, float& minY,
                             float& maxY);
