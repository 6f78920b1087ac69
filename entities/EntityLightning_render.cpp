// A lightning bolt's drawing: the spline polyline through its points, the
// beam, background and arm quads in the shared vertex buffer, and at most
// two draw records.
#include "entities/EntityLightning.h"

#include "core/CrtRandom.h"
#include "core/MathConstants.h"
#include "entities/EffectContext.h"
#include "render/RenderList.h"
#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Turns one bolt into vertices and draw records for the current frame. Render works out the fade,
// has BuildPolyline sample a smooth curve into the context's arrays, spawns waiting arms on it,
// then counts its quads and locks exactly that many vertices. One walk along the samples writes
// beam and background quads, a second loop writes the arms, and SubmitDraw queues the result after
// the unlock. The counts taken before the lock must match what the loops write, because two output
// pointers share the one locked range.
constexpr uint32_t kSamplesPerSegment = 10;
constexpr uint8_t kBlendAdd = 10;
constexpr uint8_t kBlendAlpha = 8;

// The vector comes in by value, so the caller's copy stays as it was. The fallback covers a beam
// that points straight at the camera, where the cross product has no length and a quad would have
// no side direction.
Vec3 NormalisedOrXAxis(Vec3 v)
{
    return v.Normalise() > kGeomEpsilon ? v : Vec3(1.0f, 0.0f, 0.0f);
}

// An arm's polyline point, kept where a point before it exists.
uint32_t ClampArmPoint(int32_t point, uint32_t n)
{
    // Both users need n of at least 2, or the upper bound falls below the lower one. Point 0
    // becomes 1 because an arm's direction is taken from the point before it.
    return uint32_t(std::clamp<int32_t>(point, 1, int32_t(n) - 1));
}
} // namespace

// Packs three 8-bit weights, so a and w must stay within 255 or the fields would overlap. The
// shift by 8 divides by 256, so full weights give 254. With a = 255 and w = 155, red is 154 and
// the second weight in blue is 99.
uint32_t CEntityLightning::CLightning::PackWeights(uint32_t a, uint32_t w, bool greenFull, bool secondWeight)
{
    const uint32_t red = (a * w) >> 8;
    const uint32_t green = greenFull ? 255u : red;
    const uint32_t blue = secondWeight ? ((255u - w) * a) >> 8 : 255u;
    return (red << 16) | (green << 8) | blue;
}

// Writes one quad at out and moves out past it, so successive calls fill the locked range without
// gaps. The first and second arrays hold u0, u1, v0, v1 in that order, one for each texture tile
// that the weights mix.
void CEntityLightning::CLightning::WriteQuad(SVertex*& out, const Vec4& colour, uint32_t a, uint32_t w,
                                             bool greenFull, bool secondWeight, const Vec3 corners[4],
                                             const float first[4], const float second[4])
{
    const uint32_t packed = PackWeights(a, w, greenFull, secondWeight);
    for (int c = 0; c < 4; ++c)
    {
        SVertex& v = out[c];
        v.position[0] = corners[c].x;
        v.position[1] = corners[c].y;
        v.position[2] = corners[c].z;
        v.weights = packed;
        // Corners 0 and 1 are the near edge (u0), 2 and 3 the far one (u1);
        // corners 0 and 2 take v0, 1 and 3 v1.
        v.uv[0] = (c < 2) ? first[0] : first[1];
        v.uv[1] = (c & 1) ? first[3] : first[2];
        v.uv[2] = (c < 2) ? second[0] : second[1];
        v.uv[3] = (c & 1) ? second[3] : second[2];
        v.colour[0] = colour.x;
        v.colour[1] = colour.y;
        v.colour[2] = colour.z;
        v.colour[3] = colour.w;
    }
    out += 4;
}

