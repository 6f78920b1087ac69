// Real decoding through libavcodec on lossless clips (libx264 at quantiser 0
// decodes bit-exactly): every plane equals its source, copied out of the
// library's padded rows or handed out in its tight frames, numbers come in
// presentation order with and without B-frames, at 25 and 30000/1001 frames
// per second, across a loop, and a stream of another size is a stream change.
#include "VideoTestClips.h"

#include "media/VideoDecoder.h"
#include "platform/video/H264Decoder.h"
#include "support/RecordingMessageSink.h"

#include <thread>

namespace
{
// Keeps every picture's planes.
class CKeepingTarget : public IUploadTextures
{
public:
    void UploadTextures(int32_t frame, const SVideoPlanes& planes) override
    {
        SKept kept;
        kept.frame = frame;
        for (int p = 0; p < 3; ++p)
            kept.planes[p].assign(planes.data[p], planes.data[p] + size_t(planes.pitch[p]) * planes.height[p]);
        pictures.push_back(std::move(kept));
    }
    struct SKept
    {
        int32_t frame;
        std::vector<uint8_t> planes[3];
    };
    std::vector<SKept> pictures;
};

// Steps frame by frame until count pictures came or time ran out.
void DecodeFrames(CVideoDecoder& decoder, CKeepingTarget& target, size_t count)
{
    SVideoFrames frames;
    for (int tries = 0; tries < 2000 && target.pictures.size() < count; ++tries)
    {
        // The first call asks for the first frame (-1), which waits.
        if (frames.wanted != -1)
            frames.wanted = frames.lastDecoded + 1;
        if (!decoder.DecodeTo(frames, target))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SameAsSource(const CKeepingTarget::SKept& kept, const moviegen::SPlanarFrame& source)
{
    return kept.planes[0] == source.y && kept.planes[1] == source.u && kept.planes[2] == source.v;
}
} // namespace

class H264DecodeTest : public VideoClipTest
{
};

TEST_F(H264DecodeTest, EveryPlaneEqualsItsSourceInPresentationOrder)
{
    // 64 pixels wide the library pads its rows and the planes are copied;
    // 128 wide its rows are tight and its frames are handed out as they are.
    struct SCase
    {
        uint32_t bFrames;
        uint32_t rate;
        uint32_t scale;
        uint32_t width;
    };
    for (const SCase& c : {SCase{0, 25, 1, 64}, SCase{2, 25, 1, 64}, SCase{2, 30000, 1001, 64}, SCase{0, 25, 1, 128},
                           SCase{2, 25, 1, 128}})
    {
        std::vector<moviegen::SPlanarFrame> source;
        const auto chunks = EncodeClip(c.width, 48, 12, c.bFrames, &source, c.rate, c.scale);
        moviegen::SAviLayout layout;
        layout.rate = c.rate;
        layout.scale = c.scale;
        const std::string path = "clip" + std::to_string(c.bFrames) + "_" + std::to_string(c.rate) + "_" +
                                 std::to_string(c.width) + ".avi";
        AddAvi(path, chunks, layout, c.width);
        CVideoDecoder decoder(files, thread);
        ASSERT_TRUE(decoder.Open(String(path.c_str()), false));
        EXPECT_FLOAT_EQ(decoder.GetFrameDuration(), float(c.scale) / float(c.rate));
        CKeepingTarget target;
        DecodeFrames(decoder, target, 12);
        ASSERT_EQ(target.pictures.size(), 12u) << "B-frames " << c.bFrames << ", width " << c.width;
        for (size_t i = 0; i < 12; ++i)
        {
            EXPECT_EQ(target.pictures[i].frame, int32_t(i));
            EXPECT_TRUE(SameAsSource(target.pictures[i], source[i]))
                << "picture " << i << ", B-frames " << c.bFrames << ", width " << c.width;
        }
        EXPECT_TRUE(decoder.GetStats().inOrder);
    }
}

TEST_F(H264DecodeTest, ALoopingSegmentNumbersOnAndRepeatsItsPictures)
{
    std::vector<moviegen::SPlanarFrame> source;
    AddAvi("loop.avi", EncodeClip(64, 48, 5, 0, &source));
    CVideoDecoder decoder(files, thread);
    ASSERT_TRUE(decoder.Open(String("loop.avi"), true));
    CKeepingTarget target;
    DecodeFrames(decoder, target, 12);
    ASSERT_EQ(target.pictures.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(target.pictures[i].frame, int32_t(i));
        EXPECT_TRUE(SameAsSource(target.pictures[i], source[i % 5])) << i;
    }
}

TEST_F(H264DecodeTest, AStreamOfAnotherSizeIsAStreamChange)
{
    std::vector<moviegen::SPlanarFrame> small, large;
    auto chunks = EncodeClip(64, 48, 3, 0, &small);
    const auto more = EncodeClip(96, 64, 3, 0, &large);
    chunks.insert(chunks.end(), more.begin(), more.end());
    auto decoder = video::CreateH264Decoder(64, 48);
    ASSERT_NE(decoder, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    uint32_t changes = 0;
    video::SPicture picture;
    auto takeAll = [&] {
        for (;;)
        {
            const video::ETakeResult result = decoder->Take(picture);
            if (result == video::ETakeResult::StreamChange)
                ++changes;
            else if (result == video::ETakeResult::Picture)
                sizes.push_back({picture.width, picture.height});
            else
                return result;
        }
    };
    for (const auto& chunk : chunks)
    {
        ASSERT_EQ(decoder->Feed(chunk.data(), uint32_t(chunk.size())), video::EFeedResult::Accepted);
        takeAll();
    }
    decoder->EndOfStream();
    EXPECT_EQ(takeAll(), video::ETakeResult::EndOfStream);
    ASSERT_EQ(sizes.size(), 6u);
    EXPECT_EQ(changes, 1u);
    EXPECT_EQ(sizes[2], (std::pair<uint32_t, uint32_t>{64, 48}));
    EXPECT_EQ(sizes[3], (std::pair<uint32_t, uint32_t>{96, 64}));
    EXPECT_EQ(decoder->GetWidth(), 96u);
}

// A picture whose chunk was damaged on disk is refused by the library, not
// concealed: the movie skips it, shows the others and says once which
// frame went first.
TEST_F(H264DecodeTest, ADamagedChunkIsSkippedAndSaidOnce)
{
    auto chunks = EncodeClip(64, 48, 12, 0);
    for (int damaged : {5, 8})
        for (size_t i = chunks[damaged].size() / 2; i < chunks[damaged].size(); ++i)
            chunks[damaged][i] ^= 0x5a;
    AddAvi("data/cs/flipped.avi", chunks);
    CRecordingMessageSink sink;
    CVideoDecoder decoder(files, thread);
    ASSERT_TRUE(decoder.Open(String("data/cs/flipped.avi"), false));
    CKeepingTarget target;
    DecodeFrames(decoder, target, 12);
    EXPECT_EQ(decoder.GetStats().damagedChunks, 2u);
    EXPECT_GE(target.pictures.size(), 5u) << "the pictures before the damage are shown";
    EXPECT_LT(target.pictures.size(), 12u);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Movie \"data/cs/flipped.avi\": frame 5 of 12 does not decode; "
                                                     "the damaged frames are skipped"}));
}

TEST(H264Decoder, RefusesSizesOfZeroOrAbove8192AndBrokenChunks)
{
    EXPECT_EQ(video::CreateH264Decoder(0, 48), nullptr);
    EXPECT_EQ(video::CreateH264Decoder(64, 8193), nullptr);
    auto decoder = video::CreateH264Decoder(64, 48);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->Feed(nullptr, 0), video::EFeedResult::Failed);
    const uint8_t junk[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xff};
    decoder->Feed(junk, sizeof(junk));
    video::SPicture picture;
    EXPECT_NE(decoder->Take(picture), video::ETakeResult::Picture);
}
