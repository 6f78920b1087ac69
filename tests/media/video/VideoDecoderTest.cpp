// The decoder's rules on the scripted fake: the first frame waits for its
// chunk, catching up at most ten pictures a call, never going back, draining
// at the end, feeding on past the end when looping, a refused chunk offered
// again, pictures growing and shrinking. Then the NV12 split and its offset
// rule over sizes.
#include "VideoTestClips.h"

#include "media/VideoDecoder.h"
#include "platform/video/FakeH264Decoder.h"
#include "platform/video/VideoPlanes.h"

namespace
{
// What the decoder handed over: frame number, picture number (the Y
// bytes), size.
struct SUpload
{
    // The frame wanted at the moment of the upload, which can be ahead of the picture delivered:
    // the catch-up test sees frame 30 together with y 22.
    int32_t frame;
    uint8_t y;
    uint8_t u;
    uint32_t width;
    uint32_t height;
};

class CRecordingTarget : public IUploadTextures
{
public:
    void UploadTextures(int32_t frame, const SVideoPlanes& planes) override
    {
        // Every byte of every plane is read: a plane shorter than its size
        // shows under the address sanitizer.
        uint32_t sum = 0;
        for (int p = 0; p < 3; ++p)
            for (uint32_t i = 0; i < planes.pitch[p] * planes.height[p]; ++i)
                sum += planes.data[p][i];
        (void)sum;
        uploads.push_back({frame, planes.data[0][0], planes.data[1][0], planes.width[0], planes.height[0]});
    }
    std::vector<SUpload> uploads;
};

class VideoDecoderFakeTest : public VideoClipTest
{
protected:
    // A decoder on the fake, over an AVI of count numbered chunks.
    void Open(uint32_t count, bool loop, uint32_t latency = 0)
    {
        AddAvi("fake.avi", NumberedChunks(count, 30));
        // The fake is scripted here, before the decoder gets it, so a test has to set script
        // before it calls Open.
        decoder = std::make_unique<CVideoDecoder>(files, thread, [this, latency](uint32_t w, uint32_t h) {
            auto made = std::make_unique<video::CFakeH264Decoder>(w, h);
            made->latency = latency;
            if (script)
                script(*made);
            // A plain pointer for the tests to look through; ownership goes to the decoder with
            // the return, so it is usable only while the decoder keeps that object.
            fake = made.get();
            return made;
        });
        ASSERT_TRUE(decoder->Open(String("fake.avi"), loop));
    }

    std::function<void(video::CFakeH264Decoder&)> script;
    std::unique_ptr<CVideoDecoder> decoder;
    video::CFakeH264Decoder* fake = nullptr;
    CRecordingTarget target;
    // wanted is -1 until the first picture has been decoded, which is why the loops below leave it
    // alone at first.
    SVideoFrames frames;
};
} // namespace

// With a latency of 2 the fake keeps two pictures back, so picture 0 comes out only when chunk 2
// goes in. One call has to feed all three chunks and move wanted to 0 by itself.
TEST_F(VideoDecoderFakeTest, TheFirstFrameWaitsForItsChunkAndBecomesTheWantedOne)
{
    Open(40, false, 2);
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    EXPECT_EQ(frames.wanted, 0);
    EXPECT_EQ(frames.lastDecoded, 0);
    ASSERT_EQ(target.uploads.size(), 1u);
    EXPECT_EQ(target.uploads[0].y, 0);
    EXPECT_EQ(target.uploads[0].u, 1);
    // Held-back pictures needed three chunks.
    EXPECT_EQ(fake->chunks.size(), 3u);
    EXPECT_EQ(fake->chunks[2], std::vector<uint8_t>(1 + (2 * 37) % 30, 2));
}

// A call decodes until it reaches wanted or has done ten pictures. Going from 0 to 12 thus takes
// two calls, ending at 10 and then 12, and the single call for frame 30 stops at 22.
TEST_F(VideoDecoderFakeTest, CatchesUpTenPicturesACallAndNeverGoesBack)
{
    Open(60, false);
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    // Read-ahead runs on its thread: let every chunk arrive first.
    frames.wanted = 12;
    WaitForReadAhead(decoder->GetReader());
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    EXPECT_EQ(frames.lastDecoded, 12);
    WaitForReadAhead(decoder->GetReader());
    frames.wanted = 30;
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    EXPECT_EQ(frames.lastDecoded, 22) << "ten more pictures, the tenth shown";
    EXPECT_EQ(target.uploads.back().y, 22);
    EXPECT_EQ(target.uploads.back().frame, 30);
    const uint32_t takes = fake->takes;
    frames.wanted = 20;
    EXPECT_FALSE(decoder->DecodeTo(frames, target));
    EXPECT_EQ(fake->takes, takes) << "nothing decoded for an earlier frame";
    // The last decoded frame wanted again: the next picture is decoded and
    // shown.
    frames.wanted = 22;
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    EXPECT_EQ(frames.lastDecoded, 23);
    EXPECT_EQ(target.uploads.back().y, 23);
}

