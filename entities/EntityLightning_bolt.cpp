// A lightning bolt's simulation: point layout, the move-and-rest cycles of
// its points, the visible/hidden cycle, arm timing, traces, FX placement
// and the beam tiles' timers; and the direction helpers.
#include "entities/EntityLightning.h"

#include "core/CrtRandom.h"
#include "core/MathConstants.h"
#include "core/curves/Curve3D.h"
#include "entities/EffectContext.h"
#include "world/ParticleRays.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kQuarterPi = 0.78539816f;
// Far more points than the drawing's polyline can use; keeps a tiny
// segment length from asking for an unbounded array.
constexpr uint32_t kMaxPoints = 65536;

// Takes one draw from the calling thread's generator. Adding, dropping or reordering calls
// therefore shifts every value drawn after them on that thread.
float Rand01() { return float(CEntityLightning::Random().Next()) / 32767.0f; }

// v is a copy, so the caller's vector stays as it was. A vector too short to have a direction
// gives the fallback, so callers can pass the difference of two coinciding points.
Vec3 NormalisedOr(Vec3 v, const Vec3& fallback)
{
    return v.Normalise() > kGeomEpsilon ? v : fallback;
}

// The axis of d's smallest component.
Vec3 SmallestAxis(const Vec3& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax < ay && ax < az)
        return Vec3(1.0f, 0.0f, 0.0f);
    // Ties land here or on Y: (1, 0, 0) gives Z and (0, 0, 1) gives Y. For a nonzero d the chosen
    // axis is never parallel to d, so the cross products built on it do not vanish.
    if (ay >= az)
        return Vec3(0.0f, 0.0f, 1.0f);
    return Vec3(0.0f, 1.0f, 0.0f);
}

// d tilted by theta toward its cone's side and turned by phi around it.
Vec3 TiltAndTurn(const Vec3& d, float theta, float phi)
{
    // The double cross product is perpendicular to d and serves as the tilt axis. For d = (1, 0,
    // 0) the smallest axis is Z and t is (0, 0, 1).
    const Vec3 t = Cross(Cross(d, SmallestAxis(d)), d);
    const float s1 = std::sin(theta * 0.5f), s2 = std::sin(phi * 0.5f);
    const Quaternion q1(std::cos(theta * 0.5f), t.x * s1, t.y * s1, t.z * s1);
    const Quaternion q2(std::cos(phi * 0.5f), d.x * s2, d.y * s2, d.z * s2);
    // The left factor acts first, as in PlaceFx, where the FX rotation stands before the entity's
    // orientation. The order matters: a turn about d leaves d itself unchanged, so it must follow
    // the tilt.
    return (q1 * q2).Rotate(d);
}
} // namespace

// Equal bounds give that bound but still use up a draw. Swapped bounds work too, as the difference
// just turns negative.
float RandRangeF(float minimum, float maximum) { return minimum + Rand01() * (maximum - minimum); }

Vec3 RandomPerpendicular(const Vec3& d)
{
    const float phi = Rand01() * kTwoPi;
    const Vec3 t = Cross(Cross(d, SmallestAxis(d)), d);
    // Same construction as TiltAndTurn with a fixed tilt of 90 degrees; a quaternion takes half
    // the angle, hence a quarter of pi. Uses one draw, for the turn. Callers here pass a unit d.
    const float s1 = std::sin(kQuarterPi), s2 = std::sin(phi * 0.5f);
    const Quaternion q1(std::cos(kQuarterPi), t.x * s1, t.y * s1, t.z * s1);
    const Quaternion q2(std::cos(phi * 0.5f), d.x * s2, d.y * s2, d.z * s2);
    return (q1 * q2).Rotate(d);
}

Vec3 CEntityLightning::GetRandFromCone(const Vec3& d, float minAngle, float maxAngle)
{
    // The tilt is drawn before the turn; swapping the two lines would change the result for a
    // given seed.
    const float theta = RandRangeF(minAngle, maxAngle);
    const float phi = Rand01() * kTwoPi;
    return TiltAndTurn(d, theta, phi);
}

