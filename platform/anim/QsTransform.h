#pragma once
// The animation kit's translation-rotation-scale transform: a point p maps
// to translation + rotation * (scale * p). The rotation is the physics kit's
// quaternion (x, y, z, w, Hamilton), the vectors its four-float vectors, so
// both kits share one set of value types. Plain record; any thread.

#include "platform/physics/Math.h"

namespace anim
{

struct QsTransform
{
    kit::Vector4 translation;
    kit::Quaternion rotation;
    kit::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};

    static QsTransform Identity() { return QsTransform(); }
    // The column-major 4x4 of the transform: columns 0-2 the rotated axes
    // times their scale, column 3 the translation with w 1.
    kit::Matrix4 ToMatrix() const;
    // The decomposition of an affine column-major 4x4: translation from
    // column 3, scale from the lengths of columns 0-2 (x negated when the
    // basis is mirrored), rotation from the normalised columns. A column of
    // zero length gives scale 0 on that axis and the identity rotation.
    static QsTransform FromMatrix(const kit::Matrix4& m);
};

} // namespace anim
