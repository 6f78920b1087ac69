#pragma once
// A kit shape held by a test: the handle drops the test's reference when it
// goes, so a failing check leaks no shape.

#include "platform/physics/Shapes.h"

#include <memory>

namespace physics_test
{
struct SShapeRelease
{
    void operator()(const kit::Shape* shape) const { shape->RemoveReference(); }
};
using ShapeHandle = std::unique_ptr<const kit::Shape, SShapeRelease>;
} // namespace physics_test
