#pragma once
// The world's animation part: where skinned entities get their skeletons.
// The animation subsystem stands above the world; the program fills this
// with a factory of its skeletons at start-up. The default makes none, and
// entities then keep their reference pose.
//
// Threads: the thread that builds entities (main, "Init" or loading).

#include "core/String.h"
#include "world/AnimatedSkeleton.h"

#include <memory>

class IWorldAnimation
{
public:
    virtual ~IWorldAnimation() = default;
    // A new skeleton of the rig at path (an engine path of a kit asset,
    // without ".hkt"), the caller's; null without animation. A rig that does
    // not load gives a skeleton that does nothing (and answers neutrally).
    virtual std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String& path) { return nullptr; }
};
