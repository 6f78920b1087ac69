#pragma once
// IDecalRenderer: how decals reach the deferred passes (the program's
// CDecalDrawing on the renderer's CDecalRenderer implements it), drawn into
// the frame's list that the entity is added to (world/FrameRenderData.h).
// The default draws nothing. Threads: the threads that fill render lists,
// each with its own list.

#include <cstdint>

class CEntity;
class CEntityDecal;
struct SFrameRenderData;
struct SDecal;

class IDecalRenderer
{
public:
    virtual ~IDecalRenderer() = default;
    // A world decal, scaled by its distance fade (above 0): reads its
    // triangles, projection, tangent frame, bounds and state.
    virtual void DrawStaticDecal(SFrameRenderData& frame, CEntityDecal& decal, float distanceFade) {}
    // A built skinned decal of the mesh, with the value the mesh handed to
    // CDecalManager::RenderDecals (a skinned mesh: its bones' constant
    // buffer); called between the setting and the clearing of the decal's
    // drawing flag, never while its vertices are being written.
    virtual void DrawSkinnedDecals(SFrameRenderData& frame, CEntity& mesh, const SDecal& decal,
                                   uint32_t passThrough) {}
};