Quaternion QuaternionFromDirection(const Vec3& d)
{
    // d may have any nonzero length, since f is normalised here; TraceEnds relies on this when it
    // averages a direction with a hit normal.
    Vec3 f = d;
    f.Normalise();
    Vec3 u = Cross(Cross(-d, SmallestAxis(d)), f);
    u.Normalise();
    // f cross u makes u, w, f a right-handed set, so the matrix is a pure rotation without
    // mirroring.
    const Vec3 w = Cross(f, u);
    // The rotation taking local X, Y, Z to u, w, f in the engine's sense.
    Matrix44 m;
    m.SetRow(0, u);
    m.SetRow(1, w);
    m.SetRow(2, f);
    return MatrixToQuaternion(m);
}

void RandomBeamTile(float beamVStart, float beamVSize, float& u, float& v)
{
    // Picks one of two columns and one of two rows. The second argument is a size, not an end:
    // with start 0.2 and size 0.4, v is 0.2 or 0.4. u is never negative, which lets UpdateStrand
    // use -1 for no tile.
    u = float(CEntityLightning::Random().Next() % 2) * 0.5f;
    v = beamVStart + float(CEntityLightning::Random().Next() % 2) * 0.5f * beamVSize;
}

Vec3 CEntityLightning::CLightning::GetBasePoint(float t) const
{
    if (CCurve3D* curve = m_owner.GetPathCurve())
        return curve->Evaluate(t, Vec3(1.0f, 1.0f, 1.0f));
    // The handles use the current tangents (slot 2), so the base path itself sways as the end
    // points start new cycles. At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8.
    const Vec3 p0 = m_owner.GetStartPosition(), p3 = m_owner.GetEndPosition();
    const Vec3 p1 = p0 + m_startTangent[2], p2 = p3 + m_endTangent[2];
    const float s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t);
}

void CEntityLightning::CLightning::Init()
{
    // With both the timer and m_cycleEnd at 0, the first Update starts a visibility cycle at once
    // and shows the bolt.
    m_hidden = true;
    m_age = m_visibilityTimer = m_visibleUntil = m_cycleEnd = 0.0f;
    m_nextArmKey = 0;
    m_armTimer = m_nextArmDelay = 0.0f;
    m_pendingArms = 0;
    m_tileRunsInUse = 0;
    m_lastDrawnPoint = 0;

    float length = 0.0f;
    if (CCurve3D* curve = m_owner.GetPathCurve())
    {
        // A curve with fewer than two nodes leaves the length at 0, and the bolt then gets just
        // its two end points.
        if (curve->GetNodes().Count() > 1)
        {
            curve->Evaluate(0.0f, Vec3(1.0f, 1.0f, 1.0f));
            length = curve->GetTotalLength();
        }
    }
    else
        length = 1.5f * (m_owner.GetEndPosition() - m_owner.GetStartPosition()).Length();

    uint32_t n = 2;
    if (std::fabs(length) > 0.001f)
    {
        const float segment = m_owner.GetSegmentLength();
        // A segment length of 0 or less has no point count: the fewest a
        // bolt of some length gets.
        n = 3;
        if (segment > 0.0f)
        {
            // Ends 16 apart count as length 24; with a segment length of 3, c is 0.125, count is 8
            // and n is 9, that is eight spans. Capping c at 0.5 keeps at least one inner point.
            // The count is compared as a float before the cast, so a huge or infinite value never
            // reaches the integer conversion.
            const float c = segment / length;
            const float count = 1.0f / std::min(c, 0.5f);
            n = count >= float(kMaxPoints) ? kMaxPoints : std::max(3u, uint32_t(count) + 1u);
        }
    }
    // Only points added by the resize are reset; points already there keep their timers and
    // cycles.
    const uint32_t old = m_points.Count();
    m_points.Resize(n);
    for (uint32_t i = old; i < n; ++i)
        m_points[i] = SPoint();

    // Must come before the GetBasePoint calls below, which read slot 2 of the tangents.
    m_startTangent[0] = m_startTangent[2] = m_owner.GetStartNormal();
    m_endTangent[0] = m_endTangent[2] = m_owner.GetEndNormal();
    SPoint& first = m_points[0];
    first.target = first.current = GetBasePoint(0.0f);
    SPoint& last = m_points[n - 1];
    last.target = last.current = GetBasePoint(1.0f);
    // The ends go first because starting their cycles picks new tangents, and the inner points are
    // then laid out on the path those tangents give. A fresh point has timer and cycleEnd at 0, so
    // this call starts its first cycle.
    UpdatePoint(0, 0.0f);
    UpdatePoint(n - 1, 0.0f);
    for (uint32_t i = 1; i + 1 < n; ++i)
    {
        SPoint& p = m_points[i];
        p.target = p.current = GetBasePoint(float(i) / float(n - 1));
        UpdatePoint(i, 0.0f);
    }
}

