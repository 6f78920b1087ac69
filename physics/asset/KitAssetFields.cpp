/*
 * Makes typed fields for asset objects and looks them up again with the checks the schemas share.
 * The lookups build on Find, which matches name and kind; the others add count, finiteness or
 * reference checks on top and hand back a pointer into the object or a value. Those pointers stay
 * valid only while the object's field list is left unchanged. PushTransform and ReadTransform fix
 * one order of ten floats between them and must be changed together.
 */
#include "physics/asset/KitAssetFields.h"

#include <cmath>

namespace kitfield
{
SKitField Floats(const char* name, std::vector<float> values)
{
    SKitField field;
    field.name = name;
    field.kind = EKitFieldKind::Floats;
    field.floats = std::move(values);
    return field;
}

SKitField Scalar(const char* name, EKitFieldKind kind, int32_t i, float f)
{
    SKitField field;
    field.name = name;
    field.kind = kind;
    field.intValue = i;
    field.floatValue = f;
    return field;
}

SKitField List(const char* name, EKitFieldKind kind, std::vector<int32_t> values)
{
    SKitField field = Scalar(name, kind, 0);
    field.ints = std::move(values);
    return field;
}

std::vector<int32_t> Widen(const std::vector<int16_t>& values)
{
    // Negative values keep their sign, so -1 stays -1.
    return std::vector<int32_t>(values.begin(), values.end());
}

const SKitField* Find(const SKitObject& object, const char* name, EKitFieldKind kind)
{
    // A name held twice is judged by the field FindField returns, its first; a later one of the
    // right kind is not tried.
    const SKitField* field = object.FindField(name);
    return field && field->kind == kind ? field : nullptr;
}

const std::vector<float>* FindFloats(const SKitObject& object, const char* name, size_t stride, bool exact)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Floats);
    // With stride 3, six floats pass when exact is false and fail when it is true. stride must not
    // be 0, as it is the divisor here.
    if (!field || field->floats.empty() || field->floats.size() % stride != 0 ||
        (exact && field->floats.size() != stride))
        return nullptr;
    for (float v : field->floats)
        if (!std::isfinite(v))
            return nullptr;
    return &field->floats;
}

const std::vector<float>* FindFloatList(const SKitObject& object, const char* name, size_t stride)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Floats);
    // An empty list passes, as 0 % stride is 0.
    if (!field || field->floats.size() % stride != 0)
        return nullptr;
    for (float v : field->floats)
        if (!std::isfinite(v))
            return nullptr;
    return &field->floats;
}

SKitField Texts(const char* name, std::vector<std::string> values)
{
    SKitField field = Scalar(name, EKitFieldKind::Texts, 0);
    field.texts = std::move(values);
    return field;
}

void PushTransform(std::vector<float>& out, const anim::QsTransform& t)
{
    out.insert(out.end(), {t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y,
                           t.rotation.z, t.rotation.w, t.scale.x, t.scale.y, t.scale.z});
}

void PushVector(std::vector<float>& out, const kit::Vector4& v, bool withW)
{
    out.insert(out.end(), {v.x, v.y, v.z});
    if (withW)
        out.push_back(v.w);
}

// The caller must make sure that ten floats are there from at on. out is filled even when the
// result is false.
bool ReadTransform(const std::vector<float>& floats, size_t at, anim::QsTransform& out)
{
    const float* f = floats.data() + at;
    out.translation = {f[0], f[1], f[2]};
    out.rotation = {f[3], f[4], f[5], f[6]};
    out.scale = {f[7], f[8], f[9], 1.0f};
    // A rotation of (0, 0, 0, 1.0005) passes and (0, 0, 0, 1.01) fails; a NaN fails too, since the
    // comparison is then false.
    const float length = std::sqrt(f[3] * f[3] + f[4] * f[4] + f[5] * f[5] + f[6] * f[6]);
    return std::fabs(length - 1.0f) <= 1e-3f;
}

bool IsRefTo(const SKitAsset& asset, int32_t ref, EKitAssetType type)
{
    return ref >= 0 && size_t(ref) < asset.objects.size() && asset.objects[size_t(ref)].type == uint32_t(type);
}

bool FindRefTo(const SKitAsset& asset, const SKitObject& object, const char* name, EKitAssetType type,
               bool noneAllowed, int32_t& out)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Ref);
    if (!field)
        return false;
    // Set before the check, so on a reference of the wrong type the caller gets false but out
    // holds the refused index.
    out = field->intValue;
    return (noneAllowed && out == -1) || IsRefTo(asset, out, type);
}

const SKitField* FindRefsTo(const SKitAsset& asset, const SKitObject& object, const char* name, EKitAssetType type)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Refs);
    if (!field)
        return nullptr;
    // An empty list passes and gives the field, not null.
    for (int32_t ref : field->ints)
        if (!IsRefTo(asset, ref, type))
            return nullptr;
    return field;
}

bool AllWithin(const std::vector<int32_t>& values, int32_t low, int32_t high)
{
    // Both bounds are included, and an empty list passes.
    for (int32_t v : values)
        if (v < low || v > high)
            return false;
    return true;
}

bool FindFloat(const SKitObject& object, const char* name, float& out)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Float);
    // out keeps its old value on failure, unlike in FindRefTo.
    if (!field || !std::isfinite(field->floatValue))
        return false;
    out = field->floatValue;
    return true;
}
} // namespace kitfield
