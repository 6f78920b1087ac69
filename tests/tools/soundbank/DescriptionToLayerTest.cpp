// One description that uses every keyword of the format, built in process
// and loaded through the layer from in-memory files: what the layer reads
// back is what the description says, field by field.

#include "core/TempFolder.h"
#include "WavBytes.h"
#include "support/audio/AudioTestSystem.h"
#include "tools/soundbank/SoundBankBuild.h"
#include "tools/soundbank/VorbisEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace audio;
using namespace soundbank;

namespace
{
    // In a raw string the backslashes reach the parser as they stand, so the "spaced" property
    // tests the format's own escapes. Samples belong to the bank named last above them: "tone"
    // goes into "every", the eight after "bank extra" into that one. The group "rules/sub" is
    // never declared by itself, and "reverb plain" and the category "fx" have no fields, so
    // defaults are tested as well.
    const char* kDescription = R"(# Every keyword of the description.
project every
bank every

category music
    volume 0.8
category fx
category movie
    parent fx
    volume 0.5

reverb hall
    Instance 1
    Environment 3
    EnvDiffusion 0.5
    Room -1000
    RoomHF -500
    RoomLF -100
    DecayTime 2.5
    DecayHFRatio 0.6
    DecayLFRatio 1.2
    Reflections -1200
    ReflectionsDelay 0.02
    Reverb 200
    ReverbDelay 0.03
    ModulationTime 0.5
    ModulationDepth 0.1
    HFReference 4000
    LFReference 200
    Diffusion 80
    Density 90
    Flags 0x3F
reverb plain

group rules
    property first text "movie, music, -12, 0.5, 0.5, 1.5"
    property count int 7
    property ratio float 0.25
    property spaced text "  a ,b,  \"quoted\" \\ "
group rules/sub/deep

event rules/sub/deep/tone3d
    category movie
    sound tone
    mode 3d
    volume 0.75
    pitch 0.5
    max_playbacks 3
    steal quietest
    rolloff linear
    min_distance 2
    max_distance 40
    cone_inside 90
    cone_outside 180
    cone_outside_volume 0.3
    doppler_scale 2
    fade_in 100
    fade_out 250
    oneshot yes
    property managed int 1
    property #duck1 text "music, -6, 0.5, 1, 2, 4"
    parameter load -1 1 0

event rules/looped
    category music
    sound tone
    parameter speed 0 10 5
    volume_curve 0:1 10:0.5
    pitch_curve 0:0 10:1

event rules/variations
    category fx
    sound square noise sweep silence tones wav ogg ogg_pcm

sample tone
    generate tone frequency 440,660 seconds 1 amplitude 0.5 attack 0.01 release 0.1
    channels 2
    rate 44100
    format vorbis
    quality 0.5
    loop 100 900
    sync hit 250
    sync end 1000

bank extra
sample square
    generate square frequency 1000 seconds 0.25 amplitude 0.25
    format float32
sample noise
    generate noise seconds 0.5 seed 3
sample sweep
    generate sweep from 100 to 2000 seconds 0.75
sample silence
    generate silence seconds 0.125
sample tones
    generate tones frequency 300,400,500 seconds 0.3 amplitude 0.2
sample wav
    file tone.wav
sample ogg
    file tone.ogg
sample ogg_pcm
    file tone.ogg
    format pcm16
)";

    // The built files, made once for every test here.
    struct Built
    {
        // The source files' content from before the build, kept so that the last test can compare
        // the bank's data with it.
        std::vector<uint8_t> oggFile;
        std::vector<float> wavValues;
        BuiltProject project;
    };

    // The static is filled by the first test that asks, whichever that is, and build failures are
    // reported there. The checks inside are EXPECT, since the fatal ASSERT forms cannot be used in
    // a function that returns a value. The temporary folder is needed only during the build: the
    // results are held in memory, and the references handed out stay valid until the program ends.
    const Built& BuildEvery()
    {
        static const Built built = [] {
            Built b;
            const CTempFolder temp;
            const std::filesystem::path folder = temp.Path();
            // 2205 frames at 22050 Hz make 100 ms. The values are a repeating ramp from -20/64 to
            // 19/64, and each step of 1/64 is exactly 512 in PCM16, so the values survive the
            // conversion without rounding and can be compared with ==.
            for (uint32_t f = 0; f < 2205; ++f)
                b.wavValues.push_back(float(int(f % 40) - 20) / 64.0f);
            const std::vector<uint8_t> wav = wav_bytes::File(
                {wav_bytes::Format(1, 16, 1, 22050, false), wav_bytes::Data(1, 16, b.wavValues)});
            std::ofstream(folder / "tone.wav", std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
            // Half a second of a 500 Hz sine, mono at 32000 Hz. The rate differs from that of the
            // WAV and of the generated samples, so a bank record that took its rate from elsewhere
            // would show.
            SampleFrames frames{1, 32000, std::vector<float>(16000)};
            for (size_t i = 0; i < frames.values.size(); ++i)
                frames.values[i] = 0.4f * float(std::sin(6.283185307 * 500.0 * double(i) / 32000.0));
            std::string reason;
            EXPECT_TRUE(EncodeVorbis(frames, 0.2f, 99, b.oggFile, reason)) << reason;
            std::ofstream(folder / "tone.ogg", std::ios::binary)
                .write(reinterpret_cast<const char*>(b.oggFile.data()), std::streamsize(b.oggFile.size()));
            std::ofstream(folder / "every.sounds", std::ios::binary) << kDescription;

            SoundDescription description;
            std::vector<DescriptionError> errors;
            EXPECT_TRUE(LoadSoundDescription((folder / "every.sounds").string(), description, errors));
            EXPECT_TRUE(BuildSoundProject(description, b.project, errors));
            // Both steps above are given the same list, and each entry in it becomes a failure
            // with its own text.
            for (const DescriptionError& error : errors)
                ADD_FAILURE() << error.Text();
            return b;
        }();
        return built;
    }

    // The files must be registered before the load, because the project is opened by its path
    // under data/sound. Their bytes belong to BuildEvery's static result and so outlive each
    // test's audio system. A failed load is recorded here without stopping, so callers assert on
    // the returned handle.
    EventProject LoadEvery(AudioTestSystem& audio)
    {
        for (const BuiltFile& file : BuildEvery().project.files)
        {
            const std::string path = "data/sound/" + file.name;
            audio.Files().CreateVirtualFile(String(path.c_str()), file.bytes.data(), uint32_t(file.bytes.size()));
        }
        EventProject project;
        EXPECT_EQ(audio.Events().load("data/sound/every.fev", nullptr, &project), OK);
        return project;
    }

    // An unknown name fails the test but still returns a reference to a static empty file, so the
    // caller never holds a dangling one.
    const BuiltFile& FileNamed(const std::string& name)
    {
        for (const BuiltFile& file : BuildEvery().project.files)
            if (file.name == name)
                return file;
        static const BuiltFile none;
        ADD_FAILURE() << "no file " << name;
        return none;
    }

    // Reads the bank's tables straight from the built bytes, without the layer, so formats and
    // offsets can be checked as they are stored.
    SoundBankData BankTables(const std::string& name)
    {
        const BuiltFile& file = FileNamed(name);
        SoundBankData bank;
        MemorySoundFileInput input(file.bytes.data(), file.bytes.size());
        std::string reason;
        EXPECT_TRUE(ReadSoundBank(input, file.bytes.size(), bank, reason)) << reason;
        return bank;
    }

    // Needs an event that is already playing, since the sound is looked up through its channel. On
    // failure the result is an empty handle, and the checks the callers make on it report the
    // problem.
    Sound CurrentSound(AudioTestSystem& audio, Event event)
    {
        Sound sound;
        if (audio.Low().getCurrentSound(audio.ChannelOf(event), &sound) != OK)
            return Sound();
        return sound;
    }
}

