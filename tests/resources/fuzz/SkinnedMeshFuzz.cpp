// Arbitrary bytes as a skinned mesh's three files: ".qnsm" description,
// ".qns" vertices and ".qnd" decal data (see FuzzSplit.h). A description
// that reads is written back and reads again; the other two are read for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/FuzzSplit.h"
#include "resources/SkinnedMeshData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 3);
    for (bool noDecals : {false, true})
    {
        CSkinnedMeshData mesh;
        SGeometryDescription description;
        if (!mesh.ReadDescription(parts[0].data, parts[0].size, noDecals, description))
            continue;
        const std::vector<uint8_t> written = mesh.WriteDescription(description);
        CSkinnedMeshData again;
        SGeometryDescription againDescription;
        if (!again.ReadDescription(written.data(), written.size(), noDecals, againDescription))
            std::abort();
        if (mesh.ReadVertexData(parts[1].data, parts[1].size, description))
            mesh.WriteVertexData();
        if (mesh.ReadDecalData(parts[2].data, parts[2].size, description) != CSkinnedMeshData::EDecalRead::Failed)
            mesh.WriteDecalData(description);
    }
    return 0;
}
