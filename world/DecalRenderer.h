#pragma once
// IDecalRenderer: how decals reach the deferred passes (the renderer's
// CDecalRenderer, seated by the program), which implement it.
// The default draws nothing. Threads: the main thread preparing drawing.

#include <cstdint>

class CEntity;
class CEntityDecal;
struct SFrameRenderData;
struct SSkinnedDecal;

class IDecalRenderer
{
public:
    virtual ~IDecalRenderer() = default;
    // A world decal, scaled by its distance fade (above 0): reads its
    // triangles, projection, tangent frame, bounds and state.
    virtual void DrawStaticDecal(SFrameRenderData& frame, CEntityDecal& decal, float distanceFade) {}
    // A built skinned decal of the mesh in the pass; called between the
    // setting and the clearing of the decal's drawing flag, never while its
    // vertices are being written.
    virtual void DrawSkinnedDecals(SFrameRenderData& frame, CEntity& mesh, const SSkinnedDecal& decal, uint32_t pass) {}
};
