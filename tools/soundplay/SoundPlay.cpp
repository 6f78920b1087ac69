// soundplay: loads a sound project through the sound layer and plays one of
// its events on SDL2, or mixes it into a WAV file (README.md).

#include "platform/audio/CaptureOutput.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/SdlOutput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace audio;

namespace
{
    // What the command line asks for. An empty event means list the project, an empty wav means
    // play on a device, and negative seconds mean that Play chooses the limit. The position counts
    // only when positioned is set.
    struct Options
    {
        std::string project;
        std::string event;
        std::string wav;
        double seconds = -1.0;
        bool positioned = false;
        VECTOR position;
    };

    // Gives main its exit code for a bad command line: 2, against 1 for a failure to load, play or
    // write.
    int Usage()
    {
        std::fprintf(stderr, "usage: soundplay PROJECT.fev [EVENT [--seconds S] [--wav FILE] [--3d X Y Z]]\n");
        return 2;
    }

    // True only when the whole text is a number: end == text catches text with no number in it,
    // and the test for the terminator catches a tail such as the "s" of "3s".
    bool ParseNumber(const char* text, double& value)
    {
        char* end = nullptr;
        value = std::strtod(text, &end);
        return end != text && *end == '\0';
    }

    // Options and plain words may come in any order; the words are gathered and sorted out at the
    // end.
    bool Parse(int argc, char** argv, Options& options)
    {
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i)
        {
            std::string word = argv[i];
            double number = 0.0;
            // A missing, malformed or non-positive number fails this condition, and the word then
            // reaches the "--" branch below, which refuses it. So "--seconds 0" ends in the usage
            // text.
            if (word == "--seconds" && i + 1 < argc && ParseNumber(argv[i + 1], number) && number > 0.0)
                options.seconds = number, ++i;
            else if (word == "--wav" && i + 1 < argc)
                options.wav = argv[++i];
            else if (word == "--3d" && i + 3 < argc)
            {
                double x, y, z;
                // The three numbers are taken by place, so negative coordinates are not mistaken
                // for options.
                if (!ParseNumber(argv[i + 1], x) || !ParseNumber(argv[i + 2], y) || !ParseNumber(argv[i + 3], z))
                    return false;
                options.position = VECTOR{float(x), float(y), float(z)};
                options.positioned = true;
                i += 3;
            }
            else if (word.rfind("--", 0) == 0)
                return false;
            else
                words.push_back(word);
        }
        if (words.empty() || words.size() > 2)
            return false;
        options.project = words[0];
        if (words.size() == 2)
            options.event = words[1];
        return true;
    }

    // "group/subgroup/event" below the project's name.
    std::string PathOf(EventSystem& events, Event info)
    {
        // Built from the event upwards, each group's name put in front: "shot" becomes
        // "rifle/shot", then "weapons/rifle/shot".
        std::string path;
        events.getInfo(info, nullptr, &path, nullptr);
        EventGroup group;
        events.getParentGroup(info, &group);
        while (group)
        {
            std::string name;
            events.getInfo(group, nullptr, &name);
            path = name + "/" + path;
            EventGroup parent;
            // The climb ends when a group gives no parent, either by a result other than OK or by
            // an empty handle, and keeps the path gathered so far.
            if (events.getParentGroup(group, &parent) != OK)
                break;
            group = parent;
        }
        return path;
    }

    // Prints one line an event, the project's name in front. An event that cannot be fetched is
    // left out and does not change the exit code.
    int List(EventSystem& events, EventProject project)
    {
        std::string name;
        int count = 0;
        events.getInfo(project, nullptr, &name);
        events.getNumEvents(project, &count);
        for (int i = 0; i < count; ++i)
        {
            Event info;
            if (events.getEventByProjectIndex(project, i, EVENT_INFOONLY, &info) == OK)
                std::printf("%s/%s\n", name.c_str(), PathOf(events, info).c_str());
        }
        return 0;
    }

    // Plays one event to its end or to a time limit, then prints a report. capture is null when a
    // device plays; the clock is moved only when it is not.
    int Play(EventSystem& events, const Options& options, CaptureOutput* capture, ManualClock& clock)
    {
        Event event;
        RESULT result = events.getEvent(options.event.c_str(), EVENT_DEFAULT, &event);
        // The position is set before the start so that the event does not begin somewhere else.
        // Any failed step skips the rest and its result is the one reported.
        if (result == OK && options.positioned)
            result = events.set3DAttributes(event, &options.position, nullptr, nullptr);
        if (result == OK)
            result = events.start(event);
        if (result != OK)
        {
            std::fprintf(stderr, "soundplay: event \"%s\" does not play: %s\n", options.event.c_str(),
                         ErrorString(result));
            return 1;
        }
        EVENT_INFO info;
        events.getInfo(event, nullptr, nullptr, &info);
        // Time asked for wins. Otherwise an event with a negative length gets 5 seconds, and one
        // with a length may run until it stops by itself, with 600 seconds as the ceiling.
        const double limit = options.seconds > 0.0 ? options.seconds : info.lengthms < 0 ? 5.0 : 600.0;
        const double step = 0.02;
        double played = 0.0;
        uint32_t state = EVENT_STATE_PLAYING;
        // Each turn lets 20 ms pass, updates the system and only then reads the state, so the test
        // sees the state after that step. played adds up nominal steps, not measured time.
        while (played < limit && (state & EVENT_STATE_PLAYING))
        {
            // A capture moves its own clock and need not wait, so a long event can be written
            // faster than it would sound.
            if (capture)
                clock.Advance(step);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            events.update();
            played += step;
            events.getState(event, &state);
        }
        events.stop(event, true);
        if (!capture)
            // What the device holds still plays out.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        events.update();

        // Taken while the event system still exists; main releases it after this method returns.
        EventSystem::Report report = events.getReport();
        std::printf("soundplay: output %s, device \"%s\", speaker mode %s, played %.2f s, blocks mixed %llu, peak %.3f\n",
                    report.output.c_str(), report.device.c_str(), report.speakerMode.c_str(), played,
                    static_cast<unsigned long long>(report.blocksMixed), report.peak);
        // The file is written once playing is over. A failure here makes the exit code 1 although
        // the report has been printed.
        if (capture && !capture->WriteWav(options.wav))
        {
            std::fprintf(stderr, "soundplay: cannot write \"%s\"\n", options.wav.c_str());
            return 1;
        }
        return 0;
    }
}

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options))
        return Usage();

    // The capture output's clock: moved by the play loop, not by the wall.
    ManualClock clock;
    // A borrowed pointer for Play. The output itself moves into setup and on to
    // EventSystem_Create, so the pointer must be taken before the move and not used after the
    // release below.
    CaptureOutput* capture = nullptr;
    SystemSetup setup;
    if (!options.wav.empty())
    {
        auto output = std::make_unique<CaptureOutput>(
            clock, std::vector<OutputDevice>{OutputDevice{"WAV file", SPEAKERMODE_STEREO, CAPS_NONE, {}}});
        capture = output.get();
        setup.output = std::move(output);
    }
    else
        setup.output = CreatePlaybackOutput();
    EventSystem* events = nullptr;
    if (EventSystem_Create(std::move(setup), &events) != OK)
    {
        std::fprintf(stderr, "soundplay: the sound layer does not start\n");
        return 1;
    }
    const uint32_t flags = INIT_3D_RIGHTHANDED | INIT_VOL0_BECOMES_VIRTUAL | INIT_OCCLUSION_LOWPASS;
    System* system = nullptr;
    // Fetched before init because the retry below needs it to change the speaker mode.
    events->getSystemObject(&system);
    RESULT result = events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
    // When the output cannot create its buffer, init is tried once more in stereo. Other errors
    // are not retried.
    if (result == ERR_OUTPUT_CREATEBUFFER && system->setSpeakerMode(SPEAKERMODE_STEREO) == OK)
        result = events->init(64, flags, nullptr, EVENT_INIT_NORMAL);
    EventProject project;
    if (result == OK)
        result = events->load(options.project.c_str(), nullptr, &project);
    // Stays 1 unless List or Play runs and gives its own code. The message below also covers a
    // failed init, since load is skipped then and result still holds the error.
    int status = 1;
    if (result != OK)
        std::fprintf(stderr, "soundplay: \"%s\" does not load: %s\n", options.project.c_str(), ErrorString(result));
    else if (options.event.empty())
        status = List(*events, project);
    else
        status = Play(*events, options, capture, clock);
    // Load failures, listing and playing all come through here, so the system is released once on
    // each of these ways out.
    events->release();
    return status;
}
