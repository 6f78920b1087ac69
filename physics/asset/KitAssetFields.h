#pragma once
// Reading and making the typed fields of ".hkt" objects, shared by the
// schemas over the container (shapes, bodies, ...). A lookup that fails
// (missing field, other kind, wrong count, a value that is not finite)
// gives null or false; the schema names the object in its reason.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/QsTransform.h"

#include <vector>

namespace kitfield
{
SKitField Floats(const char* name, std::vector<float> values);
SKitField Scalar(const char* name, EKitFieldKind kind, int32_t i, float f = 0.0f);
SKitField List(const char* name, EKitFieldKind kind, std::vector<int32_t> values);
// The kit's 16-bit index lists as the values of an Ints field.
std::vector<int32_t> Widen(const std::vector<int16_t>& values);

// The field of that name and kind, or null.
const SKitField* Find(const SKitObject& object, const char* name, EKitFieldKind kind);
// Floats whose count is a non-zero multiple of stride (exactly stride when
// exact is set), all finite; else null.
const std::vector<float>* FindFloats(const SKitObject& object, const char* name, size_t stride, bool exact);
// Floats whose count is a multiple of stride, empty allowed, all finite.
const std::vector<float>* FindFloatList(const SKitObject& object, const char* name, size_t stride);
// A finite Float field.
bool FindFloat(const SKitObject& object, const char* name, float& out);
SKitField Texts(const char* name, std::vector<std::string> values);

// Transforms as 10 floats each: translation xyz, rotation xyzw, scale xyz.
inline constexpr size_t kTransformFloats = 10;
void PushTransform(std::vector<float>& out, const anim::QsTransform& t);
// A vector as its x, y and z floats, then w when withW is set.
void PushVector(std::vector<float>& out, const kit::Vector4& v, bool withW = false);
// The transform at floats[at]; false when its rotation is not a unit
// quaternion (within 1e-3).
bool ReadTransform(const std::vector<float>& floats, size_t at, anim::QsTransform& out);
// Whether ref names an object of type in asset.
bool IsRefTo(const SKitAsset& asset, int32_t ref, EKitAssetType type);
// The object a Ref field names when it is of type (-1 accepted when
// noneAllowed); false for a missing field or another type.
bool FindRefTo(const SKitAsset& asset, const SKitObject& object, const char* name, EKitAssetType type,
               bool noneAllowed, int32_t& out);
// The Refs field of that name when every entry names an object of type.
const SKitField* FindRefsTo(const SKitAsset& asset, const SKitObject& object, const char* name, EKitAssetType type);
// Ints each within [low, high].
bool AllWithin(const std::vector<int32_t>& values, int32_t low, int32_t high);
} // namespace kitfield
