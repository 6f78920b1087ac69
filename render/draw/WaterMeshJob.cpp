/*
 * Builds a water mesh from a fine central square and two coarser rings around it, then saves it
 * with a text description. Run() calls Build() first, because FileImage() and MetaText() only read
 * the vertex and index arrays it fills. Strip() lays the grid patches, Seam() joins patches whose
 * cells differ four to one, and EdgePass() comes last since it rewrites vertices the other two
 * appended.
 */
#include "render/draw/WaterMeshJob.h"

#include "core/HalfFloat.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetaText.h"

#include <algorithm>
#include <cmath>

using namespace water_mesh;

CJobGenerateWater::CJobGenerateWater(CFileSystem& files, const String& path, const String& material,
                                     const Vec3& scale0, const Vec3& scale1, const int32_t centre[2], float z,
                                     float farDistance, std::function<uint32_t()> stamp)
    : m_files(files), m_path(path), m_material(material), m_centre(float(centre[0]), float(centre[1]), z),
      m_scale0(scale0), m_scale1(scale1), m_far(farDistance), m_stamp(std::move(stamp))
{
    m_vertices.reserve(kVertexCount);
    m_indices.reserve(water_mesh::kIndexCount);
}

void CJobGenerateWater::TexCoords(SWaterVertex& vertex) const
{
    // Derived from the vertex's current x and y, so this must run again whenever they change, as
    // EdgePass() does.
    vertex.uv0[0] = FloatToHalf(m_scale0.x * vertex.x);
    vertex.uv0[1] = FloatToHalf(m_scale0.y * vertex.y);
    vertex.uv1[0] = FloatToHalf(m_scale1.x * vertex.x);
    vertex.uv1[1] = FloatToHalf(m_scale1.y * vertex.y);
}

void CJobGenerateWater::Vertex(float x, float y)
{
    SWaterVertex vertex{x, y, m_centre.z, {0, 0}, {0, 0}, 1.0f, 2.0f};
    TexCoords(vertex);
    m_vertices.push_back(vertex);
}

// Appends rows * (columns + 1) * 2 vertices: each row has its own bottom and top points, and
// neighbouring rows share none. c is the patch's centre, sx and sy its full size.
void CJobGenerateWater::Strip(uint32_t columns, uint32_t rows, const Vec3& c, float sx, float sy)
{
    for (uint32_t i = 0; i < rows; ++i)
    {
        const float y0 = float(i) / float(rows) - 0.5f;
        const float y1 = float(i + 1) / float(rows) - 0.5f;
        for (uint32_t j = 0; j <= columns; ++j)
        {
            const float x = float(j) / float(columns) - 0.5f;
            const uint32_t n = uint32_t(m_vertices.size());
            // The first column has no cell to close. From the second on, n - 2 and n - 1 are the
            // previous column's bottom and top, n and n + 1 the pair pushed just below.
            if (j > 0)
                for (uint32_t v : {n - 2, n, n - 1, n, n + 1, n - 1})
                    m_indices.push_back(uint16_t(v));
            Vertex(c.x + sx * x, c.y + sy * y0);
            Vertex(c.x + sx * x, c.y + sy * y1);
        }
    }
}

// The five points of a fan lie on one line, so its three triangles have no area until vertices are
// moved. They tie four fine edges to the single coarse edge beside them. a and b count fine cells
// and must be multiples of 4, or the last fan would run past the border.
void CJobGenerateWater::Seam(uint32_t a, uint32_t b, const Vec3& c, float sx, float sy)
{
    // Bottom and top borders, then left and right; each fan of five points
    // on the border, wound to face up.
    for (int side = 0; side < 4; ++side)
    {
        const bool horizontal = side < 2;
        const uint32_t cells = horizontal ? a : b;
        const float border = side % 2 == 0 ? -0.5f : 0.5f;
        // Bottom and right fans are wound one way, top and left the other.
        const bool reversed = side == 0 || side == 3;
        for (uint32_t s = 0; s < cells; s += 4)
        {
            const uint32_t n = uint32_t(m_vertices.size());
            for (uint32_t k = 0; k < 5; ++k)
            {
                // With 96 cells over 48 units the first fan runs from -24 to -22: four steps of
                // 0.5 against one coarse cell of 2.
                const float t = float(s + k) / float(cells) - 0.5f;
                if (horizontal)
                    Vertex(c.x + sx * t, c.y + sy * border);
                else
                    Vertex(c.x + sx * border, c.y + sy * t);
            }
            for (uint32_t k = 1; k <= 3; ++k)
            {
                const uint16_t first = uint16_t(n + k), second = uint16_t(n + k + 1);
                m_indices.push_back(uint16_t(n));
                m_indices.push_back(reversed ? second : first);
                m_indices.push_back(reversed ? first : second);
            }
        }
    }
}

