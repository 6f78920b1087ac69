// The particle lights' buffer, their screen rectangles and one emitter's
// lights.
#include "render/draw/ParticleLights.h"

#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

using namespace particle_lights;

// The view comes from a rigid inverse, so a scaled world matrix would give a wrong view. Row
// vectors put the view before the projection in the product.
SDrawCamera SDrawCamera::Make(const Matrix44& world, const Matrix44& projection, float farDistance)
{
    SDrawCamera camera;
    camera.world = world;
    camera.view = MatrixRigidInverse(world);
    camera.projection = projection;
    // A product that cannot be inverted falls back to identity, so the field has a defined value.
    if (!MatrixInverse(MatrixMultiply(camera.view, projection), camera.inverseViewProjection))
        camera.inverseViewProjection = Matrix44::Identity();
    camera.farDistance = farDistance;
    return camera;
}

void CParticleLights::Init()
{
    if (m_buffer != 0)
        return;
    std::vector<uint16_t> indices(particle_lights::kIndexCount);
    // The last quad ends at vertex 4 x 1023 + 3 = 4095, well inside 16-bit indices.
    for (uint32_t q = 0; q < kQuadCapacity; ++q)
    {
        const uint16_t v = uint16_t(4 * q);
        // Two triangles sharing the diagonal v to v+2. This relies on Draw writing the corners in
        // order around the rectangle.
        const uint16_t quad[6] = {v, uint16_t(v + 2), uint16_t(v + 1), v, uint16_t(v + 3), uint16_t(v + 2)};
        std::memcpy(&indices[6 * q], quad, sizeof(quad));
    }
    m_buffer = m_renderer.CreateGeometryBuffer(particle_lights::kVertexFormat, kVertexCapacity,
                                               particle_lights::kIndexCount, indices.data(), true, false);
}

void CParticleLights::Release()
{
    if (m_buffer != 0)
        m_renderer.ReleaseGeometryBuffer(m_buffer);
    // A zero handle makes a second Release do nothing, makes Draw return 0 and lets Init create
    // the buffer again.
    m_buffer = 0;
}

void ParticleLightScreenRect(const Vec3& c, float r, float p00, float p11, float& minX, float& maxX, float& minY,
                             float& maxY)
{
    const float b = -c.z;
    // Solves one axis in the plane of that axis and the depth b: the bounds are the slopes of the
    // two tangent lines from the camera to the circle, times the projection term. With a = 0, b =
    // 5, r = 3 and p = 1, root is 4 and the bounds are -15/20 and 15/20, so -0.75 .. 0.75.
    auto axis = [r, b](float a, float p, float& lo, float& hi) {
        lo = -1.0f;
        hi = 1.0f;
        const float s = a * a + b * b;
        const float d = s - r * r;
        // The negated test also sends a NaN to the whole-screen answer.
        if (!(d > 0.0f))
            return;   // the camera is inside the sphere: the whole screen
        const float root = std::sqrt(d);
        const float e = root * a;
        const float f = b * r;
        const float g = root * b;
        // Equivalent to g + a * r > 0, meaning this tangent points in front of the camera.
        // Otherwise the bound stays at the screen edge; the same holds for the other side, and
        // neither division meets a zero divisor.
        if (s * b > -(e - f) * r)
            lo = std::max(-1.0f, (e - f) * p / (g + a * r));
        if (s * b > (e + f) * r)
            hi = std::min(1.0f, (e + f) * p / (g - a * r));
    };
    axis(c.x, p00, minX, maxX);
    axis(c.y, p11, minY, maxY);
}

uint32_t CParticleLights::Draw(const uint8_t* particles, uint32_t stride, uint32_t count, float radiusScale,
                               float intensity, float falloff, const Matrix44* transform, const SDrawCamera& camera)
{
    // An emitter with more than 1024 particles adds no lights at all, even if few of them are lit.
    if (m_buffer == 0 || count == 0 || particles == nullptr || count > kVertexCapacity / 4)
        return 0;
    SGeometryBuffer* buffer = m_renderer.FindGeometry(m_buffer);
    if (buffer == nullptr)
        return 0;
    CDynamicVertexPool pool(*buffer);
    uint32_t first = 0;
    // Reserves for the worst case, every particle lit; Unlock returns the unused tail.
    auto* out = reinterpret_cast<SParticleLightVertex*>(pool.Lock(4 * count, first));
    if (out == nullptr)
        return 0;

    const Matrix44& v = camera.view;
    const float p00 = camera.projection.m[0][0];
    const float p11 = camera.projection.m[1][1];
    const float p22 = camera.projection.m[2][2];
    const float p32 = camera.projection.m[3][2];
    // The floor keeps a falloff of 0 from dividing by zero and caps k at 255.
    const float k = 1.0f / std::max(falloff, 1.0f / 255.0f);
    const float toUnit = intensity / 255.0f;
    uint32_t lit = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& particle = *reinterpret_cast<const SParticle*>(particles + size_t(i) * stride);
        if ((particle.flags & 1u) == 0)
            continue;
        const float r = radiusScale * particle.size;
        if (!(r > kMinRadius))
            continue;
        const Vec3 centre = transform != nullptr ? transform->TransformPoint(particle.position) : particle.position;
        const Vec3 c = v.TransformPoint(centre);
        // Depth of the sphere's far side, as the camera looks along -z: a centre at z = -10 with r
        // = 2 gives 12. Below 0 the whole sphere is behind the camera; past farDistance the light
        // is skipped even if its centre is nearer.
        const float reach = r - c.z;
        if (!(reach >= 0.0f && reach <= camera.farDistance))
            continue;
        float minX, maxX, minY, maxY;
        ParticleLightScreenRect(c, r, p00, p11, minX, maxX, minY, maxY);
        const float nearZ = c.z + r;
        // Projects the sphere's near side, clip z over clip w with w = -nearZ, so the quad lies at
        // the front of the sphere.
        const float depth = -(nearZ * p22 + p32) / nearZ;
        const float corners[4][2] = {{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}};
        const uint32_t colour = particle.color;
        const float light[4] = {float((colour >> 16) & 0xFF) * toUnit, float((colour >> 8) & 0xFF) * toUnit,
                                float(colour & 0xFF) * toUnit, k};
        // Indexed by lit, not i, so the quads stay packed at the front and the part given back is
        // one tail.
        SParticleLightVertex* quad = out + 4 * lit;
        for (int corner = 0; corner < 4; ++corner)
        {
            const Vec4 world = camera.inverseViewProjection.Transform(Vec4(corners[corner][0], corners[corner][1],
                                                                           depth, 1.0f));
            SParticleLightVertex& vertex = quad[corner];
            // The unprojected point is homogeneous and needs the division by w to become a world
            // position.
            vertex.position[0] = world.x / world.w;
            vertex.position[1] = world.y / world.w;
            vertex.position[2] = world.z / world.w;
            vertex.position[3] = -k / r;
            std::memcpy(vertex.light, light, sizeof(light));
            vertex.centre[0] = c.x;
            vertex.centre[1] = c.y;
            vertex.centre[2] = c.z;
        }
        ++lit;
    }
    pool.Unlock(4 * (count - lit));
    SRenderFrameData& frame = m_renderer.GetMainFrame();
    // The frame's fields are plain integers, hence the atomic_ref. Each Draw of this object stores
    // the same handle, so the order of the stores does not matter.
    std::atomic_ref<uint16_t>(frame.particleLightBuffer).store(m_buffer, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(frame.particleLightCount).fetch_add(lit, std::memory_order_relaxed);
    return lit;
}
