// Vorbis samples in the layer: streams made by the tools' encoder, decoded
// by the layer's sample source and mixed. The round trip keeps the signal,
// reads anywhere land on the frames a decode from the start gives, channels
// keep the layer's order, loops wrap without a seam, the mix is exactly
// libvorbisfile's decode times the gains, and damaged data gives events in
// the error state.

#include "MixerTestKit.h"
#include "platform/audio/VorbisSample.h"
#include "support/RecordingMessageSink.h"
#include "tools/soundbank/VorbisEncoder.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace audio;
using namespace mixer_test;

namespace
{
    // Channel c of frame f: a tone of its own per channel.
    soundbank::SampleFrames ToneFrames(const std::vector<double>& freqs, double amplitude, uint32_t rate,
                                       uint32_t frames)
    {
        soundbank::SampleFrames out;
        out.channels = uint32_t(freqs.size());
        out.rate = rate;
        std::vector<double> amplitudes(freqs.size(), amplitude);
        out.values = signal_analysis::Tones(freqs, amplitudes, int(rate), frames);
        return out;
    }

    std::vector<uint8_t> Encode(const soundbank::SampleFrames& frames, float quality = 0.4f)
    {
        std::vector<uint8_t> stream;
        std::string reason;
        EXPECT_TRUE(soundbank::EncodeVorbis(frames, quality, 7, stream, reason)) << reason;
        return stream;
    }

    std::unique_ptr<ISampleSource> Source(const std::vector<uint8_t>& stream, uint32_t channels, uint32_t rate,
                                          uint32_t frames)
    {
        auto data = std::make_shared<SampleData>(std::pmr::get_default_resource());
        data->format = SOUND_FORMAT_VORBIS;
        data->channels = channels;
        data->rate = rate;
        data->frames = frames;
        data->loopEnd = frames;
        data->bytes.assign(stream.begin(), stream.end());
        return CreateSampleSource(data);
    }

    std::vector<float> ReadAll(ISampleSource& source)
    {
        std::vector<float> out(size_t(source.GetLength()) * source.GetChannels());
        EXPECT_EQ(source.ReadFrames(0, source.GetLength(), out.data()), source.GetLength());
        return out;
    }