void CEntityLightning::CLightning::NewCycleEnd(SPoint& p, bool start)
{
    const CEntityLightning& o = m_owner;
    const Vec3 normal = start ? o.GetStartNormal() : o.GetEndNormal();
    const Vec3 position = start ? o.GetStartPosition() : o.GetEndPosition();
    const Vec3 d = NormalisedOr(normal, Vec3(1.0f, 0.0f, 0.0f));
    p.offsetDirection = RandomPerpendicular(d);
    // The old target becomes the start of the move, so it has to be saved before target is
    // overwritten below.
    p.moveStart = p.target;
    p.base = position;
    p.target = position + p.offsetDirection * (start ? o.GetStartRadius() : o.GetEndRadius());
    // A jump starts the move at its own target: the distance and so moveTime become 0, and the
    // next running step puts the point there directly.
    if (Rand01() < (start ? o.GetStartJumpChance() : o.GetEndJumpChance()))
        p.moveStart = p.target;
    Vec3* tangent = start ? m_startTangent : m_endTangent;
    tangent[1] = tangent[0];
    // The new tangent keeps the length of the normal and changes only its direction. A zero normal
    // gives a zero tangent, with d standing in so that the cone still has an axis and the same
    // draws are made.
    const float lambda = normal.Length();
    tangent[0] = tangent[2] = GetRandFromCone(lambda > kGeomEpsilon ? normal / lambda : d, 0.0f,
                                              start ? o.GetStartMaxCone() : o.GetEndMaxCone()) *
                              lambda;
    const SRange& speed = start ? o.GetStartMoveSpeed() : o.GetEndMoveSpeed();
    const float s = RandRangeF(speed.min, speed.max);
    // Guards the division. At a speed near 0 moveTime and cycleEnd keep their earlier values; on a
    // fresh point both are 0, so the following call starts another cycle and current stays put.
    // Otherwise a distance of 2 at speed 4 takes 0.5.
    if (s > kGeomEpsilon)
    {
        p.moveTime = (p.moveStart - p.target).Length() / s;
        p.cycleEnd = p.moveTime + RandRangeF(o.GetSegmentNotMoveTime().min, o.GetSegmentNotMoveTime().max);
    }
}