// Samples a cubic Bezier curve between neighbouring points and returns the number of points
// written to P; lengths[i] is the distance from P[i] to P[i + 1]. There must be at least one bolt
// point, which Render checks first.
uint32_t CEntityLightning::CLightning::BuildPolyline(Vec3* P, float* lengths)
{
    const uint32_t n = m_points.Count();
    const uint32_t last = uint32_t(std::clamp<int32_t>(m_lastDrawnPoint, 0, int32_t(n) - 1));
    // Spline handles: in H (handle in) and out G.
    for (uint32_t j = 0; j < last; ++j)
    {
        SPoint& p = m_points[j];
        // The cases below read up to two points ahead, so two-point bolts get straight handles,
        // and the next-to-last point has its own case because j + 2 would pass the end.
        if (n < 3)
            p.handleIn = p.handleOut = Vec3();
        else if (j == 0)
        {
            p.handleIn = Vec3();
            p.handleOut = (m_points[1].world - m_points[2].world) * 0.5f;
        }
        else if (j == n - 2)
        {
            p.handleIn = (p.world - m_points[j - 1].world) * 0.5f;
            p.handleOut = Vec3();
        }
        else
        {
            p.handleIn = (p.world - m_points[j - 1].world) * 0.5f;
            p.handleOut = (m_points[j + 1].world - m_points[j + 2].world) * 0.5f;
        }
    }
    for (uint32_t j = 0; j < last; ++j)
        m_points[j].handleOut = (m_points[j].handleOut - m_points[j + 1].handleIn) * 0.5f;

    P[0] = m_points[0].world;
    uint32_t k = 1;
    for (uint32_t j = 0; j < last && k < CEffectContext::kPolylinePoints; ++j)
    {
        // Mirrors the handle to the other side of the shared point, so the curve leaves it in the
        // direction it arrived and shows no kink. It must be set before the next pass reads it as
        // handleIn.
        m_points[j + 1].handleIn = -m_points[j].handleOut;
        uint32_t steps = kSamplesPerSegment;
        // The last segment is drawn in part while the bolt grows: a fraction of 0.35 gives 3 of 10
        // steps. A bolt with one drawn segment takes all ten, so it does not shrink to a single
        // point.
        if (j + 1 == last && j != 0)
            steps = uint32_t(float(kSamplesPerSegment) * std::clamp(m_lastFraction, 0.0f, 1.0f));
        const Vec3 w0 = m_points[j].world, w1 = m_points[j + 1].world;
        const Vec3 h0 = w0 + m_points[j].handleIn, h1 = w1 + m_points[j].handleOut;
        for (uint32_t s = 1; s <= steps; ++s)
        {
            // Step 10 gives g = 1, so a full segment ends on its second point.
            const float g = 0.1f * float(s), q = 1.0f - g;
            const Vec3 sample = w0 * (q * q * q) + h0 * (3.0f * q * q * g) + h1 * (3.0f * q * g * g) + w1 * (g * g * g);
            lengths[k - 1] = (sample - P[k - 1]).Length();
            P[k] = sample;
            // A repeated sample does not advance k, and the next one overwrites both its point and
            // its length. This keeps zero-length pieces, which have no direction, out of the
            // polyline.
            if (sample != P[k - 1])
                ++k;
            if (k == CEffectContext::kPolylinePoints)
                break;
        }
    }
    return k;
}

// Needs a polyline of at least two points. Arms beyond kMaxArms are dropped, as the pending count
// is cleared at the end whether or not all of them found room.
void CEntityLightning::CLightning::SpawnArms(const Vec3* P, uint32_t n)
{
    const CEntityLightning& o = m_owner;
    for (int32_t i = 0; i < m_pendingArms && m_arms.size() < kMaxArms; ++i)
    {
        CArm& arm = m_arms[m_nextArmKey++];
        // Picks one of five columns, u = 0, 0.2, 0.4, 0.6 or 0.8; Render draws the arm 0.2 wide
        // from there.
        arm.u = float(Random().Next() % 5) * 0.2f;
        arm.v = o.GetLayerV(LAYER_ARMS).min;
        arm.age = 0.0f;
        arm.fadeStart = RandRangeF(o.GetArmLifeTime().min, o.GetArmLifeTime().max);
        // Counted from fadeStart, so the fade begins when the full-strength time is over and
        // lifeEnd is an age, not a duration.
        arm.lifeEnd = arm.fadeStart + RandRangeF(o.GetArmBlendOutTime().min, o.GetArmBlendOutTime().max);
        const int32_t a = int32_t(float(n - 1) * o.GetArmPosition().min);
        const int32_t b = int32_t(float(n - 1) * o.GetArmPosition().max);
        // The + 1 makes b reachable. With 41 points and a position range of 0.25 to 0.75, a is 10,
        // b is 30, and a draw below 32768 gives a point from 10 to 30.
        const int32_t drawn = a + int32_t(float(Random().Next()) / 32768.0f * float(b - a + 1));
        arm.point = int32_t(ClampArmPoint(drawn, n));
        arm.scale = RandRangeF(o.GetArmScale().min, o.GetArmScale().max);
        const Vec3 d = NormalisedOrXAxis(P[arm.point] - P[arm.point - 1]);
        arm.direction = GetRandFromCone(RandomPerpendicular(d), o.GetArmAngle().min, o.GetArmAngle().max);
    }
    m_pendingArms = 0;
}