    // libvorbisfile's own decode of the stream: planes in Vorbis's order.
    std::vector<std::vector<float>> ReferenceDecode(const std::vector<uint8_t>& stream)
    {
        std::vector<std::vector<float>> planes;
        std::FILE* file = fmemopen(const_cast<uint8_t*>(stream.data()), stream.size(), "rb");
        OggVorbis_File vf;
        if (!file || ov_open_callbacks(file, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0)
            return planes;
        planes.resize(size_t(ov_info(&vf, -1)->channels));
        float** pcm = nullptr;
        int link = 0;
        long n = 0;
        while ((n = ov_read_float(&vf, &pcm, 4096, &link)) > 0)
            for (size_t c = 0; c < planes.size(); ++c)
                planes[c].insert(planes[c].end(), pcm[c], pcm[c] + n);
        ov_clear(&vf);
        return planes;
    }

    double SignalToNoise(const std::vector<float>& original, const std::vector<float>& decoded)
    {
        double signal = 0.0;
        double noise = 0.0;
        for (size_t i = 0; i < original.size(); ++i)
        {
            signal += double(original[i]) * original[i];
            noise += (double(original[i]) - decoded[i]) * (double(original[i]) - decoded[i]);
        }
        return 10.0 * std::log10(signal / noise);
    }
}

TEST(VorbisTest, AToneComesBackThroughTheEncoderAndTheLayersDecoder)
{
    const soundbank::SampleFrames tone = ToneFrames({1000.0, 1500.0}, 0.5, 48000, 48000);
    const std::vector<uint8_t> stream = Encode(tone);
    VorbisShape shape;
    std::string reason;
    ASSERT_TRUE(InspectVorbisStream(stream.data(), stream.size(), shape, reason)) << reason;
    EXPECT_EQ(shape.channels, 2u);
    EXPECT_EQ(shape.rate, 48000u);
    EXPECT_EQ(shape.frames, 48000u) << "the stream ends on its last frame";
    std::unique_ptr<ISampleSource> source = Source(stream, 2, 48000, 48000);
    ASSERT_TRUE(source);
    EXPECT_GT(SignalToNoise(tone.values, ReadAll(*source)), 30.0) << "decibels";
}

TEST(VorbisTest, ReadsAnywhereEqualADecodeFromTheStart)
{
    const uint32_t frames = 48000;
    const std::vector<uint8_t> stream = Encode(ToneFrames({440.0, 660.0}, 0.4, 48000, frames));
    std::unique_ptr<ISampleSource> linear = Source(stream, 2, 48000, frames);
    const std::vector<float> whole = ReadAll(*linear);

    // Back, far ahead, a little ahead, overlapping the last read, the end.
    std::unique_ptr<ISampleSource> source = Source(stream, 2, 48000, frames);
    struct Read
    {
        uint32_t position;
        uint32_t count;
    };
    for (const Read& read : {Read{30000, 500}, Read{1000, 3000}, Read{3998, 10}, Read{12345, 4096},
                             Read{20000, 100}, Read{19990, 50}, Read{0, 64}, Read{47900, 200}})
    {
        std::vector<float> got(size_t(read.count) * 2, -9.0f);
        const uint32_t expected = std::min(read.count, frames - read.position);
        ASSERT_EQ(source->ReadFrames(read.position, read.count, got.data()), expected) << read.position;
        for (uint32_t i = 0; i < expected * 2; ++i)
            ASSERT_EQ(got[i], whole[size_t(read.position) * 2 + i]) << "at frame " << read.position + i / 2;
    }
    std::vector<float> past(20);
    EXPECT_EQ(source->ReadFrames(frames, 10, past.data()), 0u) << "nothing past the end";
}

TEST(VorbisTest, ASixChannelSampleArrivesInTheLayersOrder)
{
    // Layer order FL FR C LFE BL BR, each channel a tone of its own (the
    // low-frequency channel, which Vorbis codes narrowly, a low one).
    const std::vector<double> freqs = {300.0, 450.0, 600.0, 60.0, 900.0, 1200.0};
    const std::vector<uint8_t> stream = Encode(ToneFrames(freqs, 0.3, 48000, 24000));
    std::unique_ptr<ISampleSource> source = Source(stream, 6, 48000, 24000);
    ASSERT_TRUE(source);
    const std::vector<float> decoded = ReadAll(*source);
    // Each channel holds its own tone and none of the others'.
    auto expectTones = [&](int c, const std::vector<float>& samples) {
        for (size_t k = 0; k < freqs.size(); ++k)
        {
            const double level = signal_analysis::ToneLevel(samples, freqs[k], 48000);
            if (int(k) == c)
                EXPECT_GT(level, 0.25) << "channel " << c;
            else
                EXPECT_LT(level, 0.02) << "channel " << c << ", the tone of " << k;
        }
    };
    for (int c = 0; c < 6; ++c)
        expectTones(c, signal_analysis::Channel(decoded, 6, c, 4800, 9600));
    // In the stream itself they stand in Vorbis's order (FL C FR BL BR LFE).
    const std::vector<std::vector<float>> planes = ReferenceDecode(stream);
    ASSERT_EQ(planes.size(), 6u);
    const int vorbisOf[6] = {0, 2, 1, 5, 3, 4};
    for (int c = 0; c < 6; ++c)
        expectTones(c, std::vector<float>(planes[size_t(vorbisOf[c])].begin() + 4800,
                                          planes[size_t(vorbisOf[c])].begin() + 14400));
}

TEST(VorbisTest, MixedValuesAreLibvorbisfilesDecodeTimesTheGainsExactly)
{
    const uint32_t frames = 12000;
    const std::vector<uint8_t> stream = Encode(ToneFrames({500.0, 750.0}, 0.5, 48000, frames));
    SoundProjectBuilder builder("packed");
    const uint32_t event = builder.Event("music/theme", {builder.VorbisSample("theme", stream, 2, 48000, frames)});
    builder.Set(event, EVENTPROPERTY_VOLUME, 0.5f);
    builder.Set(event, EVENTPROPERTY_ONESHOT, 1.0f);
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(builder));
    Event played = audio.Play("packed/music/theme");
    ASSERT_TRUE(played);
    audio.Step(0.3);

