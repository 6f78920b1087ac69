// Generation: the spawn geometry's parts rasterised, every element's
// instances scattered over them with the seeded sequence, each batch's
// storage built. The same seed, spawn geometry, meshes and elements give the
// same instances in the same order.
#include "scene/graph/FoliageGraph.h"

#include "core/MessageSink.h"
#include "scene/foliage/FoliageResources.h"
#include "scene/foliage/QuadTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// These single-precision values of two pi and pi enter every instance's rotation, so their exact
// digits matter to the result.
constexpr float kFullTurn = 6.28318548f;
constexpr float kHalfTurn = 3.14159274f;

float LerpHeight(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Detects samples that no triangle covered, whose normal keeps its zero default.
bool IsZeroNormal(const Vec3& n)
{
    return std::fabs(n.x) <= 1e-7f && std::fabs(n.y) <= 1e-7f && std::fabs(n.z) <= 1e-7f;
}

// A vector too short to divide by is returned unchanged, so callers can get a result that is not
// of unit length.
Vec3 Normalised(const Vec3& v)
{
    const float length = v.Length();
    return length > 1e-7f ? v / length : v;
}

// The position is the first 12 bytes of the vertex. Copying bytes avoids reading floats from an
// array that need not be aligned for them.
Vec3 ReadPosition(const uint8_t vertex[32])
{
    Vec3 p;
    std::memcpy(&p.x, vertex, 4);
    std::memcpy(&p.y, vertex + 4, 4);
    std::memcpy(&p.z, vertex + 8, 4);
    return p;
}

// "vegetation_NAME.tga" with NAME kept to [A-Za-z0-9_-]; "*" is "star".
std::string DebugImageName(const String& name)
{
    std::string safe;
    if (std::strcmp(name.GetText(), "*") == 0)
        safe = "star";
    else
        for (const char* p = name.GetText(); *p != 0; ++p)
        {
            // Path separators and dots turn into underscores, which keeps the file inside the
            // debug folder: "part/01" gives "vegetation_part_01.tga".
            const char c = *p;
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '-';
            safe += keep ? c : '_';
        }
    return "vegetation_" + safe + ".tga";
}

// An uncompressed 32-bit TGA of the weights, grey and opaque, in sample
// order. Nothing when the file cannot be created.
void WriteDebugImage(const std::filesystem::path& file, const CSpawnRaster& raster)
{
    std::ofstream out(file, std::ios::binary);
    if (!out)
        return;
    // Type 2 is uncompressed true colour. Sizes are 16-bit, low byte first: a width of 300 is
    // stored as 0x2C, 0x01. Descriptor 8 means eight alpha bits and a bottom-left origin, so row
    // 0, the lowest y, appears at the bottom.
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(raster.GetWidth() & 0xFF);
    header[13] = uint8_t(raster.GetWidth() >> 8);
    header[14] = uint8_t(raster.GetHeight() & 0xFF);
    header[15] = uint8_t(raster.GetHeight() >> 8);
    header[16] = 32;
    header[17] = 8;
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<uint8_t> pixels;
    pixels.reserve(raster.GetSamples().size() * 4);
    for (const SSpawnSample& sample : raster.GetSamples())
    {
        // The clamp keeps the conversion to a byte in range; a weight of 0.5 gives 127.
        const float w = std::min(std::max(sample.weight, 0.0f), 1.0f);
        const uint8_t level = uint8_t(w * 255.0f);
        pixels.insert(pixels.end(), {level, level, level, 0xFF});
    }
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
}
} // namespace

