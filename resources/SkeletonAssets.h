#pragma once

#include "core/String.h"

// What skinned meshes ask of the physics kit's assets: whether the asset of a
// mesh path (its ".hkt" file) loads and has an animation container.
class ISkeletonAssets
{
public:
    virtual ~ISkeletonAssets() = default;
    virtual bool HasAnimationContainer(const String& meshPath) = 0;
};