TEST(DescriptionToLayerTest, FilesNameTheToolAndListTheirBanks)
{
    const Built& built = BuildEvery();
    // Fatal, because the indexes below rely on it. The project file comes first, then the banks in
    // the order of the description.
    ASSERT_EQ(built.project.files.size(), 3u);
    EXPECT_EQ(built.project.files[0].name, "every.fev");
    EXPECT_EQ(built.project.files[1].name, "every.fsb");
    EXPECT_EQ(built.project.files[2].name, "extra.fsb");
    // The string table follows magic, version and its size: its first text
    // names the maker.
    const std::string maker = "made by tools/soundbank from every.sounds";
    // The text starts at byte 13 in the project and in the banks alike. It names the description
    // by file name alone, although it was loaded by its full path in a temporary folder, so the
    // output does not depend on where the build ran.
    for (const BuiltFile& file : built.project.files)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes.data()) + 13, maker.size()), maker) << file.name;
    EXPECT_EQ(BankTables("every.fsb").samples.size(), 1u);
    EXPECT_EQ(BankTables("extra.fsb").samples.size(), 8u);
}

TEST(DescriptionToLayerTest, CategoriesPresetsAndGroupsReadBack)
{
    AudioTestSystem audio;
    EventProject project = LoadEvery(audio);
    ASSERT_TRUE(project);
    EventSystem& events = audio.Events();

    // The category tree: "movie" below "fx", which with "music" is below master.
    int topLevel = 0;
    // Counts only the categories directly below master. "movie" is therefore missing from the
    // expected names, which follow the order of the description.
    ASSERT_EQ(events.getNumCategories(&topLevel), OK);
    std::vector<std::string> names;
    for (int i = 0; i < topLevel; ++i)
    {
        EventCategory category;
        std::string name;
        ASSERT_EQ(events.getCategoryByIndex(i, &category), OK);
        events.getInfo(category, nullptr, &name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"music", "fx"}));
    struct CategoryRow
    {
        const char* name;
        float volume;
    };
    // "fx" has no volume line and reads back as 1. The others compare exactly, since the text and
    // the literal round to the same float.
    for (const CategoryRow& row : {CategoryRow{"music", 0.8f}, CategoryRow{"fx", 1.0f}, CategoryRow{"movie", 0.5f}})
    {
        EventCategory category;
        // No valid volume, so a call that leaves it untouched fails the comparison.
        float volume = -1.0f;
        ASSERT_EQ(events.getCategory(row.name, &category), OK) << row.name;
        events.getVolume(category, &volume);
        EXPECT_EQ(volume, row.volume) << row.name;
    }
    // Pausing "fx" holds an event of "movie".
    Event tone = audio.Play("every/rules/sub/deep/tone3d");
    ASSERT_TRUE(tone);
    EventCategory fx;
    events.getCategory("fx", &fx);
    // Only the parent is paused; "movie", the event's own category, is left alone. An audibility
    // of 0 then shows that the pause reaches down the tree.
    events.setPaused(fx, true);
    EVENT_INFO info;
    events.getInfo(tone, nullptr, nullptr, &info);
    EXPECT_EQ(info.audibility, 0.0f) << "paused through its parent";

    // Presets: every field as written, and the off record for one without any.
    REVERB_PROPERTIES expected = REVERB_PRESET_OFF;
    expected.Instance = 1;
    expected.Environment = 3;
    expected.EnvDiffusion = 0.5f;
    expected.Room = -1000;
    expected.RoomHF = -500;
    expected.RoomLF = -100;
    expected.DecayTime = 2.5f;
    expected.DecayHFRatio = 0.6f;
    expected.DecayLFRatio = 1.2f;
    expected.Reflections = -1200;
    expected.ReflectionsDelay = 0.02f;
    expected.Reverb = 200;
    expected.ReverbDelay = 0.03f;
    expected.ModulationTime = 0.5f;
    expected.ModulationDepth = 0.1f;
    expected.HFReference = 4000.0f;
    expected.LFReference = 200.0f;
    expected.Diffusion = 80.0f;
    expected.Density = 90.0f;
    expected.Flags = 0x3F;
    REVERB_PROPERTIES read;
    ASSERT_EQ(events.getReverbPreset("hall", &read, nullptr), OK);
    // Compares the whole record at once, so a field that this test does not set is checked too.
    // Each float must match to the last bit.
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);
    ASSERT_EQ(events.getReverbPreset("plain", &read, nullptr), OK);
    EXPECT_EQ(std::memcmp(&read, &REVERB_PRESET_OFF, sizeof(read)), 0);

    // Groups: the path's groups made, user properties in order, texts byte
    // for byte (the ", " separators a ducking rule's reader skips included).
    EventGroup deep;
    EventGroup parent;
    std::string name;
    // The path starts with the project's name. The parent "sub" is found although the description
    // only spells it as part of "rules/sub/deep".
    ASSERT_EQ(events.getGroup(project, "every/rules/sub/deep", false, &deep), OK);
    ASSERT_EQ(events.getParentGroup(deep, &parent), OK);
    events.getInfo(parent, nullptr, &name);
    EXPECT_EQ(name, "sub");
    EventGroup rules;
    ASSERT_EQ(events.getGroup(project, "every/rules", false, &rules), OK);
    int count = 0;
    ASSERT_EQ(events.getNumProperties(rules, &count), OK);
    ASSERT_EQ(count, 4);
    std::string text;
    int whole = 0;
    float ratio = 0.0f;
    // The type of the pointer picks the overload, so each index must be asked for in the type it
    // was declared with: text, int, float, text.
    EXPECT_EQ(events.getPropertyByIndex(rules, 0, &text), OK);
    EXPECT_EQ(text, "movie, music, -12, 0.5, 0.5, 1.5");
    EXPECT_EQ(events.getPropertyByIndex(rules, 1, &whole), OK);
    EXPECT_EQ(whole, 7);
    EXPECT_EQ(events.getPropertyByIndex(rules, 2, &ratio), OK);
    EXPECT_EQ(ratio, 0.25f);
    EXPECT_EQ(events.getPropertyByIndex(rules, 3, &text), OK);
    EXPECT_EQ(text, "  a ,b,  \"quoted\" \\ ");
}

