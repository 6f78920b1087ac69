// The sample data's sound projects as the build made them into the program
// folder, loaded through the engine's file system: every name the program
// and its scripts spell is there and loads, the interface's sounds mix to
// their generator's values exactly, and the whole stays within its budget.

#include "core/TempFolder.h"
#include "support/RunCommand.h"
#include "support/audio/AudioTestSystem.h"
#include "support/audio/SignalAnalysis.h"
#include "tools/soundbank/BankSample.h"
#include "tools/soundbank/SoundDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "support/BuildPaths.h"

using namespace audio;

namespace
{
    // The folder that engine paths such as data/sound/gui.fev start from.
    const std::string kDataFolderRoot = build_paths::kDataRoot;
    // Holds the descriptions the projects were built from, and the list of required names.
    const std::string kSources = build_paths::kSoundSourcesFolder;

    struct Required
    {
        std::string kind;
        std::string name;
    };

    // Each line holds a kind and a name, such as "event music/combat/stems", split at white space,
    // so names cannot contain spaces. Empty lines, lines starting with # and lines with fewer than
    // two words are skipped. A list that cannot be opened comes back empty, which the caller's
    // check on the count catches.
    std::vector<Required> RequiredNames()
    {
        std::vector<Required> names;
        std::ifstream file(kSources + "/required.txt");
        std::string line;
        while (std::getline(file, line))
        {
            std::istringstream words(line);
            Required entry;
            if (line.empty() || line[0] == '#' || !(words >> entry.kind >> entry.name))
                continue;
            names.push_back(entry);
        }
        return names;
    }

    // Capture is asked for only by the tests that look at the mixed samples.
    AudioTestSetup FromProgramFolder(bool capture)
    {
        AudioTestSetup setup;
        setup.root = kDataFolderRoot;
        setup.capture = capture;
        return setup;
    }

    // The handle is dropped on purpose: a loaded project stays loaded and is found again by name.
    bool LoadProject(AudioTestSystem& audio, const std::string& name)
    {
        EventProject project;
        return audio.Events().load(("data/sound/" + name + ".fev").c_str(), nullptr, &project) == OK;
    }
}

TEST(SampleDataTest, EveryRequiredNameIsThereAndLoads)
{
    const std::vector<Required> required = RequiredNames();
    // Without this, a missing or empty list would let the loops below pass with nothing checked.
    ASSERT_GT(required.size(), 30u);
    AudioTestSystem audio(FromProgramFolder(false));
    EventSystem& events = audio.Events();
    // Projects first: the others are found in them.
    for (const Required& entry : required)
    {
        if (entry.kind == "project")
        {
            ASSERT_TRUE(LoadProject(audio, entry.name)) << entry.name;
        }
    }
    // Entries of kind "project" come round again here and fall to the last branch, which accepts
    // them and fails on an unknown kind.
    for (const Required& entry : required)
    {
        SCOPED_TRACE(entry.kind + " " + entry.name);
        if (entry.kind == "category")
        {
            EventCategory category;
            EXPECT_EQ(events.getCategory(entry.name.c_str(), &category), OK);
        }
        else if (entry.kind == "group")
        {
            EventProject project;
            EventGroup group;
            // The project is the part before the first slash: "global/category_ducking" is looked
            // up in "global". The lookup of the group itself still takes the whole path.
            ASSERT_EQ(events.getProject(entry.name.substr(0, entry.name.find('/')).c_str(), &project), OK);
            EXPECT_EQ(events.getGroup(project, entry.name.c_str(), false, &group), OK);
        }
        else if (entry.kind == "event")
        {
            // Its sample data loads (Vorbis included) and it starts.
            Event event;
            ASSERT_EQ(events.getEvent(entry.name.c_str(), EVENT_DEFAULT, &event), OK);
            // A sample that failed to load can show in the event's state, so the result of
            // getEvent alone is not enough.
            EXPECT_EQ(audio.State(event) & EVENT_STATE_ERROR, 0u);
            EXPECT_EQ(events.start(event), OK);
            // Stopped at once, so that the events of a long list do not pile up and compete for
            // channels.
            events.stop(event, true);
        }
        else if (entry.kind == "reverb")
        {
            REVERB_PROPERTIES preset;
            EXPECT_EQ(events.getReverbPreset(entry.name.c_str(), &preset, nullptr), OK);
        }
        else
            EXPECT_EQ(entry.kind, "project") << "a kind the list does not know";
    }
}

