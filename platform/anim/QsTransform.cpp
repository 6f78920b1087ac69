/*
 * Converts between the translation-rotation-scale record and a 4x4 matrix; FromMatrix undoes
 * ToMatrix by measuring column lengths, normalising and settling the handedness before it extracts
 * the quaternion.
 */
#include "platform/anim/QsTransform.h"

#include <cmath>

namespace anim
{

kit::Matrix4 QsTransform::ToMatrix() const
{
    const kit::Rotation r = kit::Rotation::FromQuaternion(rotation);
    kit::Matrix4 m;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c)
        m.columns[c] = r.columns[c] * s[c];
    m.columns[3] = kit::Vector4(translation.x, translation.y, translation.z, 1.0f);
    return m;
}

QsTransform QsTransform::FromMatrix(const kit::Matrix4& m)
{
    QsTransform t;
    t.translation = kit::Vector4(m.columns[3].x, m.columns[3].y, m.columns[3].z, 0.0f);
    float s[3];
    kit::Rotation r;
    for (int c = 0; c < 3; ++c)
    {
        const kit::Vector4 column(m.columns[c].x, m.columns[c].y, m.columns[c].z, 0.0f);
        s[c] = column.Length3();
        r.columns[c] = s[c] > 0.0f ? column * (1.0f / s[c]) : kit::Vector4();
    }
    // Without three usable axes there is no rotation to extract. Written as a negation so that a
    // NaN length also ends here.
    if (!(s[0] > 0.0f && s[1] > 0.0f && s[2] > 0.0f))
    {
        t.scale = kit::Vector4(s[0], s[1], s[2], 1.0f);
        return t;
    }
    // A mirrored basis: its x axis is turned round so the rest is a rotation.
    if (r.columns[0].Cross(r.columns[1]).Dot3(r.columns[2]) < 0.0f)
    {
        // Columns (-2,0,0), (0,3,0), (0,0,1) give scale (-2,3,1) and no rotation. A mirrored y
        // also ends up as negative x scale, with a half turn about z making up the difference.
        s[0] = -s[0];
        r.columns[0] = r.columns[0] * -1.0f;
    }
    t.scale = kit::Vector4(s[0], s[1], s[2], 1.0f);
    t.rotation = r.ToQuaternion();
    return t;
}

} // namespace anim