TEST(DescriptionToLayerTest, EventPropertiesParametersAndUserPropertiesReadBack)
{
    AudioTestSystem audio;
    ASSERT_TRUE(LoadEvery(audio));
    EventSystem& events = audio.Events();
    Event tone;
    // The template is enough for reading properties; the parameters further down need a real
    // instance, fetched with EVENT_DEFAULT.
    ASSERT_EQ(events.getEvent("every/rules/sub/deep/tone3d", EVENT_INFOONLY, &tone), OK);

    // Every event property the description set, read from the template.
    struct Row
    {
        EVENT_PROPERTY property;
        float value;
    };
    const Row rows[] = {
        {EVENTPROPERTY_VOLUME, 0.75f},
        {EVENTPROPERTY_PITCH, 0.5f},
        {EVENTPROPERTY_MAX_PLAYBACKS, 3.0f},
        {EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR, float(EVENT_STEAL_QUIETEST)},
        {EVENTPROPERTY_MODE, float(MODE_3D)},
        {EVENTPROPERTY_3D_ROLLOFF, float(ROLLOFF_LINEAR)},
        {EVENTPROPERTY_3D_MINDISTANCE, 2.0f},
        {EVENTPROPERTY_3D_MAXDISTANCE, 40.0f},
        {EVENTPROPERTY_3D_CONEINSIDEANGLE, 90.0f},
        {EVENTPROPERTY_3D_CONEOUTSIDEANGLE, 180.0f},
        {EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, 0.3f},
        {EVENTPROPERTY_3D_DOPPLERSCALE, 2.0f},
        {EVENTPROPERTY_FADEIN, 100.0f},
        {EVENTPROPERTY_FADEOUT, 250.0f},
        {EVENTPROPERTY_ONESHOT, 1.0f},
    };
    // Stops the build when the number of event properties changes, so a new one must get a row
    // here and a line in the description.
    static_assert(sizeof(rows) / sizeof(rows[0]) == EVENT_PROPERTY_COUNT, "every event property");
    for (const Row& row : rows)
    {
        // The layer's own table says whether a property is an integer or a float, which decides
        // the overload to call. The start value of -1 is in none of the rows, so an untouched
        // result cannot pass.
        const EventPropertyInfo& info = kEventProperties[EventPropertySlotOf(row.property)];
        float value = -1.0f;
        if (info.type == 'i')
        {
            int whole = -1;
            ASSERT_EQ(events.getPropertyByIndex(tone, row.property, &whole, false), OK) << info.name;
            value = float(whole);
        }
        else
            ASSERT_EQ(events.getPropertyByIndex(tone, row.property, &value, false), OK) << info.name;
        EXPECT_EQ(value, row.value) << info.name;
    }

    // User properties are found by name, apart from the built-in ones above. "#duck1" also shows
    // that a # inside a line does not start a comment, as it does at the start of the description.
    int managed = 0;
    std::string rule;
    EXPECT_EQ(events.getProperty(tone, "managed", &managed), OK);
    EXPECT_EQ(managed, 1);
    EXPECT_EQ(events.getProperty(tone, "#duck1", &rule), OK);
    EXPECT_EQ(rule, "music, -6, 0.5, 1, 2, 4");

    // Parameters: the initial values, and the curves at work on the looped
    // event (speed 10: half its volume, one octave up).
    Event instance;
    ASSERT_EQ(events.getEvent("every/rules/sub/deep/tone3d", EVENT_DEFAULT, &instance), OK);
    EventParameter load;
    // Outside the parameter's range of -1 to 1, so the 0 read back must have come from the call.
    // The three numbers of a parameter line are minimum, maximum and initial value.
    float value = -5.0f;
    ASSERT_EQ(events.getParameter(instance, "load", &load), OK);
    events.getValue(load, &value);
    EXPECT_EQ(value, 0.0f);
    Event looped = audio.Play("every/rules/looped");
    ASSERT_TRUE(looped);
    EventParameter speed;
    ASSERT_EQ(events.getParameter(looped, "speed", &speed), OK);
    events.getValue(speed, &value);
    EXPECT_EQ(value, 5.0f);
    // At the right end of both curves. The volume is 0.5, times 0.8 for the category "music",
    // which gives 0.4. The pitch is 1, an octave, so the sound runs at double speed and 0.1 s of
    // mixing moves it 200 ms, still short of the loop's end at 900 ms.
    events.setValue(speed, 10.0f);
    EVENT_INFO info;
    events.getInfo(looped, nullptr, nullptr, &info);
    EXPECT_FLOAT_EQ(info.audibility, 0.5f * 0.8f) << "the curve's half, in \"music\" at 0.8";
    audio.Step(0.1);
    EXPECT_NEAR(double(audio.Position(looped, TIMEUNIT_MS)), 200.0, 1.0) << "0.1 s played twice as fast";
}