TEST(SampleDataTest, TheContentHasTheShapeTheEngineReadsIt)
{
    AudioTestSystem audio(FromProgramFolder(false));
    for (const char* project : {"global", "music", "movies", "gui"})
        ASSERT_TRUE(LoadProject(audio, project)) << project;
    EventSystem& events = audio.Events();

    // "movie" plays at start-up, when only "music" and "gui" at the top run.
    int count = 0;
    events.getNumCategories(&count);
    // Being absent from the top level is half of the check; the pause below shows which category
    // "movie" is under.
    bool movieAtTop = false;
    for (int i = 0; i < count; ++i)
    {
        EventCategory category;
        std::string name;
        events.getCategoryByIndex(i, &category);
        events.getInfo(category, nullptr, &name);
        movieAtTop = movieAtTop || name == "movie";
    }
    EXPECT_FALSE(movieAtTop);
    EventCategory gui;
    events.getCategory("gui", &gui);
    // Paused before the intro starts. An audibility of 0 then means that its category hangs
    // somewhere below "gui".
    events.setPaused(gui, true);
    Event intro = audio.Play("movies/cs/intro");
    EVENT_INFO info;
    events.getInfo(intro, nullptr, nullptr, &info);
    EXPECT_EQ(info.audibility, 0.0f) << "below \"gui\"";
    events.setPaused(gui, false);

    // The intro's sound outlasts its 3-second clip by half a second and
    // ends; the menu theme loops.
    events.getInfo(intro, nullptr, nullptr, &info);
    EXPECT_EQ(info.lengthms, 3500);
    Event menu = audio.Play("music/music/menu");
    events.getInfo(menu, nullptr, nullptr, &info);
    // The length of an event that never ends by itself.
    EXPECT_EQ(info.lengthms, -1);

    // One ducking rule lowers "music" while "movie" is heard.
    EventProject global;
    EventGroup rules;
    events.getProject("global", &global);
    ASSERT_EQ(events.getGroup(global, "global/category_ducking", false, &rules), OK);
    events.getNumProperties(rules, &count);
    bool movieRule = false;
    // Properties that are not text are passed over. With a start position of 0, rfind can match
    // only at the beginning, so "movie" must be the trigger and "music" the category lowered.
    for (int i = 0; i < count; ++i)
    {
        std::string text;
        if (events.getPropertyByIndex(rules, i, &text) == OK)
            movieRule = movieRule || text.rfind("movie, music, ", 0) == 0;
    }
    EXPECT_TRUE(movieRule);

}

TEST(SampleDataTest, CombatMusicHasFourStereoStemsInTheirChannels)
{
    // Channels 2k and 2k+1 are stem k: routed alone to the two fronts, each
    // stem is one tone on both.
    const double stemTones[] = {110.0, 165.0, 220.0, 330.0};
    for (int stem = 0; stem < 4; ++stem)
    {
        SCOPED_TRACE(stem);
        // A new system for each stem, so that the capture holds nothing from the one before.
        AudioTestSystem audio(FromProgramFolder(true));
        ASSERT_TRUE(LoadProject(audio, "music"));
        Event event = audio.Play("music/combat/stems");
        ASSERT_TRUE(event);
        const Channel channel = audio.ChannelOf(event);
        ASSERT_TRUE(channel);
        // One level for each of the sound's eight channels, zero unless set. For stem 2, channel 4
        // goes to the left front and channel 5 to the right, and the other six are silent. Both
        // are set before the first Step, so no captured frame has the default routing.
        float left[8] = {};
        float right[8] = {};
        left[2 * stem] = 1.0f;
        right[2 * stem + 1] = 1.0f;
        audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_LEFT, left, 8);
        audio.Low().setSpeakerLevels(channel, SPEAKER_FRONT_RIGHT, right, 8);
        audio.Step(0.5);
        const CaptureOutput& capture = *audio.Capture();
        for (int side = 0; side < 2; ++side)
        {
            // Starts at frame 4800, 0.1 s in, to leave out the beginning of the sound; half a
            // second at 48000 Hz gives 24000 frames.
            const std::vector<float> out = signal_analysis::Channel(capture.Samples(), capture.Channels(), side, 4800, 19200);
            EXPECT_NEAR(signal_analysis::Frequency(out, 48000), stemTones[stem], 1.0) << "side " << side;
            EXPECT_NEAR(signal_analysis::ToneLevel(out, stemTones[stem], 48000), 0.2, 0.02) << "side " << side;
        }
    }
}

