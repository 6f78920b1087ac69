// Mesh particles: every particle of an emitter with a geometry becomes one
// instance of that geometry's first mesh, and each drawn pass of the mesh's
// first chunk one instanced record over all of them.
#include "render/draw/ParticleRenderer.h"
#include "render/DynamicVertexPool.h"
#include "render/RenderList.h"
#include "render/Renderer.h"
#include "render/draw/LitPassConstants.h"
#include "resources/ChunkDrawRecord.h"
#include "resources/MaterialParamOverride.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The instancing block of a chunk's shaders.
constexpr uint32_t kInstancedBlock = 2;
// Bounds the pass loop at the end of DrawMeshParticles: the same index 0 to 2 reads both
// chunk.passes and chunk.shaders, so both tables need at least this many entries.
constexpr uint32_t kMeshPasses = 3;

// Taken per component. DrawMeshParticles uses it to turn an instance's axes into the half size of
// its box along the world axes.
Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The unit vector of v, or zero when its squared length is at most 1e-5.
Vec3 NormalisedOrZero(const Vec3& v)
{
    // Testing the squared length avoids a root for rejected vectors and keeps the division below
    // away from zero. A speed of 0.003 squares to 0.000009 and gives the zero vector; 0.004
    // squares to 0.000016 and is normalised.
    const float lengthSq = v.LengthSq();
    if (lengthSq <= 1e-5f)
        return {0.0f, 0.0f, 0.0f};
    return v / std::sqrt(lengthSq);
}
} // namespace

// Heap sort in place, so no memory is allocated per draw. The order of entries with equal depth is
// not kept. Depths grow towards the viewer and on behind it, so ascending order is far to near:
// -2, -10, 1 becomes -10, -2, 1.
void CParticleRenderer::SortByDepth(SMeshParticleDepth* entries, uint32_t count)
{
    const auto less = [](const SMeshParticleDepth& a, const SMeshParticleDepth& b) { return a.depth < b.depth; };
    std::make_heap(entries, entries + count, less);
    std::sort_heap(entries, entries + count, less);
}

// Builds one instance: rows 0 to 2 are a 3 x 4 matrix with the scaled axes and the position as
// columns, row 3 is the colour. DrawMeshParticles reads the axes back out of these rows for its
// bounds, so a change of layout must be made in both places.
void CParticleRenderer::MakeMeshInstance(const IParticleEmitterData& emitter, const SParticle& particle,
                                         SMeshParticleInstance& out)
{
    const bool worldSpace = emitter.GetWorldSpace();
    const Matrix44 world = emitter.GetWorldMatrix();
    const float size = particle.size;
    Vec3 axes[3];
    // Aligned particles take local X along the velocity and ignore particle.rotation. Because the
    // velocity is normalised after the world transform, the emitter's scale does not reach the
    // axes here; particle.size alone sets the length.
    if (emitter.GetAlignParticle() == 1)
    {
        const Vec3 velocity = worldSpace ? particle.velocity : world.TransformVector(particle.velocity);
        const Vec3 x = NormalisedOrZero(velocity);
        // Perpendicular to the flight and to world Z. Flight along +X gives Y = (0, -1, 0) and Z =
        // (0, 0, -1). Z needs no normalising, as X and Y are already unit length and at right
        // angles.
        const Vec3 y = NormalisedOrZero(Cross(x, Vec3(0.0f, 0.0f, 1.0f)));
        const Vec3 z = Cross(x, y);
        axes[0] = x * size;
        axes[1] = y * size;
        axes[2] = z * size;
    }
    else
    {
        // q = qz qy qx: the rotation about X applies first.
        const Vec3 half = particle.rotation * 0.5f;
        // Half angles in radians, as quaternions need. A rotation of pi/2 about Z gives qz = qw =
        // 0.7071, and the first axis below becomes (0, 1, 0): local X turns onto Y.
        const float cx = std::cos(half.x), sx = std::sin(half.x);
        const float cy = std::cos(half.y), sy = std::sin(half.y);
        const float cz = std::cos(half.z), sz = std::sin(half.z);
        const float qx = sx * cy * cz - cx * sy * sz;
        const float qy = cx * sy * cz + sx * cy * sz;
        const float qz = cx * cy * sz - sx * sy * cz;
        const float qw = cx * cy * cz + sx * sy * sz;
        // The columns of the quaternion's rotation matrix: the images of the
        // local axes.
        axes[0] = Vec3(1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy + qw * qz), 2.0f * (qx * qz - qw * qy));
        axes[1] = Vec3(2.0f * (qx * qy - qw * qz), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz + qw * qx));
        axes[2] = Vec3(2.0f * (qx * qz + qw * qy), 2.0f * (qy * qz - qw * qx), 1.0f - 2.0f * (qx * qx + qy * qy));
        for (Vec3& axis : axes)
        {
            // Size is applied first, then the emitter's matrix for local-space emitters.
            // World-space particles carry a rotation that is already final, so the matrix must not
            // be applied to them again.
            axis = axis * size;
            if (!worldSpace)
                axis = world.TransformVector(axis);
        }
    }
    const Vec3 position = worldSpace ? particle.position : world.TransformPoint(particle.position);
    const uint32_t colour = particle.color;
    // Maps a colour byte to 0..1 and applies the intensity in one factor. Nothing clamps the
    // result, so intensities above 1 give values above 1, in alpha too.
    const float scale = particle.intensity / 255.0f;
    // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha in the top byte.
    // 0xFF804020 at intensity 2 becomes about (1.004, 0.502, 0.251, 2.0).
    const float rgba[4] = {float((colour >> 16) & 0xFF) * scale, float((colour >> 8) & 0xFF) * scale,
                           float(colour & 0xFF) * scale, float(colour >> 24) * scale};
    const Vec3 columns[4] = {axes[0], axes[1], axes[2], position};
    // Writes the column vectors out row by row, so the dot product of row r with (x, y, z, 1) is
    // coordinate r of the transformed vertex.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out.rows[r][c] = columns[c][r];
    for (int c = 0; c < 4; ++c)
        out.rows[3][c] = rgba[c];
}

