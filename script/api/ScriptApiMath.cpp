// The value classes' class functions and QRandom.
#include <algorithm>
#include <cmath>

#include "core/Matrix44.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiWorldNatives.h"

namespace ScriptApiNatives
{
namespace
{
// Each component is compared by itself, not the length, and a value of exactly kGeomEpsilon still
// counts as zero.
bool IsZero(float x, float y, float z)
{
    return std::fabs(x) <= kGeomEpsilon && std::fabs(y) <= kGeomEpsilon && std::fabs(z) <= kGeomEpsilon;
}

// The vectors become rows. A caller that thinks in columns has to pass them transposed, as
// QuaternionFromNormal does.
Quaternion FromRows(const Vec3& r0, const Vec3& r1, const Vec3& r2)
{
    Matrix44 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    return MatrixToQuaternion(m);
}
}

// Picks a coordinate axis that is not parallel to n, so that a cross product with it does not
// vanish for a nonzero n. For (0, 0, 1) the x and y sizes tie, the first test fails, and the
// answer is the y axis; for (0, 1, 0) it is the z axis.
Vec3 ReferenceAxis(const Vec3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax < ay && ax < az)
        return Vec3(1.0f, 0.0f, 0.0f);
    return ay >= az ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
}

// A margin of 0 or more is a distance added on each side; a negative one is a share of the half
// size. A side from 0 to 4 with margin -0.5 has half size 2, grows by 1 each way and ends as -1 to
// 5.
AABB GrowBox(const AABB& box, float margin)
{
    AABB grown = box;
    if (margin >= 0.0f)
    {
        grown.min -= Vec3(margin, margin, margin);
        grown.max += Vec3(margin, margin, margin);
        return grown;
    }
    const Vec3 half = (box.max - box.min) * 0.5f;
    const Vec3 grow = half * -margin;
    grown.min -= grow;
    grown.max += grow;
    return grown;
}

Quaternion QuaternionFromNormal(float x, float y, float z)
{
    Vec3 n(x, y, z);
    if (IsZero(x, y, z))
    {
        PrintScriptCallStack();
        n = Vec3(0.0f, 0.0f, 1.0f);
    }
    // Needs no normalising, since only its direction matters: w is built from it and normalised
    // below.
    const Vec3 u = Cross(-n, ReferenceAxis(n));
    Vec3 normal = n;
    normal.Normalise();
    Vec3 w = Cross(u, normal);
    w.Normalise();
    const Vec3 v = Cross(normal, w);
    // Columns W, N x W, N.
    Quaternion q = FromRows(Vec3(w.x, v.x, normal.x), Vec3(w.y, v.y, normal.y), Vec3(w.z, v.z, normal.z));
    // Negating w alone yields the inverse rotation, because q and -q turn a vector alike.
    q.w = -q.w;
    return q;
}

Quaternion VectorToOrientation(float x, float y, float z)
{
    const Vec3 v = IsZero(x, y, z) ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(x, y, z);
    Vec3 u = Cross(v, ReferenceAxis(v));
    if (u.Normalise() <= kGeomEpsilon)
        u = Vec3(1.0f, 0.0f, 0.0f);
    return FromRows(-u, v, Cross(v, u));
}

// Only the heading in the XY plane counts; z is ignored. (0, 1, 0) gives the rows of the identity,
// and so does a vector without any XY part, through the fallback axis.
Quaternion VectorToZOrientation(float x, float y, float z)
{
    Vec3 r0(y, -x, 0.0f);
    if (r0.Normalise() <= kGeomEpsilon)
        r0 = Vec3(1.0f, 0.0f, 0.0f);
    return FromRows(r0, Vec3(-r0.y, r0.x, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
}

// The result is in degrees, yaw in x and pitch in y. Direction (0, 1, 0) has an acos of 90,
// negated to -90, and so yaw 0; (1, 0, 0) gives yaw 90. An upward direction has a negative pitch.
Vec3 GetRotationTo(float x, float y, float z)
{
    const float h = std::sqrt(x * x + y * y);
    float c = x / h;
    // Straight up or down makes h zero and x / h NaN, which std::clamp would not repair. It is
    // taken as -1, so yaw becomes 180 + 90 = 270.
    c = std::isnan(c) ? -1.0f : std::clamp(c, -1.0f, 1.0f);
    float yaw = std::acos(c) * 57.29578f;
    if (y > 0.0f)
        yaw = -yaw;
    return Vec3(yaw + 90.0f, -std::atan2(z, h) * 57.29578f, 0.0f);
}

// ---- QRandom

int32_t RandomHash() { return int32_t(GetGlobalRandom().RandomU32()); }
bool RandomCoin() { return (GetGlobalRandom().RandomU32() & 1u) != 0; }
int32_t RandomDice(int32_t min, int32_t max) { return GetGlobalRandom().RandomRange(min, max); }
float RandomFloat() { return GetGlobalRandom().RandomFloat(); }
float RandomDiceFloat(float a, float b) { return a + GetGlobalRandom().RandomFloat() * (b - a); }

Vec3 RandomDiceVecFromNormal(float nx, float ny, float nz, float tiltMin, float tiltMax, float spinMin,
                             float spinMax)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CCrtRandom fallback;
    CCrtRandom& crt = state ? state->GetCrtRandom() : fallback;
    // Tilt is drawn before spin, two numbers per call. Swapping the lines would give other results
    // from the same generator state.
    const float tilt = tiltMin + float(crt.Next()) * 3.0518509e-05f * (tiltMax - tiltMin);
    const float spin = spinMin + float(crt.Next()) * 3.0518509e-05f * (spinMax - spinMin);
    const Vec3 n(nx, ny, nz);
    const Vec3 a = Cross(Cross(n, ReferenceAxis(n)), n);
    // Both angles are in radians, and a quaternion is built from half the angle.
    const float st = std::sin(tilt * 0.5f), ss = std::sin(spin * 0.5f);
    const Quaternion q1(std::cos(tilt * 0.5f), a.x * st, a.y * st, a.z * st);
    const Quaternion q2(std::cos(spin * 0.5f), n.x * ss, n.y * ss, n.z * ss);
    return (q1 * q2).Rotate(n);
}
}