TEST(SampleDataTest, ConsoleInMixesToItsGeneratorsValuesExactly)
{
    // The generator's PCM16 values, from the same description.
    soundbank::SoundDescription gui;
    std::vector<soundbank::DescriptionError> errors;
    ASSERT_TRUE(soundbank::LoadSoundDescription(kSources + "/gui.sounds", gui, errors));
    // Points into gui.samples, so the description must stay unchanged and alive while it is in
    // use.
    const soundbank::DescribedSample* source = nullptr;
    for (const soundbank::DescribedSample& sample : gui.samples)
        if (sample.name == "console_in")
            source = &sample;
    ASSERT_NE(source, nullptr);
    soundbank::BankSample made;
    std::string reason;
    ASSERT_TRUE(soundbank::MakeBankSample(*source, "", made, reason)) << reason;
    // The bytes are read as interleaved 16-bit stereo below, which holds only for this format and
    // channel count.
    ASSERT_EQ(made.format, SOUND_FORMAT_PCM16);
    ASSERT_EQ(made.channels, 2u);
    std::vector<int16_t> pcm(made.bytes.size() / 2);
    std::memcpy(pcm.data(), made.bytes.data(), made.bytes.size());

    AudioTestSystem audio(FromProgramFolder(true));
    ASSERT_TRUE(LoadProject(audio, "gui"));
    ASSERT_TRUE(audio.Play("gui/gui/sfx/console-in"));
    // Has to be long enough to hold the whole sound, as the size check below makes sure, with the
    // rest of the capture left to show the silence after it.
    audio.Step(0.1);
    const CaptureOutput& capture = *audio.Capture();
    // With two channels on both sides, index i means the same frame and channel in the capture and
    // in the generator's values.
    ASSERT_EQ(capture.Channels(), 2);
    const std::vector<float>& mixed = capture.Samples();
    ASSERT_GE(mixed.size(), pcm.size());
    // Exact equality holds only if the sound starts in the first mixed frame and is neither scaled
    // nor resampled on the way, so a change to the volume of the event or its category breaks this
    // test.
    for (size_t i = 0; i < pcm.size(); ++i)
        ASSERT_EQ(mixed[i], float(pcm[i]) / 32768.0f) << "frame " << i / 2 << ", channel " << i % 2;
    EXPECT_EQ(signal_analysis::Peak(std::vector<float>(mixed.begin() + ptrdiff_t(pcm.size()), mixed.end())), 0.0)
        << "a one-shot: silence after its end";
}

TEST(SampleDataTest, SoundDataStaysWithinItsBudget)
{
    uintmax_t bytes = 0;
    int files = 0;
    // Looks at this folder alone, not below it. A leftover file fails the count even when it is
    // small.
    for (const auto& entry : std::filesystem::directory_iterator(kDataFolderRoot + "/data/sound"))
    {
        bytes += entry.file_size();
        ++files;
    }
    EXPECT_EQ(files, 10) << "five projects and their banks";
    EXPECT_LT(bytes, uintmax_t(1) << 20) << "the sample data's sounds stay under 1 MB";
}

TEST(SampleDataTest, SoundplayPlaysTheBuiltData)
{
    const CTempFolder temp;
    // Written to the temporary folder, so the run leaves the program folder as it was and the file
    // count above stays right.
    const std::filesystem::path wav = temp.Path() / "intro.wav";
    const SCommandRun run = RunCommand(std::string("'") + build_paths::kSoundplayProgram + "' '" + kDataFolderRoot +
                                       "/data/sound/movies.fev' movies/cs/intro --wav '" + wav.string() + "'");
    const std::string& output = run.output;
    const int status = run.status;
    EXPECT_EQ(status, 0) << output;
    // The same 3500 ms that the layer reports as the intro's length, here measured by the player
    // program.
    EXPECT_NE(output.find("played 3.50 s"), std::string::npos) << output;
    float peak = 0.0f;
    const size_t at = output.find("peak ");
    // Fatal, because the position is used as an offset into the text below.
    ASSERT_NE(at, std::string::npos) << output;
    // If no number follows, peak stays 0 and the check below fails.
    std::sscanf(output.c_str() + at, "peak %f", &peak);
    EXPECT_GT(peak, 0.2f) << "the intro's sweep is heard";
}
