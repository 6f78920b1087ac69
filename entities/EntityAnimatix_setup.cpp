// The Animatix panel's canvas layout, read once from the "(cpu)" form of its
// mesh, and the mesh held for drawing onto it.
#include "entities/EntityAnimatix.h"

#include "core/Geometry2D.h"
#include "core/HalfFloat.h"
#include "entities/AnimatixManager.h"
#include "entities/EntityContext.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "world/World.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Starting value for the minimum and maximum searches, so that the first finite coordinate
// replaces it.
constexpr float kLargest = 3.4028235e38f;
constexpr float kEpsilon = 1e-7f;

// Where the mesh vertex (format 0) keeps its first texture coordinate: two
// halves, u in the low bits (bytes 16 to 19 hold the vertex colour).
constexpr size_t kTexCoordOffset = 24;

// Position and texture coordinate (u, 1 - v) of a 32-byte vertex; false
// when either is not finite (damaged data: such a triangle is left out).
bool ReadVertex(const uint8_t vertex[32], Vec3& position, Vec2& uv)
{
    float xyz[3];
    std::memcpy(xyz, vertex, sizeof(xyz));
    position = Vec3(xyz[0], xyz[1], xyz[2]);
    uint32_t word;
    std::memcpy(&word, vertex + kTexCoordOffset, sizeof(word));
    // The v axis is turned over: a stored v of 0.25 becomes 0.75. Both mesh readers go through
    // here, so the pick set, the outline and the boxes agree on its direction.
    uv = Vec2(HalfToFloat(uint16_t(word & 0xFFFFu)), 1.0f - HalfToFloat(uint16_t(word >> 16)));
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]) && std::isfinite(uv.x) &&
           std::isfinite(uv.y);
}

// Inverse of the 3x3 matrix by cofactors; false when |det| < 1e-7.
bool Invert3x3(const float m[3][3], float out[3][3])
{
    // The first row's cofactors serve twice: summed with that row they give the determinant, and
    // scaled they become the first column of the inverse.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // Written as a negated >= so that a NaN determinant is refused too; out is then left
    // unwritten.
    if (!(std::fabs(det) >= kEpsilon))
        return false;
    const float inv = 1.0f / det;
    out[0][0] = c00 * inv;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out[1][0] = c01 * inv;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out[2][0] = c02 * inv;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return true;
}

// The unit square, the outline of a canvas without a usable mesh.
void UnitSquare(TDynArray<Vec2>& outline)
{
    outline.Clear();
    outline.PushBack(Vec2(0.0f, 0.0f));
    outline.PushBack(Vec2(1.0f, 0.0f));
    outline.PushBack(Vec2(1.0f, 1.0f));
    outline.PushBack(Vec2(0.0f, 1.0f));
}
} // namespace

void CEntityAnimatix::Setup(const String& objectName, const String& meshName, const String& chunkGroupName,
                            bool renderOnMesh)
{
    // ReadCanvas can return before it replaces these, so the layout fields all start with usable
    // values.
    UnitSquare(m_outline);
    m_uvToLocal = Matrix44::Identity();
    // Until the mesh says otherwise the canvas is the unit square in the
    // z = 0 plane, which the identity matrix maps it onto.
    m_uvBox = AABB(Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 1.0f, 0.0f));
    m_plane = Vec4(0.0f, 0.0f, -1.0f, 0.0f);
    m_meshName = meshName;
    m_chunkGroupName = chunkGroupName;
    m_chunkGroupBoxes.Clear();

    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    CGeometryRes* cpu = nullptr;
    if (!meshName.IsEmpty() && manager != nullptr)
        cpu = manager->Get(CPath(meshName + "(CPU)"));
    // A resource whose metadata did not load is given back at once and then treated like a missing
    // mesh.
    if (cpu != nullptr && !cpu->IsMetadataLoaded())
    {
        cpu->Release();
        cpu = nullptr;
    }
    if (cpu != nullptr)
    {
        ReadCanvas(*cpu);
        ReadChunkGroupBoxes(*cpu);
        cpu->Release();
    }

    // The object is made from the outline, so this must follow ReadCanvas. SetRenderOnMesh looks
    // the mesh up by the names stored above.
    m_object = Manager().CreateWorldObject(objectName, m_outline);
    SetRenderOnMesh(renderOnMesh);
}

