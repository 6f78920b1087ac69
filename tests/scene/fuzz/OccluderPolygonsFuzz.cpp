// Arbitrary bytes read as level occluder polygons (a vertex count byte, then
// three floats a vertex) and object boxes, compiled into the occluder set and
// culled from a camera: refused polygons and boxes change nothing, and the
// build, the trees and the box tests must hold whatever the numbers are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MessageSink.h"
#include "scene/visibility/BeamTree.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityConstants.h"
#include "scene/visibility/VisibilityGrid.h"

namespace
{
class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

struct SReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Float(float& value)
    {
        if (at + 4 > size)
            return false;
        std::memcpy(&value, data + at, 4);
        at += 4;
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSilentSink sink;
    IMessageSink* previous = SetMessageSink(&sink);
    SReader in{data, size};
    COccluderBSP bsp;
    CVisibilityGrid grid(1024.0f, 6, 8, 12, "fuzz");
    uint32_t polygons = 0;
    uint32_t added = 0;
    while (in.at < in.size && polygons < 64)
    {
        const uint32_t count = data[in.at++] % 20;
        COccluderPolygon polygon;
        float x, y, z;
        for (uint32_t i = 0; i < count && in.Float(x) && in.Float(y) && in.Float(z); ++i)
            polygon.AddVertex(Vec3(x, y, z), false);
        // What the scene refuses never reaches the set.
        if (polygon.GetCount() >= 3 && polygon.IsFinite())
        {
            bsp.AddPolygon(polygon, String("fuzz"));
            ++added;
        }
        AABB box;
        if (in.Float(box.min.x) && in.Float(box.min.y) && in.Float(box.min.z) && in.Float(box.max.x) &&
            in.Float(box.max.y) && in.Float(box.max.z))
            grid.AddObject(reinterpret_cast<CEntity*>(uintptr_t(16 * (polygons + 1))), 0, box, -2.0f, 0);
        ++polygons;
    }
    bsp.Build();
    if (bsp.GetMesh().GetFaceCount() != bsp.GetFaceCount())
        std::abort();
    // Cutting stays within the build's face budget, and every face sits in
    // exactly one leaf.
    if (bsp.GetFaceCount() > std::max(kOccluderBspMinFaceBudget, kOccluderBspFacesPerPolygon * added))
        std::abort();
    std::vector<uint8_t> inLeaf(bsp.GetFaceCount(), 0);
    for (const SOccluderBspNode& node : bsp.GetNodes())
        if (node.firstChild < 0 && node.firstFace != COccluderBSP::kNoFace && inLeaf[node.firstFace]++ != 0)
            std::abort();
    if (std::find(inLeaf.begin(), inLeaf.end(), uint8_t(0)) != inLeaf.end())
        std::abort();
    Matrix44 inverse; // identity: a unit view box
    CBeamTree tree;
    tree.BuildFromFrustum(inverse, Vec3(0.0f, 0.0f, -2.0f));
    bsp.InsertIntoBeamTree(tree);
    for (uint32_t h = 0; h < grid.GetObjectSlotCount(); ++h)
    {
        const AABB box = grid.GetObject(h).GetBox();
        uint32_t node = 0;
        const int32_t classified = tree.ClassifyBox(0, box, node);
        // The box test walks the same planes with the same sides; the face
        // test cuts with a tolerance and may answer either way near a plane.
        if (classified == BEAM_HIDDEN && tree.TestBox(box))
            std::abort();
        if (classified == BEAM_VISIBLE && !tree.TestBox(box))
            std::abort();
        tree.TestBoxAsConvex(box);
    }
    TVisHandleList found;
    grid.QueryBox(AABB(Vec3(-100, -100, -100), Vec3(100, 100, 100)), found);
    SetMessageSink(previous);
    return 0;
}
