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

const SKitField* Find(const SKitObject& object, const char* name, EKitFieldKind kind)
{
    const SKitField* field = object.FindField(name);
    return field && field->kind == kind ? field : nullptr;
}

const std::vector<float>* FindFloats(const SKitObject& object, const char* name, size_t stride, bool exact)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Floats);
    if (!field || field->floats.empty() || field->floats.size() % stride != 0 ||
        (exact && field->floats.size() != stride))
        return nullptr;
    for (float v : field->floats)
        if (!std::isfinite(v))
            return nullptr;
    return &field->floats;
}

bool FindFloat(const SKitObject& object, const char* name, float& out)
{
    const SKitField* field = Find(object, name, EKitFieldKind::Float);
    if (!field || !std::isfinite(field->floatValue))
        return false;
    out = field->floatValue;
    return true;
}
} // namespace kitfield
