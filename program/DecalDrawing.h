#pragma once
// CDecalDrawing: the world's decal drawing (IDecalRenderer) on the
// renderer's CDecalRenderer. A placed decal (CEntityDecal) and the decals
// cut from a skinned mesh (CDecalManager's records) are read here into the
// renderer's decal inputs: textures by their render handles, the decal
// state's animation and fade as the shaders' parameters, the environment
// choice from the decal's world (its environment maps and active mirror).
//
// The state's values reach the shaders as: mode = the decal type (plain,
// alpha-tested, UV-scrolled); environment type = the environment source;
// parameters = (emissive, visibility, environment strength, alpha-test
// reference), the visibility scaled by the fade; the scroll vector = (UV
// scale, UV offset).
//
// Threads: called by the render-list jobs (each with its own list); reads
// the decals and meshes only; the counts are atomic.

#include "world/DecalRenderer.h"

#include <atomic>
#include <cstdint>

class CDecalRenderer;
class CReportWriter;

class CDecalDrawing : public IDecalRenderer
{
public:
    // decals: not owned, must outlive the drawing.
    explicit CDecalDrawing(CDecalRenderer& decals) : m_decals(decals) {}

    void DrawStaticDecal(SFrameRenderData& frame, CEntityDecal& decal, float distanceFade) override;
    // passThrough: what the mesh hands with its decals (its bones' constant
    // buffer). Meshes other than skinned meshes draw nothing.
    void DrawSkinnedDecals(SFrameRenderData& frame, CEntity& mesh, const SDecal& decal,
                           uint32_t passThrough) override;

    // "decals drawn: static N, skinned N in N runs; with a colour texture
    // N" (drawn calls since start-up; the last counts both kinds whose
    // colour texture reached the renderer).
    void Report(CReportWriter& out) const;

private:
    CDecalRenderer& m_decals;
    std::atomic<uint64_t> m_static{0};
    std::atomic<uint64_t> m_skinned{0};
    std::atomic<uint64_t> m_skinnedRuns{0};
    std::atomic<uint64_t> m_textured{0};
};