void CEntityLightning::CLightning::UpdatePoint(uint32_t i, float dt)
{
    const uint32_t n = m_points.Count();
    SPoint& p = m_points[i];
    p.timer += dt;
    if (p.timer < p.cycleEnd)
    {
        // A running cycle advances by two steps of dt a call.
        p.timer += dt;
        // Also catches a moveTime of 0, so the division below never sees it. With moveTime 0.5 and
        // dt 0.125, the first call after a start reaches 0.25 (halfway) and the second arrives.
        if (p.timer >= p.moveTime)
            p.current = p.target;
        else
        {
            const float f = p.timer / p.moveTime;
            p.current = p.moveStart + (p.target - p.moveStart) * f;
            if (i == 0)
                m_startTangent[2] = m_startTangent[0] + (m_startTangent[1] - m_startTangent[0]) * f;
            else if (i == n - 1)
                m_endTangent[2] = m_endTangent[0] + (m_endTangent[1] - m_endTangent[0]) * f;
        }
        // Inner points follow the drift of both ends, blended by their place along the bolt. If
        // the start has drifted by 2 and the end not at all, point 1 of 5 moves by 1.5. current
        // was set afresh above, so the shift does not add up over calls.
        if (i > 0 && i + 1 < n)
        {
            const Vec3 ds = m_owner.GetStartPosition() - m_points[0].current;
            const Vec3 de = m_owner.GetEndPosition() - m_points[n - 1].current;
            p.current -= ds + (de - ds) * (float(i) / float(n - 1));
        }
        return;
    }
    if (i == 0)
        NewCycleEnd(p, true);
    else if (i == n - 1)
        NewCycleEnd(p, false);
    else
    {
        const CEntityLightning& o = m_owner;
        const float t = float(i) / float(n - 1);
        const Vec3 b = GetBasePoint(t);
        // The direction along the path comes from the preceding base point, which exists because i
        // is at least 1 here. The offset is then taken across the path.
        const Vec3 d = NormalisedOr(b - GetBasePoint(float(i - 1) / float(n - 1)), Vec3(1.0f, 0.0f, 0.0f));
        p.offsetDirection = RandomPerpendicular(d);
        p.base = b;
        p.moveStart = p.target;
        // Both terms lie within -0.5 to 0.5, so k stays within -1 to 1 and SegmentMaxMoveDist
        // bounds the swing. The sine is a slow sway nearly in step for all points, as t shifts its
        // phase by at most 0.1; the draw adds each point's own part.
        const float k = 0.5f * std::sin(0.1f * t + m_age) + (Rand01() - 0.5f);
        p.target = b + p.offsetDirection * (o.GetSegmentMaxMoveDist() * k);
        p.moveTime = RandRangeF(o.GetSegmentMoveTime().min, o.GetSegmentMoveTime().max);
        p.cycleEnd = p.moveTime + RandRangeF(o.GetSegmentNotMoveTime().min, o.GetSegmentNotMoveTime().max);
    }
    // Time past the end of the old cycle is dropped, and current is left alone until the next
    // call.
    p.timer = 0.0f;
}

void CEntityLightning::CLightning::UpdateStrand(uint32_t run, float dt)
{
    STileRun& t = m_tileRuns[run];
    const SRange& beam = m_owner.GetLayerV(LAYER_BEAM);
    t.blendTimer += dt;
    if (t.blendTimer >= t.blendEnd)
    {
        // -1 marks a run that has no next tile yet, so its first pass draws both tiles. Later
        // passes promote next to current, so the tile being blended in is the one that stays.
        if (t.next[0] == -1.0f)
            RandomBeamTile(beam.min, beam.max, t.current[0], t.current[1]);
        else
        {
            t.current[0] = t.next[0];
            t.current[1] = t.next[1];
        }
        RandomBeamTile(beam.min, beam.max, t.next[0], t.next[1]);
        t.blendTimer = 0.0f;
        // blendEnd counts from the same zero as switchTime: a show time of 0.5 and a blend time of
        // 0.25 give 0.5 and 0.75.
        t.switchTime = RandRangeF(m_owner.GetSegmentShowTime().min, m_owner.GetSegmentShowTime().max);
        t.blendEnd = t.switchTime + RandRangeF(m_owner.GetSegmentBlendTime().min, m_owner.GetSegmentBlendTime().max);
    }
    t.flashTimer += dt;
    if (t.flashTimer >= t.flashPeriod)
    {
        t.flashTimer = 0.0f;
        // Period and duration get the same value, 0.05 to 0.3, so one flash follows another
        // without a gap.
        t.flashPeriod = t.flashDuration = 0.05f + 0.25f * Rand01();
        t.flashValue = Rand01();
    }
}