void CEntityAnimatix::ReadCanvas(const CGeometryRes& cpu)
{
    uint32_t total = 0;
    for (uint32_t chunk = 0; chunk < cpu.GetChunkCount(); ++chunk)
        total += cpu.GetChunkTriangleCount(chunk);
    // Two attributes for each triangle: one vector holds the u of its three corners, the other the
    // v.
    m_pickSet.Init(int32_t(total), 2);

    std::vector<Vec2> uvs;
    std::vector<Vec3> positions;
    uvs.reserve(size_t(total) * 3);
    positions.reserve(size_t(total) * 3);
    // Indices of the extreme corners; ties keep the earliest.
    size_t minU = 0, minV = 0, maxU = 0, maxV = 0;
    float lowU = kLargest, lowV = kLargest, highU = -kLargest, highV = -kLargest;
    // Runs on across the chunks and advances for unusable triangles too, so every slot of the pick
    // set is filled.
    int32_t index = 0;
    for (uint32_t chunk = 0; chunk < cpu.GetChunkCount(); ++chunk)
        for (uint32_t triangle = 0; triangle < cpu.GetChunkTriangleCount(chunk); ++triangle, ++index)
        {
            uint8_t vertices[3][32];
            Vec3 p[3];
            Vec2 uv[3];
            bool usable = cpu.GetTriangle(chunk, triangle, vertices);
            for (int k = 0; k < 3 && usable; ++k)
                usable = ReadVertex(vertices[k], p[k], uv[k]);
            if (!usable)
            {
                // Data shorter than its description, or not finite: a
                // degenerate triangle, which no ray hits, keeps the indices
                // in step.
                const Vec3 none[2] = {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f)};
                m_pickSet.SetTriangle(index, none[0], none[0], none[0], none);
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                // Both lists grow together, so an index found by texture coordinate also finds the
                // corner's mesh position.
                const size_t at = uvs.size();
                if (uv[k].x < lowU)
                    lowU = uv[k].x, minU = at;
                if (uv[k].y < lowV)
                    lowV = uv[k].y, minV = at;
                if (uv[k].x > highU)
                    highU = uv[k].x, maxU = at;
                if (uv[k].y > highV)
                    highV = uv[k].y, maxV = at;
                uvs.push_back(uv[k]);
                positions.push_back(p[k]);
            }
            // Grouped by component, not by corner: (0, 0), (1, 0), (0, 1) give (0, 1, 0) for u and
            // (0, 0, 1) for v.
            const Vec3 attributes[2] = {Vec3(uv[0].x, uv[1].x, uv[2].x), Vec3(uv[0].y, uv[1].y, uv[2].y)};
            m_pickSet.SetTriangle(index, p[0], p[1], p[2], attributes);
        }
    // Corners arrive in threes, so this means that no triangle was usable; the defaults from Setup
    // then stand.
    if (uvs.size() < 3)
        return;

    m_uvBox = AABB(Vec3(lowU, lowV, 0.0f), Vec3(highU, highV, 0.0f));
    // The baseline A to B joins the extremes of the wider axis, which keeps the fit numerically
    // steady. With u from 0 to 2 and v from 0 to 1 it runs along u; equal extents choose v.
    const bool alongU = (highU - lowU) > (highV - lowV);
    const size_t a = alongU ? minU : minV;
    const size_t b = alongU ? maxU : maxV;
    const Vec2 A = uvs[a], B = uvs[b];
    size_t c = 0;
    float best = 0.0f;
    for (size_t i = 0; i < uvs.size(); ++i)
    {
        // Twice the area of the triangle A, B and this corner; the largest marks the corner
        // farthest from the baseline.
        const float area = std::fabs((uvs[i].y - A.y) * (B.x - A.x) - (uvs[i].x - A.x) * (B.y - A.y));
        if (area > best)
            best = area, c = i;
    }
    const Vec2 C = uvs[c];

    const Vec3 e1 = positions[b] - positions[a];
    const Vec3 e2 = positions[c] - positions[a];
    // The order e2, e1 points the normal opposite to the depth axis below. Positions (0, 0, 0),
    // (1, 0, 0), (0, 1, 0) for a, b, c give (0, 0, -1), like the default plane. Positions on one
    // line fall back to the x axis.
    const Vec3 normal = Cross(e2, e1);
    const float normalLength = normal.Length();
    const Vec3 n = normalLength > kEpsilon ? normal / normalLength : Vec3(1.0f, 0.0f, 0.0f);
    m_plane = Vec4(n.x, n.y, n.z, -Dot(n, positions[a]));

    const float u[3][3] = {{A.x, A.y, 1.0f}, {B.x, B.y, 1.0f}, {C.x, C.y, 1.0f}};
    float inverse[3][3];
    // The determinant is twice the signed area of A, B, C, so a layout collapsed to a line ends
    // here. The matrix and outline keep their defaults, while the UV box and plane are already
    // set.
    if (!Invert3x3(u, inverse))
        return;
    const Vec3 p[3] = {positions[a], positions[b], positions[c]};
    // Solves (u, v, 1) x rows = position for the three corners. Row 0 is the move per unit of u,
    // row 1 per unit of v, row 2 the place of (0, 0). If (0, 0), (1, 0), (0, 1) lie at (0, 0, 0),
    // (2, 0, 0), (0, 1, 0), then (0.5, 0.5) lands at (1, 0.5, 0).
    Vec3 rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r] = p[0] * inverse[r][0] + p[1] * inverse[r][1] + p[2] * inverse[r][2];
    const Vec3 depth = Cross(e1, e2);
    const float depthLength = depth.Length();
    const Vec3 d = depthLength > kEpsilon ? depth / depthLength : depth;
    m_uvToLocal = Matrix44(rows[0].x, rows[0].y, rows[0].z, 0.0f,
                           rows[1].x, rows[1].y, rows[1].z, 0.0f,
                           d.x, d.y, d.z, 0.0f,
                           rows[2].x, rows[2].y, rows[2].z, 1.0f);

    // The hull spans all the corners read, so a canvas of separate pieces gets one convex outline
    // with the gaps filled.
    Polygon2D points;
    for (const Vec2& uv : uvs)
        points.PushBack(uv);
    ComputeConvexHull2D(points, m_outline);
}

