// Chunks through the H.264 decoder layer: the first two bytes choose the
// stream's size (16..271 x 16..271), the rest is a list of chunks. Every
// picture that comes out must have planes of its stated size; the NV12 split
// runs over a buffer of the size its rule asks for.

#include "platform/video/H264Decoder.h"
#include "platform/video/VideoPlanes.h"
#include "support/FuzzSplit.h"

#include <cstdlib>
#include <vector>

namespace
{
// Keeps the reads of the planes from being optimised away.
volatile uint64_t g_sink = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t width = 16 + data[0];
    const uint32_t height = 16 + data[1];
    auto decoder = video::CreateH264Decoder(width, height);
    if (decoder == nullptr)
        std::abort();
    uint64_t sum = 0;
    auto takeAll = [&] {
        video::SPicture picture;
        for (int i = 0; i < 64; ++i)
        {
            const video::ETakeResult result = decoder->Take(picture);
            if (result == video::ETakeResult::StreamChange)
                continue;
            if (result != video::ETakeResult::Picture)
                return;
            if (picture.width != decoder->GetWidth() || picture.height != decoder->GetHeight() ||
                picture.pitches[0] != picture.width || picture.pitches[1] != picture.width / 2)
                std::abort();
            // Every byte is read: planes shorter than stated show under ASan.
            for (int p = 0; p < 3; ++p)
            {
                const uint32_t rows = p == 0 ? picture.height : picture.height / 2;
                for (size_t b = 0; b < size_t(picture.pitches[p]) * rows; ++b)
                    sum += picture.planes[p][b];
            }
        }
    };
    for (const SFuzzPart& part : SplitFuzzInput(data + 2, size - 2, 16))
    {
        if (part.size != 0)
            decoder->Feed(part.data, uint32_t(part.size));
        takeAll();
    }
    decoder->EndOfStream();
    takeAll();

    std::vector<uint8_t> nv12(video::GetNV12ChromaOffset(width, height) + size_t(width) * (height / 2));
    for (size_t i = 0; i < nv12.size(); ++i)
        nv12[i] = data[i % size];
    std::vector<uint8_t> u(size_t(width / 2) * (height / 2)), v(u.size());
    video::SplitNV12(nv12.data(), width, height, u.data(), v.data());
    g_sink = sum + (u.empty() ? 0 : u[0]) + (v.empty() ? 0 : v[0]);
    return 0;
}
