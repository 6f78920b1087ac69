// Costs of the save system: our ZIP container against zlib's raw deflate and
// inflate of the same bytes (the container's own work, headers, CRC-32 and
// the directory, should stay within a tenth of it), and the settings writer
// over every program variable and a full binding table with every value
// changed (well under a millisecond, so saving settings never shows as a
// hitch).

#include "console/definitions/CVarDefinitions.h"
#include "save/SaveSystem.h"
#include "save/ZipReader.h"
#include "save/ZipWriter.h"
#include "tests/support/FakeSaveServices.h"

#include "filesystem/FileSystem.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A save's script data: repetitive text with numbers, as scripts write it.
const std::string& Payload()
{
    static const std::string payload = [] {
        std::string text;
        for (int i = 0; text.size() < 2000000; ++i)
            text += "t[\"agent_" + std::to_string(i % 977) + "\"] <- { x = " + std::to_string(i * 7919 % 100003) +
                    ", alive = " + (i % 3 ? "true" : "false") + " };\n";
        return text;
    }();
    return payload;
}

std::vector<uint8_t>& Buffer()
{
    static std::vector<uint8_t> buffer(CSaveSystem::kZipBufferSize);
    return buffer;
}

// zlib's raw deflate of the payload into buffer, with the CRC-32 a ZIP
// entry needs; the packed size.
size_t PackRaw(const std::string& payload, std::vector<uint8_t>& buffer)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    stream.avail_in = uInt(payload.size());
    stream.next_out = buffer.data();
    stream.avail_out = uInt(buffer.size());
    deflate(&stream, Z_FINISH);
    benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size())));
    const size_t packed = stream.total_out;
    deflateEnd(&stream);
    return packed;
}

void RawDeflate(benchmark::State& state)
{
    const std::string& payload = Payload();
    std::vector<uint8_t>& buffer = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(PackRaw(payload, buffer));
    state.SetBytesProcessed(int64_t(state.iterations() * payload.size()));
}
BENCHMARK(RawDeflate)->Unit(benchmark::kMillisecond);

size_t WriteContainer(std::vector<uint8_t>& buffer)
{
    const std::string& payload = Payload();
    CZipWriter writer(buffer.data(), buffer.size());
    writer.OpenNewFileInZip("meta");
    writer.WriteInFileInZip("<meta version=\"2.0\"/>", 21);
    writer.OpenNewFileInZip("bin");
    writer.WriteInFileInZip(payload.data(), payload.size());
    size_t size = 0;
    writer.Close(size);
    return size;
}

void ZipWrite(benchmark::State& state)
{
    std::vector<uint8_t>& buffer = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteContainer(buffer));
    state.SetBytesProcessed(int64_t(state.iterations() * Payload().size()));
}
BENCHMARK(ZipWrite)->Unit(benchmark::kMillisecond);

void RawInflate(benchmark::State& state)
{
    const std::string& payload = Payload();
    std::vector<uint8_t> packed(payload.size());
    const size_t packedSize = PackRaw(payload, packed);
    std::vector<uint8_t> out(payload.size());
    for (auto _ : state)
    {
        z_stream in{};
        inflateInit2(&in, -MAX_WBITS);
        in.next_in = packed.data();
        in.avail_in = uInt(packedSize);
        in.next_out = out.data();
        in.avail_out = uInt(out.size());
        inflate(&in, Z_FINISH);
        inflateEnd(&in);
        benchmark::DoNotOptimize(crc32(0, out.data(), uInt(out.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * payload.size()));
}
BENCHMARK(RawInflate)->Unit(benchmark::kMillisecond);

void ZipRead(benchmark::State& state)
{
    std::vector<uint8_t> container(CSaveSystem::kZipBufferSize);
    container.resize(WriteContainer(container));
    for (auto _ : state)
    {
        CZipReader reader;
        reader.Open(container.data(), container.size());
        reader.LocateFile("bin");
        reader.OpenCurrentFile();
        benchmark::DoNotOptimize(reader.GetCurrentFileBytes().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * Payload().size()));
}
BENCHMARK(ZipRead)->Unit(benchmark::kMillisecond);

class CBenchConsole final : public ISaveConsole
{
public:
    const CVarRegistry* GetVariables() override { return &CVarRegistry::Global(); }
};

// Every program variable and every named key's lines changed after the
// snapshot: the longest texts the writer makes. Made once: the snapshot must
// be taken before the changes, whatever run of the benchmark comes first.
struct SChangedSettings
{
    SChangedSettings()
    {
        benchmark::DoNotOptimize(AllCVarDefinitions[0]);
        SSaveServices services;
        services.console = &console;
        services.input = &input;
        saves = std::make_unique<CSaveSystem>(files, services);
        saves->CaptureDefaults();
        for (const auto& entry : CVarRegistry::Global().GetVariables())
        {
            entry.value->SetDefault(String("changed default"));
            entry.value->SetString(String("7"));
        }
        for (const auto& name : input.bindings.GetKeyNameMap())
            for (const char* prefix : {"+", "-", ""})
                input.bindings.Bind(String(prefix) + name.key, String("say \"bound\"; echo"), true);
    }
    CFileSystem files{String()};
    CBenchConsole console;
    CFakeSaveInput input;
    std::unique_ptr<CSaveSystem> saves;
};

void WriteConfigAndBindsAllChanged(benchmark::State& state)
{
    static SChangedSettings settings;
    std::vector<char> config(CSaveSystem::kTextBufferSize);
    std::vector<char> binds(CSaveSystem::kTextBufferSize);
    size_t configLength = 0;
    size_t bindsLength = 0;
    for (auto _ : state)
        settings.saves->WriteConfigAndBinds(config.data(), config.size(), configLength, binds.data(), binds.size(),
                                            bindsLength);
    state.counters["config_bytes"] = double(configLength);
    state.counters["binds_bytes"] = double(bindsLength);
}
BENCHMARK(WriteConfigAndBindsAllChanged)->Unit(benchmark::kMicrosecond);
} // namespace