// With a latency of 3, feeding chunk 5 releases picture 2; pictures 3, 4 and 5 come out only after
// the fake has been told that the input ended.
TEST_F(VideoDecoderFakeTest, DrainsAfterTheLastChunkThenReportsFalse)
{
    Open(6, false, 3);
    std::vector<uint8_t> shown;
    // A false answer may only mean that the next chunk is still being read, so the loop waits and
    // tries again, up to a limit.
    for (int tries = 0; tries < 500 && shown.size() < 6; ++tries)
    {
        if (!shown.empty())
            frames.wanted = frames.lastDecoded + 1;
        if (decoder->DecodeTo(frames, target))
            shown.push_back(target.uploads.back().y);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(fake->ended);
    frames.wanted = 6;
    EXPECT_FALSE(decoder->DecodeTo(frames, target));
}

// Decoded pictures keep counting past the file's length while the chunks wrap: the chunk fed at
// index 4 is file chunk 0 again, and index 10 is 10 % 4 = 2. The fake is not told of an end.
TEST_F(VideoDecoderFakeTest, LoopingFeedsTheChunksAgainPastTheLast)
{
    Open(4, true);
    for (int tries = 0; tries < 1000 && frames.lastDecoded < 10; ++tries)
    {
        if (frames.wanted != -1)
            frames.wanted = frames.lastDecoded + 1;
        if (!decoder->DecodeTo(frames, target))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fake->chunks.size(), 11u);
    EXPECT_FALSE(fake->ended);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(fake->chunks[i][0], i % 4) << i;
}

// The fake records accepted chunks, and one refusal is scripted. If the refused chunk were
// dropped, the first recorded one would start with 1.
TEST_F(VideoDecoderFakeTest, ARefusedChunkIsOfferedAgainFirst)
{
    script = [](video::CFakeH264Decoder& d) { d.feedAnswers = {video::EFeedResult::NotAccepting}; };
    Open(10, false);
    ASSERT_TRUE(decoder->DecodeTo(frames, target));
    ASSERT_EQ(fake->chunks.size(), 1u);
    EXPECT_EQ(fake->chunks[0][0], 0) << "chunk 0 came again after the refusal";
    EXPECT_EQ(target.uploads[0].y, 0);
}

// Raising wanted by one at a time uploads each picture, so six uploads are pictures 0 to 5,
// resized at 2 and 4. The opening 64 x 48 does not count as a change.
TEST_F(VideoDecoderFakeTest, PicturesGrowAndShrinkWithTheirPlanes)
{
    script = [](video::CFakeH264Decoder& d) { d.sizeChanges = {{2, {128, 96}}, {4, {32, 24}}}; };
    Open(8, false);
    for (int tries = 0; tries < 500 && frames.lastDecoded < 5; ++tries)
    {
        if (frames.wanted != -1)
            frames.wanted = frames.lastDecoded + 1;
        if (!decoder->DecodeTo(frames, target))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(target.uploads.size(), 6u);
    const uint32_t widths[] = {64, 64, 128, 128, 32, 32};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(target.uploads[i].width, widths[i]) << i;
    EXPECT_EQ(decoder->GetStats().sizeChanges, 2u);
    uint32_t sizes[4][2];
    decoder->GetPlaneSizes(sizes);
    EXPECT_EQ(sizes[1][0], 16u);
    EXPECT_EQ(sizes[1][1], 12u);
}

TEST_F(VideoDecoderFakeTest, AFailingPictureOrAMissingDecoderEndsTheCall)
{
    script = [](video::CFakeH264Decoder& d) { d.takeAnswers = {video::ETakeResult::Failed}; };
    Open(5, false);
    EXPECT_FALSE(decoder->DecodeTo(frames, target));
    EXPECT_TRUE(target.uploads.empty());

    // fake.avi was added by the Open above, so this failure comes from the factory returning null
    // and not from a missing file.
    CVideoDecoder none(files, thread, [](uint32_t, uint32_t) { return std::unique_ptr<video::IH264Decoder>(); });
    EXPECT_FALSE(none.Open(String("fake.avi"), false));
    EXPECT_FALSE(none.IsOpen());
}

TEST(VideoPlanes, NV12SplitFindsUVAfterTheRowsRoundedToSixteen)
{
    EXPECT_EQ(video::GetNV12ChromaOffset(1280, 720), 1280u * 720u);
    // 1080 is not a multiple of 16, so UV starts after 1088 rows; 720 is 45 * 16 and needs no
    // extra rows.
    EXPECT_EQ(video::GetNV12ChromaOffset(1920, 1080), 1920u * 1088u);
    const uint32_t sizes[][2] = {{64, 48}, {1920, 1080}, {66, 34}, {320, 180}, {2, 2}};
    for (const auto& size : sizes)
    {
        const uint32_t w = size[0];
        const uint32_t h = size[1];
        const uint64_t offset = video::GetNV12ChromaOffset(w, h);
        // The buffer ends exactly with the last UV row. The 0xEE filling marks the luma and any
        // gap rows, so a split from the wrong offset picks up bytes that break the pattern.
        std::vector<uint8_t> picture(offset + size_t(w) * (h / 2), 0xEE);
        for (uint32_t row = 0; row < h / 2; ++row)
            for (uint32_t column = 0; column < w / 2; ++column)
            {
                // U and V alternate, U first, with different patterns: at row 2, column 3 U is 5
                // and V is 9. The sums wrap at 256, both here and in the comparison.
                picture[offset + size_t(row) * w + 2 * column] = uint8_t(row + column);
                picture[offset + size_t(row) * w + 2 * column + 1] = uint8_t(row * 3 + column);
            }
        std::vector<uint8_t> u(size_t(w / 2) * (h / 2)), v(u.size());
        video::SplitNV12(picture.data(), w, h, u.data(), v.data());
        bool same = true;
        for (uint32_t row = 0; row < h / 2; ++row)
            for (uint32_t column = 0; column < w / 2; ++column)
                same = same && u[row * (w / 2) + column] == uint8_t(row + column) &&
                       v[row * (w / 2) + column] == uint8_t(row * 3 + column);
        EXPECT_TRUE(same) << w << "x" << h;
    }
}