// Everything that can fail comes first; from BuildBatches on, the old state is replaced. Parts are
// then rasterised one at a time and scattered over by their elements, and the storages are built
// last, when the bounds of all parts are known.
bool CFoliageGraph::Generate(const SFoliageGenerateOptions& options)
{
    if (m_resources == nullptr)
        return false;
    std::unique_ptr<IFoliageSpawnGeometry> geometry = m_resources->LoadSpawnGeometry(m_spawnGeometry + "(CPU)");
    if (geometry == nullptr)
        return false;
    BuildBatches();

    // Distinct part names in the order of their first element. That order decides which part uses
    // the random sequence first, so it must not be sorted. Elements with an empty name spawn
    // nothing.
    std::vector<String> names;
    for (const CGraphItem* block : m_blocks)
        if (const auto* element = dynamic_cast<const CFoliageElement*>(block))
            if (!element->m_spawnMesh.IsEmpty() &&
                std::find(names.begin(), names.end(), element->m_spawnMesh) == names.end())
                names.push_back(element->m_spawnMesh);

    // One new storage per batch, in sorted order, keeps storage j paired with batch j as
    // IsDrawable expects.
    ClearStorages();
    for (uint32_t i = 0; i < m_batches.Count(); ++i)
        m_storages.PushBack(new CQuadTree());

    // One counter runs through all parts, batches and elements. Changing one element can therefore
    // change the instances of those scattered after it, even when their own settings stay the
    // same.
    int32_t counter = m_seed;
    AABB bounds = AABB::Empty();
    for (const String& name : names)
    {
        const CSpawnRaster raster = RasterizeSpawnArea(*geometry, name, bounds, options);
        // Elements are visited by batch and then by block, which also fixes the random sequence.
        // Those without a loaded mesh have index -1 and match no batch.
        for (uint32_t j = 0; j < m_batches.Count(); ++j)
            for (const CGraphItem* block : m_blocks)
            {
                const auto* element = dynamic_cast<const CFoliageElement*>(block);
                if (element != nullptr && element->m_spawnMesh == name && element->m_batchIndex == int32_t(j))
                    SpawnElement(*element, counter, raster, *m_storages[j]);
            }
    }
    for (uint32_t j = 0; j < m_batches.Count(); ++j)
    {
        // The mesh needs no null check, because BuildBatches makes batches only for loaded meshes.
        const IFoliageMesh* mesh = m_meshes[uint32_t(m_batches[j].mesh)].mesh;
        m_storages[j]->Build(bounds, mesh->GetChunkBounds());
    }
    return true;
}

