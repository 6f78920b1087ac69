#pragma once

// The lens-flare definitions as the renderer's users reach them: the scene's
// sun flare (SceneRenderParams.h) and the flare entities look a definition
// up by name, hold a reference while they use it (which loads its
// textures), and each frame ask it to queue the flare into the lens-flare
// records of the frame being recorded. The definitions themselves sit above
// the renderer; they implement these interfaces.
//
// Threads: the main thread (and the loading thread during a level load,
// while the main thread does not use the definitions).

#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>
#include <vector>

struct SRenderFrameData;

class ILensFlareDefinition
{
public:
    virtual ~ILensFlareDefinition() = default;
    // One more user; the first loads the definition's textures.
    virtual void AddRef() = 0;
    // One user fewer; the last unloads the textures.
    virtual void Release() = 0;
    // True when an element is visible for a flare at point; false without
    // elements.
    virtual bool HasVisibleElement(const Vec3& point) = 0;
    // Appends the flare (kind 0 a flare entity, 1 the scene's sun flare) and
    // its visible elements' sprites to frame; returns the flare's index in
    // the frame's flare array.
    virtual int32_t Draw(SRenderFrameData& frame, const String& name, const Vec3& point, float intensity,
                         uint32_t kind) = 0;
    // Appends the bare names (no folder, no extension) of the textures the
    // definition uses: its own, then each element's own, in element order;
    // empty names are left out. Tools list them for content checks.
    virtual void AppendTextureNames(std::vector<String>& names) const { (void)names; }
};

class ILensFlareLibrary
{
public:
    virtual ~ILensFlareLibrary() = default;
    // The definition stored under name, or null. The library owns it.
    virtual ILensFlareDefinition* Find(const String& name) = 0;
};