TEST(DescriptionToLayerTest, SamplesPlayWithTheirLengthsLoopsAndSyncPoints)
{
    AudioTestSystem audio;
    ASSERT_TRUE(LoadEvery(audio));
    EventSystem& events = audio.Events();
    System& low = audio.Low();

    // The Vorbis tone: 1 s at 44.1 kHz, its sync points in place, its loop
    // from 100 to 900 ms.
    Event looped = audio.Play("every/rules/looped");
    ASSERT_TRUE(looped);
    EventParameter speed;
    ASSERT_EQ(events.getParameter(looped, "speed", &speed), OK);
    // The parameter starts at 5, where the pitch curve is above 0 and the tone would run too fast
    // for the position checked below. It has to be set before the first Step.
    events.setValue(speed, 0.0f); // no pitch from the curve
    Sound sound = CurrentSound(audio, looped);
    uint32_t length = 0;
    ASSERT_EQ(low.getLength(sound, &length, TIMEUNIT_PCM), OK);
    // The full second at 44100 Hz, not shortened to the loop's end at 900 ms.
    EXPECT_EQ(length, 44100u);
    int syncPoints = 0;
    ASSERT_EQ(low.getNumSyncPoints(sound, &syncPoints), OK);
    ASSERT_EQ(syncPoints, 2);
    const char* syncNames[] = {"hit", "end"};
    // 250 ms is frame 11025 exactly. The second point lies at the very end of the tone, past the
    // loop, and is kept all the same.
    const uint32_t syncMs[] = {250, 1000};
    for (int i = 0; i < 2; ++i)
    {
        SyncPoint point;
        std::string name;
        uint32_t offset = 0;
        ASSERT_EQ(low.getSyncPoint(sound, i, &point), OK);
        ASSERT_EQ(low.getSyncPointInfo(sound, point, &name, &offset, TIMEUNIT_MS), OK);
        EXPECT_EQ(name, syncNames[i]);
        EXPECT_EQ(offset, syncMs[i]);
    }
    // One second of playing passes the loop's end by 100 ms, and counting on from the loop's start
    // at 100 ms gives 200 ms.
    audio.Step(1.0);
    EXPECT_NEAR(double(audio.Position(looped, TIMEUNIT_MS)), 200.0, 1.0) << "past 900 ms back to 100 ms";

    // The variations play in turn, each of its own length; none failed.
    const uint32_t lengths[] = {250, 500, 750, 125, 300, 100, 500, 500};
    for (uint32_t expected : lengths)
    {
        Event event = audio.Play("every/rules/variations");
        ASSERT_TRUE(event);
        EXPECT_EQ(audio.State(event) & EVENT_STATE_ERROR, 0u);
        ASSERT_EQ(low.getLength(CurrentSound(audio, event), &length, TIMEUNIT_MS), OK);
        EXPECT_EQ(length, expected);
        // Stopped at once, so the next Play does not overlap this one.
        events.stop(event, true);
    }

    // In the bank: formats as asked, the WAV's values exact, the Ogg file
    // kept byte for byte unless asked for as PCM16.
    const SoundBankData extra = BankTables("extra.fsb");
    const BuiltFile& file = FileNamed("extra.fsb");
    struct FormatRow
    {
        uint32_t sample;
        SOUND_FORMAT format;
        uint32_t channels;
        uint32_t rate;
    };
    // The first number is the position in the bank: 0 square, 4 tones, 5 wav, 6 ogg, 7 ogg_pcm.
    // The generated samples name no rate and get 48000. "tones" names no channels either and gets
    // three, one for each frequency. The file samples keep their own rate and channel count.
    for (const FormatRow& row : {FormatRow{0, SOUND_FORMAT_PCMFLOAT, 1, 48000}, FormatRow{4, SOUND_FORMAT_PCM16, 3, 48000},
                                 FormatRow{5, SOUND_FORMAT_PCM16, 1, 22050}, FormatRow{6, SOUND_FORMAT_VORBIS, 1, 32000},
                                 FormatRow{7, SOUND_FORMAT_PCM16, 1, 32000}})
    {
        const SampleRecord& record = extra.samples[row.sample];
        EXPECT_EQ(record.format, uint32_t(row.format)) << row.sample;
        EXPECT_EQ(record.channels, row.channels) << row.sample;
        EXPECT_EQ(record.rate, row.rate) << row.sample;
    }
    const SampleRecord& wav = extra.samples[5];
    // Sized by frames but filled by bytes, which agree because this sample is mono PCM16: 2205
    // frames, 4410 bytes. Offsets in the records count from the start of the bank file.
    std::vector<int16_t> pcm(wav.frames);
    std::memcpy(pcm.data(), file.bytes.data() + wav.offset, wav.size);
    // Dividing by 32768 is exact in float. The first value is stored as -10240 and gives -0.3125,
    // which is -20/64 again.
    for (size_t i = 0; i < pcm.size(); ++i)
        ASSERT_EQ(float(pcm[i]) / 32768.0f, BuildEvery().wavValues[i]) << i;
    // The whole Ogg file lies in the bank as the sample's data, so the size must match as well as
    // the bytes. Encoding it again would change them.
    const SampleRecord& ogg = extra.samples[6];
    EXPECT_EQ(std::vector<uint8_t>(file.bytes.begin() + ogg.offset, file.bytes.begin() + ogg.offset + ogg.size),
              BuildEvery().oggFile);
}
