// Fuzz target of the ".mopp" collision-tree cache reader: arbitrary bytes
// must fail cleanly (nothing kept) or read into shapes that can be written
// back. The source block's stamp is taken from the input's last twelve
// bytes, so whole files get past the stamp check to the end.
#include "physics/mesh/PhysicsShapeRes.h"
#include "platform/physics/MeshShapes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPhysicsShapeRes::SSourceStamp stamp;
    if (size >= 12)
    {
        std::memcpy(&stamp.size, data + size - 12, 4);
        std::memcpy(&stamp.writeTime, data + size - 8, 8);
    }
    CPhysicsShapeRes res{CPath(String("fuzz/mesh"))};
    if (!res.ParseMoppCache(data, size, stamp))
    {
        if (res.GetMeshCount() != 0 || res.GetChunks().Count() != 0 || res.GetVertices().Count() != 0)
            std::abort();
        return 0;
    }
    for (uint32_t m = 0; m < res.GetMeshCount(); ++m)
        res.GetMoppShape(m)->GetAabb(kit::Transform());
    std::vector<uint8_t> again;
    if (!res.SerializeMoppCache(0, stamp, again))
        std::abort();
    if (kit::Shape* list = res.CreateListShape(0, nullptr))
        list->RemoveReference();
    return 0;
}