// Works in two passes over the chunks: the first gathers the area of the matching parts to size
// the raster, the second draws their triangles. On success it widens bounds, which collects the
// areas of all parts; on an empty return it leaves bounds alone.
CSpawnRaster CFoliageGraph::RasterizeSpawnArea(const IFoliageSpawnGeometry& geometry, const String& name,
                                               AABB& bounds, const SFoliageGenerateOptions& options) const
{
    const bool every = std::strcmp(name.GetText(), "*") == 0;
    std::vector<IFoliageSpawnGeometry::SPart> parts;
    AABB area = AABB::Empty();
    for (uint32_t i = 0; i < geometry.GetPartCount(); ++i)
    {
        IFoliageSpawnGeometry::SPart part = geometry.GetPart(i);
        if (!every && !(part.name == name))
            continue;
        // The second test stops a part whose chunk range runs past the geometry's chunks.
        for (uint32_t c = part.firstChunk; c < part.firstChunk + part.chunkCount && c < geometry.GetChunkCount(); ++c)
        {
            const AABB box = geometry.GetChunkBounds(c);
            area.AddPoint(box.min);
            area.AddPoint(box.max);
        }
        parts.push_back(part);
    }
    // Without a matching chunk the box is still inverted. The empty raster has no rows, so
    // SpawnElement then adds nothing and takes no random numbers.
    if (area.min.x > area.max.x)
        return CSpawnRaster();
    // Written as a negated "inside" test so that a NaN limit is refused too. It has to come before
    // the conversions to int32_t below.
    if (!(area.min.x >= -kFoliagePositionLimit && area.min.y >= -kFoliagePositionLimit &&
          area.max.x <= kFoliagePositionLimit && area.max.y <= kFoliagePositionLimit))
    {
        ReportMessage("Foliage spawn geometry %s: part \"%s\" lies beyond +-%g units; it spawns nothing",
                      m_spawnGeometry.GetText(), name.GetText(), double(kFoliagePositionLimit));
        return CSpawnRaster();
    }
    // Rounding outwards to whole units makes the raster cover the whole area: x from -3.2 to 4.5
    // gives x0 = -4, xEnd = 5 and 18 columns.
    const int32_t x0 = int32_t(std::floor(area.min.x));
    const int32_t y0 = int32_t(std::floor(area.min.y));
    const int32_t xEnd = int32_t(std::ceil(area.max.x));
    const int32_t yEnd = int32_t(std::ceil(area.max.y));
    CSpawnRaster raster((xEnd - x0) * 2, (yEnd - y0) * 2, x0, y0);
    float zLow = area.min.z;
    float zHigh = area.max.z;
    for (const IFoliageSpawnGeometry::SPart& part : parts)
        for (uint32_t c = part.firstChunk; c < part.firstChunk + part.chunkCount && c < geometry.GetChunkCount(); ++c)
            for (uint32_t t = 0; t < geometry.GetChunkTriangleCount(c); ++t)
            {
                uint8_t vertices[3][32];
                if (!geometry.GetTriangle(c, t, vertices))
                    continue;
                Vec3 p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = ReadPosition(vertices[k]);
                const Vec3 cross = Cross(p[1] - p[0], p[2] - p[0]);
                const float length = cross.Length();
                // A triangle without area gets an arbitrary unit normal, since a zero normal would
                // mark its samples as uncovered.
                const Vec3 normal = length > 1e-7f ? cross / length : Vec3(1.0f, 0.0f, 0.0f);
                CSpawnRaster::SVertex raster3[3];
                for (int k = 0; k < 3; ++k)
                {
                    // Two samples per unit: with x0 = -4, a vertex at x = -2.5 lands on column 3.
                    raster3[k].x = (p[k].x - float(x0)) * 2.0f;
                    raster3[k].y = (p[k].y - float(y0)) * 2.0f;
                    // The density weight is byte 17 of the vertex, scaled to 0..1: 51 gives 0.2.
                    raster3[k].attributes.weight = float(vertices[k][17]) / 255.0f;
                    raster3[k].attributes.height = p[k].z;
                    raster3[k].attributes.normal = normal;
                    zLow = std::min(zLow, p[k].z);
                    zHigh = std::max(zHigh, p[k].z);
                }
                raster.DrawTriangle(raster3);
            }
    // The rounded area is used instead of the chunk boxes, because instances can land anywhere in
    // a sample, up to the raster's outer edge.
    bounds.min.x = std::min(bounds.min.x, float(x0));
    bounds.min.y = std::min(bounds.min.y, float(y0));
    bounds.min.z = std::min(bounds.min.z, zLow);
    bounds.max.x = std::max(bounds.max.x, float(xEnd));
    bounds.max.y = std::max(bounds.max.y, float(yEnd));
    bounds.max.z = std::max(bounds.max.z, zHigh);
    if (!options.debugImageFolder.empty())
        WriteDebugImage(options.debugImageFolder / DebugImageName(name), raster);
    return raster;
}