// Works in stages: depths for every particle, an optional sort, a cull that counts the survivors,
// one locked range of instances with their common bounds, then one record per drawn pass. Each
// early return comes before any record is added, so result is left untouched by it.
void CParticleRenderer::DrawMeshParticles(CRenderList& list, const IParticleEmitterData& emitter,
                                          const SParticleDrawContext& context, SParticleDrawResult& result)
{
    using namespace particle_renderer;
    const uint32_t n = emitter.GetParticleCount();
    SMeshParticleGeometry geometry;
    // The order matters: GetMeshGeometry fills geometry, and its chunk is tested only once that
    // call has succeeded.
    if (n == 0 || !context.drawMeshParticles || context.camera == nullptr || m_meshBuffer == 0 ||
        !emitter.GetMeshGeometry(geometry) || geometry.chunk == nullptr)
        return;
    const SChunkDrawRecord& chunk = *geometry.chunk;

    // Radius of the mesh about its local origin.
    const AABB& box = geometry.meshBox;
    // The farthest box corner from the origin, taking the larger magnitude on each axis. A box
    // from (-1, 0, -2) to (3, 1, 1) gives (3, 1, 2) and a radius of about 3.74. Particles turn
    // about the origin, not the box centre, so this holds for any rotation.
    const Vec3 reach(std::max(std::fabs(box.min.x), std::fabs(box.max.x)),
                     std::max(std::fabs(box.min.y), std::fabs(box.max.y)),
                     std::max(std::fabs(box.min.z), std::fabs(box.max.z)));
    const float radius = reach.Length();

    // Depth list along the camera's back axis.
    std::vector<SMeshParticleDepth>& depths = m_sortBuffers[list.GetIndex() % kSortBufferCount];
    // The buffer is a member that keeps its capacity between draws. Lists whose indices are equal
    // modulo kSortBufferCount share one, so they must not be filled at the same time.
    if (n > depths.capacity())
        depths.reserve(n);
    depths.resize(n);
    const Vec3 back = context.camera->world.GetRow(2);
    // Subtracting the camera's own depth makes the values relative to it: negative in front,
    // positive behind. A particle 10 units ahead has depth -10.
    const float cameraDepth = Dot(context.camera->GetPosition(), back);
    const bool worldSpace = emitter.GetWorldSpace();
    const Matrix44 world = emitter.GetWorldMatrix();
    for (uint32_t k = 0; k < n; ++k)
    {
        const Vec3& local = emitter.GetParticle(k).position;
        const Vec3 position = worldSpace ? local : world.TransformPoint(local);
        depths[k] = {int32_t(k), Dot(position, back) - cameraDepth};
    }
    // The first pass decides for all passes, since they draw the same instance range. For any
    // other list the particles stay in emitter order.
    if (chunk.passes[0].renderList == int32_t(particle_renderer::kListTranslucent))
        SortByDepth(depths.data(), n);

    // Cull what lies behind the camera by more than the mesh can reach.
    uint32_t m = 0;
    for (SMeshParticleDepth& entry : depths)
    {
        // With radius 2 and size 0.5 a particle is kept until it is more than 1 unit behind the
        // camera. Culled entries are marked with -1 rather than removed, which leaves the sorted
        // order alone.
        if (entry.depth <= radius * emitter.GetParticle(uint32_t(entry.index)).size)
            ++m;
        else
            entry.index = -1;
    }
    if (m == 0)
        return;

    SGeometryBuffer* buffer = m_renderer.FindGeometry(m_meshBuffer);
    if (buffer == nullptr)
        return;
    CDynamicVertexPool pool(*buffer);
    uint32_t first = 0;
    // Asks for room for exactly the m survivors; first receives where the range starts and becomes
    // each record's startInstance.
    auto* out = reinterpret_cast<SMeshParticleInstance*>(pool.Lock(m, first));
    if (out == nullptr)
        return;
    const Vec3 centre = box.GetCenter();
    const Vec3 half = (box.max - box.min) * 0.5f;
    AABB bounds = AABB::Empty();
    for (const SMeshParticleDepth& entry : depths)
    {
        // Skips the same entries the cull did not count, so exactly m instances are written to the
        // locked range.
        if (entry.index < 0)
            continue;
        SMeshParticleInstance instance;
        MakeMeshInstance(emitter, emitter.GetParticle(uint32_t(entry.index)), instance);
        std::memcpy(out++, &instance, sizeof(instance));
        const Vec3 x(instance.rows[0][0], instance.rows[1][0], instance.rows[2][0]);
        const Vec3 y(instance.rows[0][1], instance.rows[1][1], instance.rows[2][1]);
        const Vec3 z(instance.rows[0][2], instance.rows[1][2], instance.rows[2][2]);
        const Vec3 t(instance.rows[0][3], instance.rows[1][3], instance.rows[2][3]);
        // The box centre carried through the instance's matrix.
        const Vec3 c = x * centre.x + y * centre.y + z * centre.z + t;
        // Half size of the smallest world-aligned box around the turned mesh box. For half sizes
        // of 1 turned 45 degrees about Z it is (1.414, 1.414, 1).
        const Vec3 e = Abs(x) * half.x + Abs(y) * half.y + Abs(z) * half.z;
        bounds.AddPoint(c - e);
        bounds.AddPoint(c + e);
    }
    pool.Unlock(0);
    result.meshInstances = m;

    for (uint32_t k = 0; k < kMeshPasses; ++k)
    {
        const SChunkDrawRecord::SPass& pass = chunk.passes[k];
        // A pass without a render list or without a first shader variant in the instanced block is
        // not drawn.
        if (pass.renderList == 0 || chunk.shaders[kInstancedBlock][k][0] == 0)
            continue;
        const bool lit = (pass.drawFlags & kPassLitByLights) != 0;
        alignas(16) uint8_t lights[kLightBlockBytes] = {};
        uint32_t lightValue = 0;
        // One light query covers the bounds of all instances together, so every particle of the
        // emitter gets the same lights. Without hooks the value stays 0 and the light block
        // zeroed.
        if (lit && context.hooks != nullptr)
            lightValue = context.hooks->GetLightsForBounds(list.GetIndex(), lights, bounds, emitter.GetRenderLayer());
        // The low two bits of the light value pick one of four variants: 6 gives variant 2. Unlit
        // passes take variant 0.
        const uint16_t shader = chunk.shaders[kInstancedBlock][k][lit ? lightValue & 3 : 0];

        SDrawRecord& record = *list.AddItem();
        // Bit 0 is set on every record and bit 1 is copied from the pass, so the flags are 1 or 3.
        record.flags = 1u + (pass.drawFlags & 2u);
        std::memcpy(record.boundsMin, &bounds.min, sizeof(record.boundsMin));
        std::memcpy(record.boundsMax, &bounds.max, sizeof(record.boundsMax));
        record.geometry = geometry.vertexBuffer;
        record.instanceGeometry = m_meshBuffer;
        record.baseVertex = int32_t(chunk.baseVertex);
        record.startIndex = chunk.startIndex;
        record.count = chunk.indexCount;
        record.startInstance = first;
        record.instanceCount = m;
        record.bucket = uint32_t(pass.renderList);
        record.depthBias = float(chunk.drawValue);
        record.shaderProgram = shader;
        record.blendState = pass.blendCode;
        record.depthStencilState = pass.depthCode;
        record.rasterizerState = pass.rasterCode;
        for (uint32_t slot = 0; slot < 11 && slot < kPixelTextureSlots; ++slot)
            if (chunk.textures[slot] != 0)
                record.pixelTextures[slot] = chunk.textures[slot];
        record.sortKey = 0;
        ++result.meshRecords;
        result.added = true;

        // The record is already complete and counted here; without lights or material constants it
        // simply gets no constant block.
        if (!lit && geometry.constantCount == 0)
            continue;
        // The chunk's material parameters (its colouring ...), as a static
        // mesh of the same material writes them; the lit pass's light terms.
        record.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(shader));
        for (uint32_t c = 0; c < geometry.constantCount; ++c)
            list.SetObjectConstant(geometry.constants[c].index, &geometry.constants[c].value);
        if (lit)
        {
            const float strength = 1.0f;
            list.SetShaderConstant(kConstantDirectionalStrength, &strength, sizeof(strength));
            // The local lights are written only when the light value says the block holds some.
            if (lightValue & kLightsInBlock)
                list.SetShaderConstant(kConstantLocalLights, lights, kLightBlockBytes);
        }
        list.EndShaderConstants();
    }
}