    const std::vector<std::vector<float>> planes = ReferenceDecode(stream);
    ASSERT_EQ(planes.size(), 2u);
    ASSERT_EQ(planes[0].size(), frames);
    for (int c = 0; c < 2; ++c)
    {
        const std::vector<float> mixed = Out(audio, c, 0, frames);
        for (uint32_t f = 0; f < frames; ++f)
        {
            const float value = std::clamp(planes[size_t(c)][f], -1.0f, 1.0f) * 0.5f;
            ASSERT_EQ(mixed[f], value) << "channel " << c << ", frame " << f;
        }
    }
    EXPECT_EQ(signal_analysis::Peak(Out(audio, 0, frames, 2400)), 0.0) << "silence after its end";
}

TEST(VorbisTest, ALoopWrapsAcrossTheEndWithoutASeam)
{
    // 200 Hz over 0.25 s: whole periods, so the loop is one continuous tone.
    const uint32_t frames = 12000;
    const std::vector<uint8_t> stream = Encode(ToneFrames({200.0}, 0.5, 48000, frames));
    SoundProjectBuilder builder("packed");
    builder.Event("world/hum", {builder.VorbisSample("hum", stream, 1, 48000, frames)});
    AudioTestSystem audio(Capture());
    ASSERT_TRUE(audio.Load(builder));
    ASSERT_TRUE(audio.Play("packed/world/hum"));
    audio.Step(0.6);

    // Two seams (frames 12000 and 24000): the steps there are no larger than
    // the tone's own, and what follows each is the sample's start again.
    const std::vector<float> mixed = Out(audio, 0, 0, 28800);
    const double toneStep = 2.0 * 3.14159265 * 200.0 / 48000.0 * 0.5;
    for (uint32_t seam : {frames, 2 * frames})
    {
        const std::vector<float> around(mixed.begin() + seam - 48, mixed.begin() + seam + 48);
        EXPECT_LT(signal_analysis::LargestStep(around), toneStep * 1.5) << "at " << seam;
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(mixed[seam + i], mixed[i]) << "frame " << i << " after the seam at " << seam;
    }
}

TEST(VorbisTest, DamagedDataGivesEventsInTheErrorState)
{
    const uint32_t frames = 9600;
    const std::vector<uint8_t> good = Encode(ToneFrames({300.0, 300.0}, 0.5, 48000, frames));
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x55;
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 40);

    SoundProjectBuilder builder("packed");
    builder.Event("sfx/good", {builder.VorbisSample("good", good, 2, 48000, frames)});
    builder.Event("sfx/flipped", {builder.VorbisSample("flipped", flipped, 2, 48000, frames)});
    builder.Event("sfx/cut", {builder.VorbisSample("cut", cut, 2, 48000, frames)});
    builder.Event("sfx/mono", {builder.VorbisSample("mono", good, 1, 48000, frames)});
    builder.Event("sfx/longer", {builder.VorbisSample("longer", good, 2, 48000, frames + 1)});
    CRecordingMessageSink messages;
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(builder)) << "the bank's tables are sound: only the data is damaged";
    for (const char* name : {"packed/sfx/good", "packed/sfx/flipped", "packed/sfx/cut", "packed/sfx/mono",
                             "packed/sfx/longer"})
    {
        Event event;
        ASSERT_EQ(audio.Events().getEvent(name, EVENT_DEFAULT, &event), OK) << name;
        const bool damaged = std::string(name) != "packed/sfx/good";
        EXPECT_EQ((audio.State(event) & EVENT_STATE_ERROR) != 0, damaged) << name;
        EXPECT_EQ(audio.Events().start(event), damaged ? ERR_ERROR : OK) << name;
    }
    // The bank is said once, with the first damaged sample's reason; every
    // damaged event is in the error state all the same.
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_NE(messages.lines[0].find("a damaged Ogg page"), std::string::npos) << messages.lines[0];
}