void CEntityLightning::CLightning::Update(float dt)
{
    const CEntityLightning& o = m_owner;
    const bool wasHidden = m_hidden;
    m_visibilityTimer += dt;
    // A cycle is a visible stretch followed by a hidden one: visible 0.5 and hidden 0.25 end it at
    // 0.75, and at 0.6 the bolt is hidden. The update that starts a cycle shows the bolt even if
    // the visible time drawn is 0.
    if (m_visibilityTimer >= m_cycleEnd)
    {
        m_hidden = false;
        m_visibilityTimer = 0.0f;
        m_visibleUntil = RandRangeF(o.GetVisibleTime().min, o.GetVisibleTime().max);
        m_cycleEnd = m_visibleUntil + RandRangeF(o.GetHiddenTime().min, o.GetHiddenTime().max);
    }
    else
        m_hidden = m_visibilityTimer >= m_visibleUntil;

    for (auto it = m_arms.begin(); it != m_arms.end();)
    {
        it->second.age += dt;
        it = it->second.age >= it->second.lifeEnd ? m_arms.erase(it) : std::next(it);
    }

    if (o.GetArmSize() > 0.0f)
    {
        m_armTimer += dt;
        if (m_armTimer >= m_nextArmDelay)
        {
            // A delay of 0, as after Init, would loop forever, so that pass only draws the first
            // delay. With a delay of 0.25 and a timer of 0.5, two arms become pending.
            if (m_nextArmDelay > 0.0f)
                while (m_armTimer >= m_nextArmDelay)
                {
                    m_armTimer -= m_nextArmDelay;
                    ++m_pendingArms;
                }
            // What is left over of the timer is dropped.
            m_armTimer = 0.0f;
            m_nextArmDelay = RandRangeF(o.GetArmTimeBetween().min, o.GetArmTimeBetween().max);
        }
    }

    // Runs before the points move below, so world holds the positions left by the previous update.
    // TraceEnds and the globally placed segment FX read these.
    for (SPoint& p : m_points)
    {
        p.world = o.LocalToWorld(p.current);
        m_owner.ExtendBounds(p.world);
    }
    for (uint32_t k = 0; k < m_tileRunsInUse; ++k)
        UpdateStrand(k, dt);
    m_age += dt;
    // m_age is advanced first because the sway of the inner points uses it. Going upward, inner
    // points see the start point already moved in this update, but the last point as it was
    // before.
    for (uint32_t i = 0; i < m_points.Count(); ++i)
        UpdatePoint(i, dt);

    const uint32_t n = m_points.Count();
    if (n >= 2)
    {
        m_startFxPosition = m_points[0].current;
        Vec3 startDirection = NormalisedOr(m_points[1].current - m_points[0].current, Vec3(1.0f, 0.0f, 0.0f));
        Vec3 endDirection = NormalisedOr(m_points[n - 2].current - m_points[n - 1].current, Vec3(1.0f, 0.0f, 0.0f));
        // The full bolt is the default; TraceEnds shortens it when the end trace hits.
        m_lastDrawnPoint = int32_t(n - 1);
        m_lastFraction = 1.0f;
        m_endFxPosition = m_points[n - 1].current;
        // The traces read point middle + 1, so middle may be at most n - 2: 2 points give 0, 3
        // give 1 and 9 give 4.
        const uint32_t middle = std::min(n - 2, n / 2);
        TraceEnds(middle, startDirection, endDirection);
        m_startFxRotation = QuaternionFromDirection(startDirection);
        m_endFxRotation = QuaternionFromDirection(endDirection);
        // While the bolt is hidden, its FX entities stay where they were last placed.
        if (!m_hidden)
            PlaceFx();
    }

    // Queues one event per change of state. As bolts start hidden, the first update already queues
    // a shown event if an agent is set.
    if (m_hidden != wasHidden && o.m_agentCopy != -1)
        m_owner.QueueVisibilityEvent(m_index, m_hidden);
}

void CEntityLightning::CLightning::TraceEnds(uint32_t middle, Vec3& startDirection, Vec3& endDirection)
{
    const CEntityLightning& o = m_owner;
    IParticleRays* rays = o.GetContext().GetRays();
    if (rays == nullptr)
        return;
    const uint32_t n = m_points.Count();
    // Walks from the middle back to the start, so the hit nearest the middle wins. It moves the
    // start FX only; the drawn range is not cut at this end.
    if (o.GetStartFxTrace())
        for (int32_t j = int32_t(middle); j >= 0; --j)
        {
            const Vec3 from = m_points[uint32_t(j) + 1].world, to = m_points[uint32_t(j)].world;
            SParticleRayHit hit;
            if (rays->CastRay(from, to, kTraceMask, hit))
            {
                m_startFxPosition = o.WorldToLocal(from + (to - from) * hit.fraction);
                startDirection = (hit.normal + startDirection) * 0.5f;
                break;
            }
        }
    if (o.GetEndFxTrace())
        for (uint32_t i = o.GetEndFxTraceFromStart() ? 0 : middle; i + 1 < n; ++i)
        {
            const Vec3 from = m_points[i].world, to = m_points[i + 1].world;
            SParticleRayHit hit;
            if (rays->CastRay(from, to, kTraceMask, hit))
            {
                // The segment from i to i + 1 is the last one drawn, and only up to the hit
                // fraction.
                m_lastDrawnPoint = int32_t(i + 1);
                m_lastFraction = hit.fraction;
                m_endFxPosition = o.WorldToLocal(from + (to - from) * hit.fraction);
                // The mean of normal and direction is not of unit length; QuaternionFromDirection
                // normalises it.
                endDirection = (hit.normal + endDirection) * 0.5f;
                break;
            }
        }
}