void CJobGenerateWater::EdgePass()
{
    for (SWaterVertex& vertex : m_vertices)
    {
        const float ax = std::fabs(vertex.x);
        const float ay = std::fabs(vertex.y);
        // The fade runs from 160 to 205 and is squared below: at ax = 182.5 with a small ay it
        // gives 0.5, then 0.25.
        if (ax > 160.0f)
            vertex.weight = 1.0f - std::clamp((ax - 160.0f) / 45.0f, 0.0f, 1.0f);
        if (ay > 160.0f)
            vertex.weight *= 1.0f - std::clamp((ay - 160.0f) / 45.0f, 0.0f, 1.0f);
        if (ax > 160.0f || ay > 160.0f)
            vertex.weight *= vertex.weight;
        if (ax > 205.0f || ay > 205.0f)
            vertex.weight = 0.0f;
        if (ax > 210.0f || ay > 210.0f)
        {
            // The outermost vertices move out along their own direction to a circle of radius
            // m_far + 10. One coordinate exceeds 210 here, so length is never zero.
            const float length = std::sqrt(vertex.x * vertex.x + vertex.y * vertex.y);
            const float scale = (m_far + 10.0f) / length;
            vertex.x *= scale;
            vertex.y *= scale;
            vertex.z = 0.0f;
            TexCoords(vertex);
        }
    }
}

void CJobGenerateWater::Build()
{
    m_vertices.clear();
    m_indices.clear();
    const Vec3& c = m_centre;
    // Cells are 0.5 units here, 2 in the first ring and 8 in the second. All patches and seams
    // together make 34200 vertices, which 16-bit indices can address; finer patches must stay
    // below 65536.
    Strip(96, 96, c, 48, 48);
    // The top and bottom strips span the ring's full width of 144, so the left and right ones fill
    // only the 48 units between them.
    Strip(72, 24, c + Vec3(0, 48, 0), 144, 48);
    Strip(72, 24, c - Vec3(0, 48, 0), 144, 48);
    Strip(24, 24, c - Vec3(48, 0, 0), 48, 48);
    Strip(24, 24, c + Vec3(48, 0, 0), 48, 48);
    Seam(96, 96, c, 48, 48);
    Strip(54, 18, c + Vec3(0, 144, 0), 432, 144);
    Strip(54, 18, c - Vec3(0, 144, 0), 432, 144);
    Strip(18, 18, c - Vec3(144, 0, 0), 144, 144);
    Strip(18, 18, c + Vec3(144, 0, 0), 144, 144);
    Seam(72, 72, c, 144, 144);
    EdgePass();
}

std::vector<uint8_t> CJobGenerateWater::FileImage() const
{
    // The timer counter is used only when no stamp function was given.
    const uint32_t stamp = m_stamp ? m_stamp() : uint32_t(QNSys::GetTimerCounter());
    return CGeometryCpuData::Write(water_mesh::kVertexFormat, stamp, m_vertices.data(),
                                   m_vertices.size() * sizeof(SWaterVertex), m_indices.data(),
                                   m_indices.size() * sizeof(uint16_t));
}

String CJobGenerateWater::MetaText() const
{
    return FormatWaterMetaText(uint32_t(m_vertices.size()), uint32_t(m_indices.size()),
                               uint32_t(m_indices.size() / 3), m_material);
}

bool CJobGenerateWater::Run()
{
    Build();
    const std::vector<uint8_t> image = FileImage();
    m_files.SaveBufferAtomically(String::Format("%s.qnm", m_path.GetText()), image.data(), uint32_t(image.size()));
    const String meta = MetaText();
    m_files.SaveBufferAtomically(String::Format("%s.meta", m_path.GetText()), meta.GetText(),
                                 uint32_t(meta.Length()));
    return true;
}
