// The foliage graph in foliage files: the object form of its properties and
// elements, then the data version and every batch's storage.
#include "scene/graph/FoliageGraph.h"

#include "core/MessageSink.h"
#include "scene/foliage/QuadTree.h"
#include "scene/reflection/ObjectSerializer.h"

namespace
{
// Four i32, four counts, the scale and the end marker.
constexpr uint64_t kSmallestStorageBytes = 4 * 4 + 4 * 4 + 4 + 4;
} // namespace

void CFoliageGraph::Write(IObjectSerializer& serializer) const
{
    CGraph::Write(serializer);
    serializer.WriteUInt(kDataVersion);
    serializer.WriteUInt(m_storages.Count());
    for (const CQuadTree* storage : m_storages)
        storage->Write(serializer);
}

void CFoliageGraph::Read(IObjectSerializer& serializer)
{
    CGraph::Read(serializer);
    ClearStorages();
    uint32_t version = 0;
    serializer.ReadUInt(version);
    if (version != kDataVersion)
    {
        ReportRefusedFile("Foliage file", m_fileName.GetText(), "data version %u, not %u; the area has no foliage",
                          version, kDataVersion);
        return;
    }
    uint32_t count = 0;
    serializer.ReadUInt(count);
    if (uint64_t(count) * kSmallestStorageBytes > serializer.GetRemainingBytes())
    {
        ReportRefusedFile("Foliage file", m_fileName.GetText(), "%u storages cannot fit in it; the area has no foliage",
                          count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* storage = new CQuadTree();
        m_storages.PushBack(storage);
        const char* reason = "";
        if (!storage->Read(serializer, &reason))
            ReportRefusedFile("Foliage file", m_fileName.GetText(), "storage %u refused (%s); it stays empty", i,
                              reason);
    }
}