void CEntityLightning::CLightning::PlaceFx()
{
    const CEntityLightning& o = m_owner;
    CWorld& world = o.GetWorld();
    const bool global = o.GetFxGlobalPosition();
    // An id of 0 means no FX, and an id the world no longer knows is skipped.
    if (CEntity* fx = startFx != 0 ? world.GetEntity(startFx) : nullptr)
    {
        if (global)
            fx->SetLocalTransform(o.LocalToWorld(m_startFxPosition), m_startFxRotation * o.GetCachedOrientation());
        else
            fx->SetLocalTransform(m_startFxPosition, m_startFxRotation);
    }
    if (CEntity* fx = endFx != 0 ? world.GetEntity(endFx) : nullptr)
    {
        if (global)
            fx->SetLocalTransform(o.LocalToWorld(m_endFxPosition), m_endFxRotation * o.GetCachedOrientation());
        else
            fx->SetLocalTransform(m_endFxPosition, m_endFxRotation);
    }
    // The gap counts the points left free between two FX. With gap 1 the step is 2, so 7 points
    // take FX at 2 and 4; 6 is the last point and gets none.
    const uint32_t step = uint32_t(o.GetSegmentFxGap()) + 1;
    const uint32_t n = m_points.Count();
    for (uint32_t k = 0; k < segmentFx.Count(); ++k)
    {
        // Entities past the bolt's capacity would sit beyond its last point.
        const uint64_t point = uint64_t(k + 1) * step;
        if (point + 2 > n)
            break;
        CEntity* fx = segmentFx[k] != 0 ? world.GetEntity(segmentFx[k]) : nullptr;
        if (fx == nullptr)
            continue;
        const SPoint& p = m_points[uint32_t(point)];
        // Sets the position alone; unlike the end FX, segment FX keep their rotation.
        fx->SetLocalPosition(global ? p.world : p.current);
    }
}

void CEntityLightning::CLightning::AlignEndPoints()
{
    m_startTangent[0] = m_startTangent[2] = m_owner.GetStartNormal();
    m_endTangent[0] = m_endTangent[2] = m_owner.GetEndNormal();
    // The tangents are stored even when the bolt has no points yet.
    if (m_points.Empty())
        return;
    SPoint& first = m_points[0];
    first.target = first.current = GetBasePoint(0.0f);
    SPoint& last = m_points.Back();
    last.target = last.current = GetBasePoint(1.0f);
}

void CEntityLightning::CLightning::Rebase()
{
    const uint32_t n = m_points.Count();
    for (uint32_t i = 0; i < n; ++i)
    {
        SPoint& p = m_points[i];
        const Vec3 b = GetBasePoint(n > 1 ? float(i) / float(n - 1) : 0.0f);
        // Moving current, moveStart and target by the shift of the base keeps each point's offset
        // and its running cycle: a point 1 off the path is still 1 off after the path moves by 3.
        // The world positions follow at the next Update.
        const Vec3 delta = b - p.base;
        p.base = b;
        p.current += delta;
        p.moveStart += delta;
        p.target += delta;
    }
}

void CEntityLightning::CLightning::Clear()
{
    // Drops the ids only and does not touch the entities; startFx and endFx stay set. Without
    // points, Update skips the end FX and the traces.
    segmentFx.Clear();
    m_arms.clear();
    m_points.Clear();
}
