// The particle renderer's vertex builders: sprites, trails and ribbons.
#include "render/draw/ParticleRenderer.h"

#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>

using namespace particle_renderer;

namespace
{
// The length test also keeps a zero vector from being divided by zero. The caller picks a fallback
// that suits its use: a zero fallback marks "no direction", an axis keeps some width.
Vec3 NormalisedOr(const Vec3& v, const Vec3& fallback)
{
    const float length = v.Length();
    return length > 1e-7f ? v / length : fallback;
}

// Only the top byte changes. alpha must fit in 8 bits, as higher bits are shifted out.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha)
{
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

// The particle's world position and velocity.
void WorldMotion(const IParticleEmitterData& emitter, const Matrix44& world, const SParticle& particle, Vec3& p,
                 Vec3& v)
{
    // A world-space emitter's particles are already in world coordinates, so applying the matrix
    // again would move them twice.
    if (emitter.GetWorldSpace())
    {
        p = particle.position;
        v = particle.velocity;
    }
    else
    {
        p = world.TransformPoint(particle.position);
        v = world.TransformVector(particle.velocity);
    }
}

// (c, s) of a direction w seen from the camera: w in view space, x and y.
void ScreenRotation(const Vec3& w, const SDrawCamera& camera, float& c, float& s)
{
    // Gives the cosine and sine of w's angle on screen without any trigonometry: a view-space w of
    // (3, 4, z) gives c = 0.6 and s = 0.8, whatever z is.
    const Vec3 view = camera.view.TransformVector(w);
    const float length = std::sqrt(view.x * view.x + view.y * view.y);
    // A zero w, or one pointing straight along the view axis, has no angle on screen. It gets the
    // identity rotation instead of a division by zero.
    if (length > 0.0f)
    {
        c = view.x / length;
        s = view.y / length;
    }
    else
    {
        c = 1.0f;
        s = 0.0f;
    }
}
} // namespace

// B0 and B1 span the sprite's plane and B2 is its normal. The cases with their own basis keep B0 x
// B1 = B2 for a right-handed emitter matrix, which is why some rows are negated; a new mode should
// keep this too.
void CParticleRenderer::PlaneBasis(uint32_t alignMode, const Matrix44& world, const SDrawCamera& camera,
                                   float windAngle, Vec3 basis[3]) const
{
    // w0 is the wind direction in the world's xy plane and w1 is w0 turned a quarter turn about z.
    // At angle 0 they are the x and y axes.
    const Vec3 w0(std::cos(windAngle), std::sin(windAngle), 0.0f);
    const Vec3 w1 = NormalisedOr(Vec3(-std::sin(windAngle), std::cos(windAngle), 0.0f), Vec3(0, 1, 0));
    switch (alignMode)
    {
    case 3:
        // Modes 3 to 5 take the matrix rows without normalising them, so a scale in the emitter's
        // matrix also scales the sprite and the length of the normal.
        basis[0] = world.GetRow(2);
        basis[1] = world.GetRow(1);
        basis[2] = -world.GetRow(0);
        return;
    case 4:
        basis[0] = world.GetRow(0);
        basis[1] = -world.GetRow(2);
        basis[2] = world.GetRow(1);
        return;
    case 5:
        for (int i = 0; i < 3; ++i)
            basis[i] = world.GetRow(i);
        return;
    case 7:
        basis[0] = Vec3(0, 0, 1);
        basis[1] = w1;
        basis[2] = -w0;
        return;
    case 8:
        basis[0] = w0;
        basis[1] = Vec3(0, 0, -1);
        basis[2] = w1;
        return;
    case 9:
        basis[0] = w0;
        basis[1] = w1;
        basis[2] = Vec3(0, 0, 1);
        return;
    // Sprites face the camera. Modes 1, 2 and 6 share this plane, and FillSprites then turns them
    // within it.
    default:   // 0, 1, 2, 6 and modes without a basis of their own
        for (int i = 0; i < 3; ++i)
            basis[i] = camera.world.GetRow(i);
        return;
    }
}

// Kept sprites are written back to back, so a dropped one leaves no gap and the vertices written
// are 4 x (count - the returned value). Drops are found only on the way, so out needs room for 4 x
// count.
uint32_t CParticleRenderer::FillSprites(const IParticleEmitterData& emitter, uint32_t count, SParticleVertex* out,
                                        const SDrawCamera& camera, float windAngle, float boxDistance, bool binormals,
                                        float fade, Vec4& normal) const
{
    const SParticleFrameGrid grid(emitter.GetAnimationSets(), emitter.GetAnimationFrames());
    const CTextureRes* texture = emitter.GetTextureDiffuse();
    // Height over width of the whole texture, not of one frame: 256 x 128 gives 0.5, a sprite half
    // as tall as it is wide. With no texture or a zero width it is square.
    const float rho = texture != nullptr && texture->GetWidth() != 0
                          ? float(texture->GetHeight()) / float(texture->GetWidth())
                          : 1.0f;
    const float aspect = emitter.GetAspect();
    const float refX = emitter.GetReferencePointX();
    const float refY = emitter.GetReferencePointY();

    // Near fade.
    const float start = emitter.GetFadeOutStart();
    const float end = emitter.GetFadeOutEnd();
    float scale = 0.0f, offset = 0.0f;
    bool nearFade = false;
    // The fade factor is distance x scale + offset, which equals (distance - start) / (end -
    // start). With start 10 and end 30, scale is 0.05 and offset -0.5, so a particle at distance
    // 20 gets 0.5. If boxDistance already gives 1 or more, the per-particle work is skipped. A
    // range of 0.01 or less means no near fade, which avoids dividing by almost nothing.
    if (std::fabs(end - start) > 0.01f)
    {
        scale = 1.0f / (end - start);
        offset = start / (start - end);
        nearFade = !(boxDistance * scale + offset >= 1.0f);
    }
    // With no fade in effect the drop rule is skipped as well, so a particle whose own alpha is
    // below kDropAlpha is still drawn.
    const bool mayDrop = nearFade || fade < 1.0f;

    uint32_t mode = emitter.GetAlignParticle();
    if (mode > 9)
        mode = 0;
    const Matrix44 world = emitter.GetWorldMatrix();
    Vec3 basis[3];
    PlaneBasis(mode, world, camera, windAngle, basis);
    normal = Vec4(basis[2], 0.0f);
    const float a = emitter.GetMotionDeformScaleA();
    const float b = emitter.GetMotionDeformScaleB();
    const float m0 = emitter.GetMotionDeformVelocity0();
    const float m1 = emitter.GetMotionDeformVelocity1();
    const Vec3 cameraPosition = camera.GetPosition();
    const bool sorted = emitter.GetSorted();
    // Trail points follow the fixed part of the record, 12 bytes (three floats) each: 48 extra
    // bytes hold 4 points. The max keeps the unsigned subtraction from wrapping when the stride is
    // smaller than the base.
    const uint32_t trailPoints = (std::max(emitter.GetParticleStride(), ParticleStride(0)) - ParticleStride(0)) / 12;

    uint32_t dropped = 0;
    for (uint32_t n = 0; n < count; ++n)
    {
        // Vertex order is draw order within the record, so a sorted emitter is walked from the
        // last of the count particles to the first.
        const SParticle& particle = emitter.GetParticle(sorted ? count - 1 - n : n);
        Vec3 p, v;
        WorldMotion(emitter, world, particle, p, v);

        float c = 1.0f, s = 0.0f;
        float speed = 0.0f;
        if (mode == 1 || mode == 2)
        {
            // w is at right angles to both the velocity and the line to the camera. Turning the
            // sprite's x axis onto it makes its y axis follow the velocity on screen.
            const Vec3 w = Cross(v, cameraPosition - p);
            speed = w.Length();
            ScreenRotation(w, camera, c, s);
        }
        else if (mode == 6)
        {
            // With no stored trail points along stays zero, so the cross product is zero and
            // ScreenRotation leaves the sprite unturned.
            Vec3 along(0.0f, 0.0f, 0.0f);
            if (trailPoints > 0)
                along = NormalisedOr(world.TransformPoint(particle.position) -
                                         particle.trail[particle.trailHead % trailPoints],
                                     Vec3(0.0f, 0.0f, 0.0f));
            ScreenRotation(Cross(along, cameraPosition - p), camera, c, s);
        }
        else
        {
            c = std::cos(particle.rotation.x);
            s = std::sin(particle.rotation.x);
        }

        float hu = particle.size * aspect;
        float hv = particle.size * rho;
        if (mode == 2)
        {
            // t falls from 1 at m0 to 0 at m1, so the sprite goes from its full size to a and b
            // times it. Halfway, with a = 0.5 and b = 2, the factors are 0.75 and 1.5.
            const float t = 1.0f - std::clamp((speed - m0) / (m1 - m0), 0.0f, 1.0f);
            hu *= a + (1.0f - a) * t;
            hv *= b + (1.0f - b) * t;
        }

        // Alpha and the drop rule.
        uint32_t colour = particle.color;
        if (mayDrop)
        {
            float alpha = float(colour >> 24);
            if (nearFade)
                alpha *= std::clamp((cameraPosition - p).Length() * scale + offset, 0.0f, 1.0f);
            alpha *= fade;
            // The test uses the rounded value, which is also the one stored. In the default
            // rounding mode alpha 13 at half fade is 6.5, rounds to the even 6 and is dropped; 15
            // gives 7.5, becomes 8 and stays.
            const uint32_t rounded = uint32_t(std::nearbyint(alpha));
            if (rounded < kDropAlpha)
            {
                ++dropped;
                continue;
            }
            colour = WithAlpha(colour, rounded);
        }

        // Corners run top left, top right, bottom left, bottom right, the order the quad indices
        // expect. hu and hv are half extents, and p is the pivot: refX = 0 centres the sprite,
        // refX = 1 puts its left edge on p.
        const float xs[4] = {(refX - 1.0f) * hu, (refX + 1.0f) * hu, (refX - 1.0f) * hu, (refX + 1.0f) * hu};
        const float ys[4] = {(refY + 1.0f) * hv, (refY + 1.0f) * hv, (refY - 1.0f) * hv, (refY - 1.0f) * hv};
        Vec3 corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = p + basis[0] * (xs[k] * c - ys[k] * s) + basis[1] * (xs[k] * s + ys[k] * c);

        float fu, fv;
        grid.Origin(particle.frame, fu, fv);
        // A flip swaps the two edges inside the frame, so a mirrored sprite still samples its own
        // frame and not a neighbour.
        const float flipU = (particle.flip & 1) != 0 ? 1.0f : 0.0f;
        const float flipV = (particle.flip & 2) != 0 ? 1.0f : 0.0f;
        const float ua = fu + flipU * grid.du, ub = fu + (1.0f - flipU) * grid.du;
        const float va = fv + flipV * grid.dv, vb = fv + (1.0f - flipV) * grid.dv;
        const float us[4] = {ua, ub, ua, ub};
        const float vs[4] = {va, va, vb, vb};

        uint8_t packed[4] = {0, 0, 0, 0};
        // The direction runs along the bottom edge, the sprite's x axis after rotation. A sprite
        // of no width has none, and its zero vector packs as 127, 127, 127.
        if (binormals)
            PackParticleBinormal(NormalisedOr(corners[3] - corners[2], Vec3(0, 0, 0)), packed);
        for (int k = 0; k < 4; ++k)
        {
            SParticleVertex& vertex = *out++;
            vertex.x = corners[k].x;
            vertex.y = corners[k].y;
            vertex.z = corners[k].z;
            vertex.colour = colour;
            vertex.u = us[k];
            vertex.v = vs[k];
            vertex.intensity = particle.intensity;
            std::copy(packed, packed + 4, vertex.binormal);
        }
    }
    return dropped;
}

// Writes 2 (segments + 1) vertices per particle. segments must not exceed kPatternCount, the room
// in points; 0 is raised to 1, so even then each particle takes 4 vertices.
void CParticleRenderer::FillTrails(const IParticleEmitterData& emitter, uint32_t count, uint32_t segments,
                                   SParticleVertex* out, const SDrawCamera& camera) const
{
    const SParticleFrameGrid grid(emitter.GetAnimationSets(), emitter.GetAnimationFrames());
    // The ring is the record's trail array: never read past the stride.
    const uint32_t stored = (std::max(emitter.GetParticleStride(), ParticleStride(0)) - ParticleStride(0)) / 12;
    const uint32_t ring = std::min(emitter.GetTrailsNum(), stored);
    segments = std::max(segments, 1u);
    const float step = grid.dv / float(segments);
    const Matrix44 world = emitter.GetWorldMatrix();
    const Vec3 cameraPosition = camera.GetPosition();
    const bool sorted = emitter.GetSorted();
    for (uint32_t n = 0; n < count; ++n)
    {
        const SParticle& particle = emitter.GetParticle(sorted ? count - 1 - n : n);
        float fu, fv;
        grid.Origin(particle.frame, fu, fv);
        // points[0] is the particle itself, the rest come from the ring as stored, so they must be
        // in world space. With ring 4 and trailHead 6, k = 1 to 4 reads slots 1, 0, 3, 2. Past the
        // ring's end the last point repeats, and an empty ring is not indexed at all, which avoids
        // a modulo by zero.
        Vec3 points[kPatternCount + 1];
        Vec3 velocity;
        WorldMotion(emitter, world, particle, points[0], velocity);
        // Newest first: the slot before the one written next, and so on.
        for (uint32_t k = 1; k <= segments; ++k)
            points[k] = ring >= k ? particle.trail[(particle.trailHead % ring + ring - k) % ring] : points[k - 1];
        // Kept outside the loop because the last point has no next one and reuses the side of the
        // segment before it.
        Vec3 side(1.0f, 0.0f, 0.0f);
        for (uint32_t k = 0; k <= segments; ++k)
        {
            if (k < segments)
                side = NormalisedOr(Cross(cameraPosition - points[k], points[k] - points[k + 1]), Vec3(1, 0, 0));
            // The last point takes the frame's edge directly, so rounding in step cannot shift it.
            const float v = k < segments ? fv + float(k) * step : fv + grid.dv;
            const Vec3 offset = side * particle.size;
            const Vec3 left = points[k] + offset;
            const Vec3 right = points[k] - offset;
            *out++ = SParticleVertex{left.x, left.y, left.z, particle.color, fu, v, particle.intensity, {0, 0, 0, 0}};
            *out++ = SParticleVertex{right.x, right.y, right.z, particle.color, fu + grid.du, v, particle.intensity,
                                     {0, 0, 0, 0}};
        }
    }
}

// Particles are joined in index order whether or not the emitter is sorted, since reordering would
// change the strip's shape. count particles give count - 1 quads.
void CParticleRenderer::FillRibbon(const IParticleEmitterData& emitter, uint32_t count, SParticleVertex* out,
                                   const SDrawCamera& camera) const
{
    const Matrix44 world = emitter.GetWorldMatrix();
    const Vec3 axis = world.GetRow(1);
    const Vec3 d = camera.GetPosition() - world.GetTranslation();
    // One side vector serves the whole ribbon, so it turns about the emitter's y axis towards the
    // camera as a single flat band.
    const Vec3 side = NormalisedOr(Cross(axis, d), Vec3(1.0f, 0.0f, 0.0f));
    // Equals the length of d x axis, which for a unit axis is the camera's distance from the axis
    // line: axis (0, 1, 0) and d (3, 5, 4) give 5. With a fade distance of 10, g is then 0.5. Near
    // the axis side loses its direction, and the ribbon fades out there.
    const float away = Cross(d, d - axis).Length();
    const float fadeDistance = emitter.GetTrailFadeOutDistance();
    const float g = fadeDistance > 0.0f ? std::min(away / fadeDistance, 1.0f) : (away > 0.0f ? 1.0f : 0.0f);
    // Blend mode 0 fades through alpha alone. Other modes scale the colour channels too.
    const bool additive = emitter.GetBlendMode() != 0;
    // Factors (r, g, b, a).
    const float ends[4] = {additive ? 0.0f : 1.0f, additive ? 0.0f : 1.0f, additive ? 0.0f : 1.0f, 0.0f};
    const float middle[4] = {additive ? g : 1.0f, additive ? g : 1.0f, additive ? g : 1.0f, g};
    const uint32_t perTexture = emitter.GetTrailSegmentPerTexture();
    const bool fadeLast = emitter.GetTrailSegmentFadeOut();
    for (uint32_t i = 0; i < count; ++i)
    {
        const SParticle& particle = emitter.GetParticle(i);
        // With 4 segments per texture the first particle gets u = 0.25 and the fourth 1; above
        // that u keeps growing. A zero count uses the particle's age and avoids the division.
        const float u = perTexture != 0 ? float(i + 1) / float(perTexture) : particle.age;
        // The first particle is faded out in every case, the last only when the emitter asks for
        // it.
        const float* factor = i == 0 || (fadeLast && i + 1 == count) ? ends : middle;
        // Channels r, g, b, a at bits 16, 8, 0 and 24.
        const int shifts[4] = {16, 8, 0, 24};
        uint32_t colour = 0;
        for (int c = 0; c < 4; ++c)
        {
            const float byte = float((particle.color >> shifts[c]) & 0xFF);
            // The clamp keeps each result within one byte, so no channel spills into its neighbour
            // when they are combined. A byte of 200 with factor 0.5 gives 100.
            const float scaled = std::clamp(byte / 255.0f * factor[c], 0.0f, 1.0f) * 255.0f;
            colour |= uint32_t(std::nearbyint(scaled)) << shifts[c];
        }
        const Vec3 offset = side * particle.size;
        const Vec3 left = particle.position + offset;
        const Vec3 right = particle.position - offset;
        *out++ = SParticleVertex{left.x, left.y, left.z, colour, u, 0.0f, particle.intensity, {0, 0, 0, 0}};
        *out++ = SParticleVertex{right.x, right.y, right.z, colour, u, 1.0f, particle.intensity, {0, 0, 0, 0}};
    }
}
