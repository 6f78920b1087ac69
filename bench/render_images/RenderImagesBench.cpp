// Texture images and residency: decoding a 1024 x 1024 BC1 DDS with its
// full mip chain and a 1024 x 1024 PNG, and one frame's residency step over
// 30,000 texture handles with 10,000 draw records.
#include "platform/image/DdsFile.h"
#include "platform/image/ImageFile.h"
#include "platform/image/StbCodecs.h"
#include "render/RenderList.h"
#include "render/streaming/TextureResidency.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Times image decoding and the residency step on input built in memory before the timed loops.
// Bc1File and PngFile encode generated texels, and DecodeImage decodes the resulting bytes again
// and again. The residency benchmark fills a texture table and draw records once, then repeats a
// frame's calls in order: begin, add every record, update. What one update evicts stays evicted
// for the next, so later iterations don't start from the initial table.
std::vector<uint8_t> Bc1File()
{
    image::SImage made;
    made.format = gpu::Format::BC1_UNORM;
    made.width = made.height = 1024;
    // 1024 is 2 to the 10th, so halving down to 1 x 1 gives 11 levels.
    made.mipCount = 11;
    made.arraySize = 1;
    uint32_t offset = 0;
    for (uint32_t mip = 0; mip < made.mipCount; ++mip)
    {
        image::SSubresource sub;
        sub.offset = offset;
        sub.width = sub.height = gpu::MipSize(1024, mip);
        // BC1 stores each 4 x 4 block in 8 bytes: level 0 has a pitch of 2,048 and 256 block rows,
        // 524,288 bytes. The last three levels take one block each, and the whole chain is 699,064
        // bytes.
        sub.rowPitch = gpu::RowBytes(made.format, sub.width);
        sub.size = sub.rowPitch * gpu::RowCount(made.format, sub.height);
        made.subresources.push_back(sub);
        offset += sub.size;
    }
    std::vector<uint8_t> texels(offset);
    // Any bit pattern is a valid BC1 block, so a plain byte ramp will do.
    for (uint32_t i = 0; i < offset; ++i)
        texels[i] = uint8_t(i * 37);
    made.SetExternal(texels.data(), offset);
    return image::WriteDds(made);
}

std::vector<uint8_t> PngFile()
{
    std::vector<uint8_t> rgba(1024 * 1024 * 4);
    for (uint32_t y = 0; y < 1024; ++y)
        for (uint32_t x = 0; x < 1024; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * 1024 + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // Wraps at 256 like red and green, so the image is neither flat nor noise for the PNG
            // filters.
            p[2] = uint8_t((x * y) >> 6);
            p[3] = 255;
        }
    return image::EncodePng(1024, 1024, rgba.data(), 1024 * 4);
}

void DecodeImage(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state)
    {
        // Made anew each time, so allocating and freeing the decoded image is part of the cost.
        image::SImage decoded;
        std::string reason;
        benchmark::DoNotOptimize(image::DecodeImageFile(file.data(), uint32_t(file.size()), 0, {}, decoded, reason));
        benchmark::DoNotOptimize(decoded.Data());
    }
    // Counts encoded bytes, so the DDS and PNG rates don't compare per texel.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_DecodeBc1DdsWithMips(benchmark::State& state)
{
    DecodeImage(state, Bc1File());
}
BENCHMARK(BM_DecodeBc1DdsWithMips);

void BM_DecodePng1024(benchmark::State& state)
{
    DecodeImage(state, PngFile());
}
BENCHMARK(BM_DecodePng1024)->Unit(benchmark::kMillisecond);

// 30,000 handles, every third two-level; 10,000 draw records with eleven
// pixel textures each, spread over a kilometre.
void BM_ResidencyStep(benchmark::State& state)
{
    constexpr uint32_t kTextures = 30000;
    TGpuTable<STexture> textures(kTextures);
    // AppendLocked runs with the table's lock already held; one hold covers all 30,000 appends.
    textures.Lock().Lock();
    for (uint32_t i = 0; i < kTextures; ++i)
        textures.AppendLocked();
    textures.Lock().Unlock();
    // Picks handles 1, 4, 7 and so on, 10,000 in all. The even ones (4, 10, 16) also get a main
    // image of 1 MiB, so 5,000 MiB start out resident against a budget of 300 MiB.
    for (uint32_t i = 1; i < kTextures; i += 3)
    {
        textures[i].twoLevel = 1;
        textures[i].requested = 1;
        textures[i].fileName = String(("textures\\t" + std::to_string(i) + ".dds").c_str());
        if (i % 2 == 0)
        {
            textures[i].mainImage.view.value = 1;
            textures[i].mainImageBytes = 1u << 20;
        }
    }
    std::vector<SDrawRecord> records(10000);
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        SDrawRecord& r = records[i];
        std::memset(&r, 0, sizeof(r));
        // A 100 x 100 grid, 10 apart, reaching 990 on both axes; the view point (500, 500, 1) used
        // below is near its middle.
        const float x = float(i % 100) * 10.0f;
        const float y = float(i / 100) * 10.0f;
        r.boundsMin[0] = x;
        r.boundsMin[1] = y;
        r.boundsMax[0] = x + 2.0f;
        r.boundsMax[1] = y + 2.0f;
        r.boundsMax[2] = 2.0f;
        r.flags = 1;
        r.vertexTexture = uint16_t((i * 7) % kTextures);
        // Spreads a record's slots over the table: record 10, slot 2 gets 110 + 5,426 = 5,536.
        // Handles stay below 30,000, so they fit in 16 bits.
        for (uint32_t s = 0; s < kPixelTextureSlots; ++s)
            r.pixelTextures[s] = uint16_t((i * 11 + s * 2713) % kTextures);
    }
    CTextureResidency residency;
    SResidencySettings settings;
    settings.budgetBytes = 300ull << 20;
    const auto skip = [](const STexture&) { return uint8_t(0); };
    // Clears the image and its byte count together, so an evicted texture no longer reports memory
    // in use.
    const auto evict = [](uint16_t, STexture& t) {
        t.mainImage = STextureImage();
        t.mainImageBytes = 0;
    };
    for (auto _ : state)
    {
        residency.BeginFrame(kTextures, false);
        for (const SDrawRecord& r : records)
            residency.AddDrawRecord(r, Vec3(500.0f, 500.0f, 1.0f), 2);
        benchmark::DoNotOptimize(residency.UpdateResidency(textures, settings, skip, evict));
    }
}
BENCHMARK(BM_ResidencyStep)->Unit(benchmark::kMicrosecond);

} // namespace


