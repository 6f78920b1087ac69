// Reading many small objects from one binary object file (the value buffer
// is reused from object to object), and queueing many lens flares.

#include <benchmark/benchmark.h>

#include "filesystem/FileStd.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "render/RenderFrameData.h"
#include "scene/graph/LensFlareGraph.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"
#include "scene/reflection/RTTIRegistry.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kObjects = 1000;

void ReadSmallObjects(benchmark::State& state)
{
    // The registry creates objects from the class names read back from the file, so it is
    // initialised before any reading.
    CRTTIRegistry registry;
    registry.Init();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "corv_bench_objects.bin";
    {
        // The block ends the writer's life before the timed loop opens the same file for reading.
        auto* file = new CFileStd();
        file->OpenWrite(String(path.string().c_str()), false);
        CObjectSerializerBinaryFile writer(FileWriterPtr(new CFileWriterContainer(file)));
        CLensFlareElement element;
        for (uint32_t i = 0; i < kObjects; ++i)
        {
            // Distinct positions give the read loop a known sum: 0 + 1 + ... + 999 = 499500.
            element.m_position = float(i);
            element.Write(writer);
        }
    }
    for (auto _ : state)
    {
        // Opening the file and building the reader are part of each iteration, spread over 1000
        // objects.
        auto* file = new CFileStd();
        file->OpenRead(String(path.string().c_str()));
        CObjectSerializerBinaryFile reader(FileReaderPtr(new CFileReaderContainer(file)), String("bench"));
        float sum = 0.0f;
        for (uint32_t i = 0; i < kObjects; ++i)
        {
            // The class name comes before the object's fields, so it must be read first to choose
            // the type and leave the reader at the data Read expects. The later static_cast holds
            // because only CLensFlareElement objects were written.
            std::unique_ptr<CObject> object(registry.CreateObject(reader.ReadString()));
            object->Read(reader);
            sum += static_cast<CLensFlareElement*>(object.get())->m_position;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    std::filesystem::remove(path);
}
BENCHMARK(ReadSmallObjects);

void DrawFlares(benchmark::State& state)
{
    // Declared before the flares, so it outlives the graphs that point to it.
    SLensFlareServices services;
    std::vector<std::unique_ptr<CLensFlareGraph>> flares;
    for (int f = 0; f < 100; ++f)
    {
        auto graph = std::make_unique<CLensFlareGraph>();
        graph->SetServices(&services);
        for (int e = 0; e < 8; ++e)
        {
            // Elements 0, 3 and 6 are static and the other five plain. Odd ones use glow, and
            // element 1 alone is the glow source.
            CLensFlareElementBase* element = e % 3 == 0 ? static_cast<CLensFlareElementBase*>(new CLensFlareElementStatic())
                                                         : new CLensFlareElement();
            element->m_useGlow = uint8_t(e % 2);
            element->m_glowSource = uint8_t(e == 1);
            graph->AddBlock(element);
            element->SetGraph(graph.get());
        }
        flares.push_back(std::move(graph));
    }
    SRenderFrameData frame;
    const String name("flare");
    for (auto _ : state)
    {
        // Without clearing both lists, each iteration would add to the last one's output and the
        // frame would keep growing.
        frame.flares.Clear();
        for (auto& sprites : frame.flareSprites)
            sprites.Clear();
        for (auto& flare : flares)
            flare->Draw(frame, name, Vec3(1.0f, 2.0f, 3.0f), 1.0f, 0);
        benchmark::DoNotOptimize(frame.flares.Data());
    }
    // Counts whole flares, not their 800 elements; the 100 must follow the number of graphs built
    // above.
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(DrawFlares);
} // namespace
