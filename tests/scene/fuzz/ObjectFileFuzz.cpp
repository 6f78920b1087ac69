// Arbitrary bytes read as a binary object file the way a loader reads one:
// the class name, the object made by that name (a graph with its items),
// then raw data after it. Refused files are reported to a quiet sink.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzRegistry.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileVirtual.h"
#include "scene/graph/Graph.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CRTTIRegistry* registry = &FuzzRegistry();
    auto bytes = std::make_shared<VirtualFileBytes>(data, data + size);
    CObjectSerializerBinaryFile reader(FileReaderPtr(new CFileReaderContainer(new CFileVirtual(bytes))),
                                       String("fuzz"));
    if (!reader.IsValid())
        return 0;
    std::unique_ptr<CObject> object(registry->CreateObject(reader.ReadString()));
    if (object == nullptr)
        return 0;
    if (auto* graph = dynamic_cast<CGraph*>(object.get()))
        graph->SetRegistry(registry);
    object->Read(reader);
    uint32_t version = 0;
    reader.ReadUInt(version);
    uint8_t rest[64];
    reader.ReadData(rest, sizeof rest);
    return 0;
}
