#pragma once
// Reading and making the typed fields of ".hkt" objects, shared by the
// schemas over the container (shapes, bodies, ...). A lookup that fails
// (missing field, other kind, wrong count, a value that is not finite)
// gives null or false; the schema names the object in its reason.

#include "physics/asset/KitAssetFile.h"

#include <vector>

namespace kitfield
{
SKitField Floats(const char* name, std::vector<float> values);
SKitField Scalar(const char* name, EKitFieldKind kind, int32_t i, float f = 0.0f);
SKitField List(const char* name, EKitFieldKind kind, std::vector<int32_t> values);

// The field of that name and kind, or null.
const SKitField* Find(const SKitObject& object, const char* name, EKitFieldKind kind);
// Floats whose count is a non-zero multiple of stride (exactly stride when
// exact is set), all finite; else null.
const std::vector<float>* FindFloats(const SKitObject& object, const char* name, size_t stride, bool exact);
// A finite Float field.
bool FindFloat(const SKitObject& object, const char* name, float& out);
} // namespace kitfield