void CEntityAnimatix::ReadChunkGroupBoxes(const CGeometryRes& cpu)
{
    // A box is pushed even for a group with nothing readable, so box indices match the group
    // order; such a box stays inverted, its min above its max.
    for (const SGeometryMesh& group : cpu.GetMeshes())
    {
        AABB box(Vec3(kLargest, kLargest, 0.0f), Vec3(-kLargest, -kLargest, 0.0f));
        // Subtracting firstChunk keeps the test right even where firstChunk + chunkCount would
        // wrap.
        for (uint32_t chunk = group.firstChunk; chunk - group.firstChunk < group.chunkCount; ++chunk)
            for (uint32_t triangle = 0; triangle < cpu.GetChunkTriangleCount(chunk); ++triangle)
            {
                uint8_t vertices[3][32];
                if (!cpu.GetTriangle(chunk, triangle, vertices))
                    continue;
                for (int k = 0; k < 3; ++k)
                {
                    Vec3 position;
                    Vec2 uv;
                    // Only the bad vertex is skipped here, whereas ReadCanvas leaves out its whole
                    // triangle.
                    if (!ReadVertex(vertices[k], position, uv))
                        continue;
                    box.min.x = std::fmin(box.min.x, uv.x);
                    box.min.y = std::fmin(box.min.y, uv.y);
                    box.max.x = std::fmax(box.max.x, uv.x);
                    box.max.y = std::fmax(box.max.y, uv.y);
                }
            }
        m_chunkGroupBoxes.PushBack(box);
    }
}

void CEntityAnimatix::ReleaseMesh()
{
    if (m_mesh != nullptr)
        m_mesh->Release();
    m_mesh = nullptr;
}

void CEntityAnimatix::SetRenderOnMesh(bool on)
{
    // Asking for the present state does nothing, so the mesh is not fetched again.
    if ((m_renderOnMesh != 0) == on)
        return;
    m_renderOnMesh = on ? 1 : 0;
    ReleaseMesh();
    m_selected.Clear();
    if (!on)
        return;
    m_meshBounds = AABB::Empty();
    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    CGeometryRes* mesh = manager != nullptr && !m_meshName.IsEmpty() ? manager->Get(CPath(m_meshName)) : nullptr;
    bool selected = false;
    if (mesh != nullptr && mesh->IsMetadataLoaded())
    {
        const std::vector<SGeometryMesh>& groups = mesh->GetMeshes();
        m_selected.Resize(uint32_t(groups.size()));
        m_selected.ClearAll();
        for (uint32_t g = 0; g < groups.size(); ++g)
        {
            // All groups of a matching name are taken, not just the first; the bit number is the
            // group's index.
            if (!m_chunkGroupName.IsEmpty() && !(groups[g].name == m_chunkGroupName))
                continue;
            m_selected.Set(g);
            m_meshBounds.AddPoint(groups[g].bounds.min);
            m_meshBounds.AddPoint(groups[g].bounds.max);
            selected = true;
        }
    }
    if (selected)
    {
        // The reference obtained from Get passes to m_mesh, and ReleaseMesh gives it back.
        m_mesh = mesh;
        return;
    }
    // A mesh that is missing, did not load or has no group of that name is
    // not drawn onto: the panel shows flat.
    if (mesh != nullptr)
        mesh->Release();
    m_selected.Clear();
    m_meshBounds = AABB::Empty();
    // With the flag down again, a later call with true gets past the early return and retries.
    m_renderOnMesh = 0;
}
