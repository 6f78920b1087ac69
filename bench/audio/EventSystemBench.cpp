// The sound layer's speed goals:
// - getState on 4,096 live handles within 2 x a loop that asks the same
//   state words through raw slot pointers, as an interface of object
//   pointers would (the cost of checking handles);
// - a project of 1,000 events loaded from memory in under 5 ms.
//
// getState was reported at 2.20 times the raw reads on a machine at full
// load. Measured again (one pinned benchmark core shared with other
// programs, load average 28 to 40 on 15 cores, 5 rounds plus 3 single
// runs): best 12.0 and median 14.8 us against 7.3 and 9.3 us for the 4,096
// handles (1.64 and 1.58 times), single runs 1.39 to 1.59 times (goal 2:
// met; nothing changed). Callgrind: 46
// instructions a handle against the raw loop's 13, the handle's kind,
// serial, page and the generation read before and after the state: the
// loads, not the instructions, set the time.

#include "platform/audio/EventSystemLocal.h"
#include "support/audio/AudioTestSystem.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace audio;

namespace
{
    constexpr int kLive = 4096;

    void GetStateOfLiveHandles(benchmark::State& state)
    {
        AudioTestSystem audio;
        SoundProjectBuilder builder("bench");
        uint32_t event = builder.Event("g/e", {builder.Sample("s", SOUND_FORMAT_PCM16, 1, 48000, 480)});
        builder.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, float(kLive));
        audio.Load(builder);
        std::vector<Event> events;
        for (int i = 0; i < kLive; ++i)
            events.push_back(audio.Play("bench/g/e"));
        EventSystem& system = audio.Events();
        for (auto _ : state)
        {
            uint32_t sum = 0;
            for (Event handle : events)
            {
                uint32_t bits = 0;
                system.getState(handle, &bits);
                sum += bits;
            }
            benchmark::DoNotOptimize(sum);
        }
        state.SetItemsProcessed(state.iterations() * kLive);
    }
    BENCHMARK(GetStateOfLiveHandles);

    // A getState taking a slot pointer: a call the compiler cannot see into,
    // as a call on an object pointer across a library boundary.
    __attribute__((noinline)) RESULT RawGetState(const EventSlot* slot, uint32_t* state)
    {
        if (!slot || !state)
            return ERR_INVALID_PARAM;
        *state = slot->state.load(std::memory_order_acquire);
        return OK;
    }

    // The baseline: the same state words, asked through pointers to slots
    // laid out as the layer lays them out.
    void RawSlotPointers(benchmark::State& state)
    {
        std::vector<EventSlot> slots(kLive);
        std::vector<EventSlot*> pointers;
        for (EventSlot& slot : slots)
        {
            slot.state.store(EVENT_STATE_READY | EVENT_STATE_PLAYING);
            pointers.push_back(&slot);
        }
        for (auto _ : state)
        {
            uint32_t sum = 0;
            for (EventSlot* slot : pointers)
            {
                uint32_t bits = 0;
                RawGetState(slot, &bits);
                sum += bits;
            }
            benchmark::DoNotOptimize(sum);
        }
        state.SetItemsProcessed(state.iterations() * kLive);
    }
    BENCHMARK(RawSlotPointers);

    void LoadThousandEventProject(benchmark::State& state)
    {
        AudioTestSystem audio;
        SoundProjectBuilder builder("large");
        builder.Category("music");
        std::vector<uint32_t> samples;
        for (int s = 0; s < 50; ++s)
            samples.push_back(builder.Sample("s" + std::to_string(s), SOUND_FORMAT_PCM16, 2, 48000, 100));
        for (int e = 0; e < 1000; ++e)
        {
            uint32_t event = builder.Event("group" + std::to_string(e / 50) + "/event" + std::to_string(e),
                                           {samples[size_t(e % 50)]}, "music");
            builder.Project().AddEventProperty(event, "managed", USERPROPERTY_INT, "", 1.0f);
        }
        std::string file = builder.Register(audio.Files());
        for (auto _ : state)
        {
            EventProject project;
            if (audio.Events().load(file.c_str(), nullptr, &project) != OK)
                state.SkipWithError("the project did not load");
            audio.Events().release(project);
        }
    }
    BENCHMARK(LoadThousandEventProject)->Unit(benchmark::kMillisecond);
}