// Returns the number of quads written, or 0 when nothing could be drawn. An early return before
// the arms are spawned leaves them pending for a later call.
uint32_t CEntityLightning::CLightning::Render()
{
    const CEntityLightning& o = m_owner;
    CEffectContext& context = o.GetContext();
    IEffectFrame* frame = context.GetFrame();
    if (m_points.Empty() || frame == nullptr)
        return 0;
    float alpha = 1.0f;
    if (m_hidden)
    {
        const float e = m_visibilityTimer - m_visibleUntil;
        // The negated test also rejects a NaN, and a blend-out time of zero leaves before the
        // division below. Halfway through the fade alpha is 0.5, which becomes A = 127.
        if (!(e <= o.GetBlendOutTime()) || o.GetBlendOutTime() <= 0.0f)
            return 0;
        alpha = 1.0f - e / o.GetBlendOutTime();
    }
    const uint32_t A = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    SEffectCamera camera;
    if (!frame->GetCamera(camera))
        return 0;

    CEffectContext::SPolyline& polyline = context.GetPolyline();
    Vec3* P = polyline.points;
    const float* L = polyline.lengths;
    const uint32_t N = BuildPolyline(P, polyline.lengths);
    m_lastPolyline = N;
    if (N < 2)
        return 0;
    const Vec3 C = camera.position;

    const float width = o.GetSegmentWidth();
    // The side vector is perpendicular to both the beam and the view line, so the flat quads face
    // the camera. Width is applied to each side, making the beam twice as wide as the setting.
    Vec3 side = NormalisedOrXAxis(Cross(C - P[0], NormalisedOrXAxis(P[1] - P[0])));
    Vec3 prevBottom = P[0] - side * (width * o.GetSegmentWidthScaleAtStart());
    Vec3 prevTop = P[0] + side * (width * o.GetSegmentWidthScaleAtStart());

    // Runs before the quads are counted, so arms spawned now are included in this frame's lock.
    if (m_pendingArms > 0)
        SpawnArms(P, N);
    UpdateStrand(0, 0.0f);

    const STileRun& run0 = m_tileRuns[0];
    const bool backgroundOn = o.GetMovingTexWidth() > 0.0f && o.IsLayerPresent(LAYER_BACKGROUND);
    const uint32_t backgroundQuads = backgroundOn && run0.flashDuration > run0.flashTimer ? N - 1 : 0;
    const bool beamOn = o.IsLayerPresent(LAYER_BEAM);
    const uint32_t beamQuads = beamOn ? N - 1 : 0;
    const bool armsOn = o.GetArmSize() > 0.0f && o.IsLayerPresent(LAYER_ARMS);
    const uint32_t armQuads = armsOn ? uint32_t(m_arms.size()) : 0;
    const bool blended = o.GetRenderBlended();
    // Unblended backgrounds share the additive draw; blended ones need their own. With 21 samples,
    // a beam, 3 arms and a blended background, main is 23 quads and separate 20, so 172 vertices
    // are locked and the separate part starts 92 vertices in.
    const uint32_t mainQuads = beamQuads + armQuads + (blended ? 0 : backgroundQuads);
    const uint32_t separateQuads = blended ? backgroundQuads : 0;
    const uint32_t quads = mainQuads + separateQuads;
    if (quads == 0 || context.lightningBuffer == 0)
        return 0;

    uint32_t first = 0;
    auto* base = reinterpret_cast<SVertex*>(frame->LockVertices(context.lightningBuffer, 4 * quads, first));
    if (base == nullptr)
        return 0;
    SVertex* mainOut = base;
    SVertex* separateOut = base + 4 * mainQuads;

    const Vec4& beamColour = o.GetLayerColour(LAYER_BEAM);
    const Vec4& backColour = o.GetLayerColour(LAYER_BACKGROUND);
    const SRange& beamV = o.GetLayerV(LAYER_BEAM);
    const SRange& backV = o.GetLayerV(LAYER_BACKGROUND);
    int32_t rho = -1;
    uint32_t steps = 0, runSteps = 0;
    float runLength = 0.0f, runDistance = 0.0f, uOffset = 0.0f, distance = 0.0f, target = 1.0f;
    float backgroundU = float(m_index) - o.GetMovingTextureSpeed() * m_age;
    float tile[2] = {0.0f, 0.0f};
    Vec3 prevSide = side;
    for (uint32_t m = 1; m < N; ++m)
    {
        const float Lm = L[m - 1];
        // Both counters start at zero, so the first pass opens run 0. Later runs follow when their
        // samples are used up, and the index wraps at kTileRuns, so a long bolt uses the same runs
        // again.
        if (steps == runSteps)
        {
            rho = (rho + 1) % int32_t(kTileRuns);
            m_tileRunsInUse = std::max(m_tileRunsInUse, uint32_t(rho) + 1);
            UpdateStrand(uint32_t(rho), 0.0f);
            uOffset = 0.0f;
            runDistance = 0.0f;
            steps = 0;
            tile[0] = m_tileRuns[rho].current[0];
            tile[1] = m_tileRuns[rho].current[1];
            runSteps = 0;
            runLength = 0.0f;
            // Measures the run ahead so that u can be spread evenly over it. A run ends on a
            // sample: with pieces of 0.4 and a target of 1 it takes three and is 1.2 long. It has
            // at least one step, as runLength starts below the target.
            while (runLength < target && m + runSteps < N)
            {
                runLength += L[m + runSteps - 1];
                ++runSteps;
            }
        }
        side = NormalisedOrXAxis(Cross(C - P[m], NormalisedOrXAxis(P[m] - P[m - 1])));
        // Widens the beam from its start scale to full width. With a start scale of 0.2 over a
        // length of 5, a distance of 2.5 gives 0.6. A scale length of zero takes the first branch,
        // so it is never divided by.
        const float ws = distance >= o.GetSegmentWidthScaleLength()
                             ? 1.0f
                             : (1.0f - o.GetSegmentWidthScaleAtStart()) * distance / o.GetSegmentWidthScaleLength() +
                                   o.GetSegmentWidthScaleAtStart();
        if (beamOn)
        {
            // Runs get longer along the bolt: at distance 9 with a length scale of 4 the target is
            // 3. The new target takes effect when the next run opens.
            target = std::floor(distance / o.GetSegmentLengthScale()) + 1.0f;
            distance += Lm;
            const Vec3 bottom = P[m] - side * (width * ws), top = P[m] + side * (width * ws);
            runDistance += Lm;
            // A whole run covers half a unit of u. The three pieces of 0.4 above end at about
            // 0.17, 0.33 and 0.5.
            const float nextOffset = runLength > 0.0f ? 0.5f * runDistance / runLength : 0.0f;
            const STileRun& run = m_tileRuns[rho];
            uint32_t blend = 0;
            // Fades from the current tile to the next one between switchTime and blendEnd. With
            // times 2 and 3 and the timer at 2.5, blend is 127 and the current tile keeps a weight
            // of 128.
            if (run.blendTimer >= run.switchTime)
            {
                const float span = run.blendEnd - run.switchTime;
                blend = span > 0.0f
                            ? uint32_t(std::clamp((run.blendTimer - run.switchTime) * 255.0f / span, 0.0f, 255.0f))
                            : 255u;
            }
            const Vec3 corners[4] = {prevBottom, prevTop, bottom, top};
            const float firstUV[4] = {tile[0] + uOffset, tile[0] + nextOffset, tile[1], tile[1] + 0.5f * beamV.max};
            const float secondUV[4] = {run.next[0] + uOffset, run.next[0] + nextOffset, run.next[1],
                                       run.next[1] + 0.5f * beamV.max};
            WriteQuad(mainOut, beamColour, A, 255u - blend, false, true, corners, firstUV, secondUV);
            // The next quad starts on this edge and at this u, so neighbouring quads meet without
            // a gap or a jump in the texture.
            prevBottom = bottom;
            prevTop = top;
            uOffset = nextOffset;
        }
        if (backgroundQuads > 0)
        {
            const float h = o.GetMovingTexWidth() * ws;
            const float du = o.GetMovingTexturePerMeter() * Lm;
            const float u0 = backgroundU + run0.flashValue;
            backgroundU += du;
            const Vec3 corners[4] = {P[m - 1] - prevSide * h, P[m - 1] + prevSide * h, P[m] - side * h,
                                     P[m] + side * h};
            // The range's max is used as a height added to min, not as the upper end. The arms use
            // theirs in the same way.
            const float firstUV[4] = {u0, u0 + du, backV.min, backV.min + backV.max};
            const float secondUV[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            WriteQuad(blended ? separateOut : mainOut, backColour, A, 255u, true, false, corners, firstUV, secondUV);
        }
        prevSide = side;
        ++steps;
    }

    if (armsOn)
    {
        const Vec4& armColour = o.GetLayerColour(LAYER_ARMS);
        const SRange& armV = o.GetLayerV(LAYER_ARMS);
        for (const auto& [key, arm] : m_arms)
        {
            // Clamped again because the polyline is rebuilt each time and may now be shorter than
            // when the arm was spawned.
            const Vec3 anchor = P[ClampArmPoint(arm.point, N)];
            const Vec3 c = C - anchor;
            const float h = arm.scale * o.GetArmSize();
            const Vec3 e = NormalisedOrXAxis(Cross(c, arm.direction)) * h;
            // Points along the arm's direction as seen from the camera. With scale 1.5 and size 2,
            // h is 3 and the quad is 6 wide and 3 long.
            const Vec3 s2 = NormalisedOrXAxis(Cross(e, c));
            const Vec3 corners[4] = {anchor + e, anchor - e, anchor + s2 * h + e, anchor + s2 * h - e};
            const float firstUV[4] = {arm.u, arm.u + 0.2f, arm.v, arm.v + armV.max};
            const float secondUV[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            uint32_t w = 255;
            if (arm.age > arm.fadeStart)
            {
                const float span = arm.lifeEnd - arm.fadeStart;
                const float fade = span > 0.0f ? (arm.age - arm.fadeStart) * 255.0f / span : 255.0f;
                // With fadeStart 1, lifeEnd 3 and age 1.5, fade is 63 and the weight 192.
                w = 255u - uint32_t(std::clamp(fade, 0.0f, 255.0f));
            }
            WriteQuad(mainOut, armColour, A, w, false, false, corners, firstUV, secondUV);
        }
    }
    frame->UnlockVertices(context.lightningBuffer, 0);

    if (mainQuads > 0)
        SubmitDraw(kBlendAdd, first, mainQuads);
    if (separateQuads > 0)
        SubmitDraw(kBlendAlpha, first + 4 * mainQuads, separateQuads);
    context.boltsDrawn.fetch_add(1, std::memory_order_relaxed);
    return quads;
}

// Queues one draw for a run of quads already in the buffer. The frame is used unchecked because
// Render has tested it.
void CEntityLightning::CLightning::SubmitDraw(uint32_t blendState, uint32_t firstVertex, uint32_t quads)
{
    const CEntityLightning& o = m_owner;
    CEffectContext& context = o.GetContext();
    IEffectFrame* frame = context.GetFrame();
    CRenderList* list = frame->GetRenderList();
    if (list == nullptr)
        return;
    const float softness = o.GetSoftness();
    const bool soft = softness > 0.0001f;
    // Additive blending picks variants 2 and 3, alpha blending 0 and 1; the odd ones are soft.
    const uint16_t program = frame->GetLightningShader((blendState == kBlendAdd ? 2u : 0u) + (soft ? 1u : 0u));
    SDrawRecord& record = *list->AddItem();
    const AABB& bounds = o.GetBounds();
    std::memcpy(record.boundsMin, &bounds.min, sizeof(record.boundsMin));
    std::memcpy(record.boundsMax, &bounds.max, sizeof(record.boundsMax));
    record.bucket = kEffectTranslucentList;
    record.baseVertex = int32_t(firstVertex);
    record.startIndex = 0;
    // Two triangles of three indices for each four-vertex quad. Indices start at 0 in each draw,
    // and baseVertex moves them to the right vertices.
    record.count = 6 * quads;
    record.passMask = o.GetGroupPlayer() ? 2 : 1;
    record.geometry = context.lightningBuffer;
    record.shaderProgram = program;
    record.pixelTextures[0] = frame->GetTextureHandle(o.GetTexture());
    record.blendState = uint8_t(blendState);
    record.depthStencilState = 31;
    record.rasterizerState = 2;
    if (soft)
    {
        static const uint8_t kSoftness = FindObjectShaderParam(String("SoftnessDistanceParam"));
        // The soft threshold above keeps this division away from zero. A softness of 0.5 gives 4.
        const float value = 1.0f / (softness * softness);
        record.constantBlock = list->BeginShaderConstants(frame->FindShader(program));
        list->SetObjectConstant(kSoftness, &value);
        list->EndShaderConstants();
    }
    context.lightningRecords.fetch_add(1, std::memory_order_relaxed);
}