// Walks the samples row by row and appends instances to the storage's list. The random numbers are
// taken in a fixed order: density for each sample, then for each attempt the acceptance, angle, x,
// y, three scales and level. Adding, dropping or moving a call shifts all that follow, in later
// elements too.
void CFoliageGraph::SpawnElement(const CFoliageElement& element, int32_t& counter, const CSpawnRaster& raster,
                                 CQuadTree& storage) const
{
    const int32_t W = raster.GetWidth();
    const int32_t H = raster.GetHeight();
    const float x0 = float(raster.GetX0());
    const float y0 = float(raster.GetY0());
    TDynArray<SFoliageInstance>& list = storage.m_instances;
    // Only an estimate to save regrowth. A densityMax of 5 allows ceil(1.25) = 2 instances per
    // sample, so 20000 for 100 x 100 samples. Doubles keep the product from wrapping, and an
    // estimate beyond the 32-bit count reserves nothing.
    const double upper = std::ceil(double(element.m_densityMax) * 0.25) * double(W) * double(H);
    if (upper > 0.0 && upper < double(UINT32_MAX - list.Count()))
        list.Reserve(list.Count() + uint32_t(upper));
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c)
        {
            const float cellX = x0 + float(c) * 0.5f;
            const float cellY = y0 + float(r) * 0.5f;
            const SSpawnSample& sample = raster.At(c, r);
            // Drawn before the weight is looked at, so a sample of zero weight still takes one
            // number.
            const float density =
                element.m_densityMin + FoliageRandom(counter) * (element.m_densityMax - element.m_densityMin);
            // A sample covers a quarter of a square unit, hence the factor: density 2 at weight
            // 0.5 gives n = 0.25.
            const float n = density * sample.weight * 0.25f;
            if (!(n > 0.0f))
                continue;
            const float whole = std::floor(n);
            const float fraction = n - whole;
            const int32_t attempts = int32_t(std::ceil(n));
            for (int32_t attempt = 0; attempt < attempts; ++attempt)
            {
                // With n = 0.25 there is one attempt, kept if the number drawn is at most 0.25. A
                // whole n takes no number here, because the first test ends the condition.
                if (fraction != 0.0f && !(FoliageRandom(counter) <= fraction))
                    continue;
                const float angle = FoliageRandom(counter) * kFullTurn - kHalfTurn;
                const float X = cellX + FoliageRandom(counter) * 0.5f;
                const float Y = cellY + FoliageRandom(counter) * 0.5f;

                // The place within the sample, from 0 to 1, used to blend heights: an x offset of
                // 0.3 units gives fx = 0.6.
                const float fx = (X - x0) * 2.0f - float(c);
                const float fy = (Y - y0) * 2.0f - float(r);
                // In the last column or row the neighbour is the sample's own column or row, which
                // keeps At within the raster.
                const SSpawnSample* right = &raster.At(std::min(c + 1, W - 1), r);
                const SSpawnSample* below = &raster.At(c, std::min(r + 1, H - 1));
                const SSpawnSample* diagonal = &raster.At(std::min(c + 1, W - 1), std::min(r + 1, H - 1));
                // An uncovered neighbour has height 0 and would pull the instance down: next to a
                // sample at height 50, fx = 0.5 would give 25. The sample's own height stands in
                // for it. The diagonal takes over below, so below has to be settled first.
                if (IsZeroNormal(right->normal))
                    right = &sample;
                if (IsZeroNormal(below->normal))
                    below = &sample;
                if (IsZeroNormal(diagonal->normal))
                    diagonal = below;
                const float Z = LerpHeight(LerpHeight(sample.height, right->height, fx),
                                           LerpHeight(below->height, diagonal->height, fx), fy);

                // Uncovered or nearly cancelled normals fall back to straight up, as do elements
                // that do not align.
                const Vec3 up = element.m_alignWithNormal && sample.normal.LengthSq() > 0.001f
                                    ? Normalised(sample.normal)
                                    : Vec3(0.0f, 0.0f, 1.0f);
                const Vec3 t(std::cos(angle), -std::sin(angle), 0.0f);
                // For an upright instance this is (sin, cos, 0), at a right angle to t.
                const Vec3 b = Normalised(Cross(up, t));
                const Vec3& lo = element.m_scaleMin;
                const Vec3& hi = element.m_scaleMax;
                // Separate statements fix the order x, y, z; as arguments of one call the numbers
                // could be drawn in any order. Each axis has its own number, so equal limits on
                // all axes still give uneven scales.
                const float sx = lo.x + FoliageRandom(counter) * (hi.x - lo.x);
                const float sy = lo.y + FoliageRandom(counter) * (hi.y - lo.y);
                const float sz = lo.z + FoliageRandom(counter) * (hi.z - lo.z);
                const float s[3] = {sx, sy, sz};

                SFoliageInstance instance{};
                uint16_t* rows[3] = {instance.row0, instance.row1, instance.row2};
                for (int i = 0; i < 3; ++i)
                {
                    rows[i][0] = FoliageHalf(t[i] * s[i]);
                    rows[i][1] = FoliageHalf(b[i] * s[i]);
                    rows[i][2] = FoliageHalf(up[i] * s[i]);
                }
                // Generate passes only elements whose index matched a batch, so -1 cannot reach
                // this cast.
                instance.batch = uint16_t(element.m_batchIndex);
                // 1.0 as a half-precision float.
                instance.one = 0x3C00;
                instance.position = PackFoliagePosition(X, Y, Z);
                // About one instance in five gets 1. This is the attempt's last number.
                instance.lod = FoliageRandom(counter) < 0.2f ? 1 : 0;
                list.PushBack(instance);
            }
        }
}
