/*
 * Moves the sample data of event templates in and out of memory. A load begins as a LoadJob made
 * under the lock, is read from the banks without it and is finished under it again, on the calling
 * thread (LoadBlocking) or on the loader thread (QueueLoad, then LoaderMain). A project or
 * template may go while the lock is open, so a job carries the project's generation and the
 * template's epoch, and FinishLoad drops it when either has moved on. Templates share samples
 * through a count of users. Instances marked as loading learn the outcome from PublishTemplate.
 */
#include "core/MessageSink.h"
#include "platform/audio/EventSystemRun.h"
#include "platform/audio/HookFile.h"
#include "platform/audio/VorbisSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio
{
namespace
{
    // Float samples come from outside: the mixer takes them within full
    // scale, and a value that is not a number as silence (one would stay in
    // the reverb's loops for ever).
    void ClampFloatSamples(SampleData& data)
    {
        // The bound takes whole floats and leaves odd bytes at the end alone: of 10 bytes, those
        // at 0 and 4 are handled and the last two stay.
        for (size_t at = 0; at + 4 <= data.bytes.size(); at += 4)
        {
            // Copied out rather than read through a cast pointer, as the byte buffer holds no
            // float objects.
            float value;
            std::memcpy(&value, data.bytes.data() + at, 4);
            // 1.5 becomes 1.0, but infinity fails isfinite and becomes 0, not full scale.
            float clamped = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
            // A NaN is unequal to everything, itself included, so this test also catches it.
            // Samples already in range are not written back.
            if (clamped != value || std::signbit(clamped) != std::signbit(value))
                std::memcpy(data.bytes.data() + at, &clamped, 4);
        }
    }
}

// Appends the group's own events, then those of its nested groups, depth first. The groups must
// form a tree: one reached twice would list its events twice.
void EventSystemLocal::CollectTemplates(const ProjectRuntime& project, uint32_t group, std::vector<uint32_t>& out) const
{
    const GroupRuntime& runtime = project.groups[group];
    out.insert(out.end(), runtime.events.begin(), runtime.events.end());
    for (uint32_t child : runtime.groups)
        CollectTemplates(project, child, out);
}

// Lists the samples of the template's sound that are not in memory yet. Must run under the lock.
// Path and sample record go into the job as copies, so that ReadSamples needs nothing from the
// project, which may be gone by then.
LoadJob EventSystemLocal::MakeLoadJob(uint32_t projectIndex, uint32_t templ)
{
    ProjectRuntime& project = *m_projects[projectIndex].project;
    LoadJob job;
    job.project = projectIndex;
    job.projectGeneration = m_projects[projectIndex].generation;
    job.templ = templ;
    job.epoch = project.templates[templ].epoch;
    job.hooks = m_files;
    const SoundRecord& sound = project.data.sounds[project.data.events[templ].sound];
    for (uint32_t v = 0; v < sound.variationCount; ++v)
    {
        const VariationRecord& variation = project.data.variations[sound.firstVariation + v];
        const BankRuntime& bank = project.banks[variation.bank];
        // Index into the project's one list of samples over its banks: sample 3 of a bank whose
        // firstSample is 40 is 43.
        uint32_t flat = bank.firstSample + variation.sample;
        if (project.samples[flat].data)
            continue;
        // Several variations may name the same sample; it is read once per job.
        bool listed = false;
        for (const SampleRead& read : job.reads)
            listed = listed || read.flat == flat;
        if (listed)
            continue;
        SampleRead read;
        read.flat = flat;
        read.bankPath = std::string(bank.path);
        read.record = bank.tables.samples[variation.sample];
        read.sample = variation.sample;
        job.reads.push_back(std::move(read));
    }
    return job;
}

// Runs without the lock, so it must touch nothing but the job and the memory resource. A read that
// fails keeps its own status and the loop goes on with the others; whether the template can do
// without it is decided in FinishLoad.
void EventSystemLocal::ReadSamples(LoadJob& job, std::pmr::memory_resource* memory)
{
    for (SampleRead& read : job.reads)
    {
        const SampleRecord& record = read.record;
        HookFile file(job.hooks);
        read.status = file.Open(read.bankPath);
        if (read.status != OK)
            continue;
        // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would
        // wrap to 0x10 and pass the test.
        if (uint64_t(record.offset) + record.size > file.Size())
        {
            // The bank changed on disk since its tables were read.
            read.status = ERR_FORMAT;
            continue;
        }
        // The block comes from the given resource, which must therefore outlive the last holder of
        // the sample.
        auto data = std::allocate_shared<SampleData>(std::pmr::polymorphic_allocator<SampleData>(memory), memory);
        data->format = SOUND_FORMAT(record.format);
        data->channels = record.channels;
        data->rate = record.rate;
        data->frames = record.frames;
        // A loopEnd of 0 means that no loop is given: the loop is then the whole sample, 0 to 1000
        // for 1000 frames, and the record's loopStart is ignored.
        data->loopStart = record.loopEnd ? record.loopStart : 0;
        data->loopEnd = record.loopEnd ? record.loopEnd : record.frames;
        data->bytes.resize(record.size);
        if (file.Seek(record.offset) != OK || !file.Read(data->bytes.data(), record.size))
        {
            read.status = ERR_FILE_EOF;
            continue;
        }
        if (data->format == SOUND_FORMAT_PCMFLOAT)
            ClampFloatSamples(*data);
        // Vorbis stays compressed and is decoded while mixing: damage shows
        // now, as an event in the error state, not in a voice as it plays.
        std::string why;
        if (data->format == SOUND_FORMAT_VORBIS &&
            !CheckVorbisSample(data->bytes.data(), data->bytes.size(),
                               VorbisShape{record.channels, record.rate, record.frames}, why))
        {
            ReportRefusedFile("Sound bank", read.bankPath.c_str(), "sample %u cannot play: %s", unsigned(read.sample),
                              why.c_str());
            read.status = ERR_FORMAT;
            continue;
        }
        // Set last, so a result that is there has passed the checks above. LoaderMain relies on
        // this when memory runs out halfway.
        read.result = std::move(data);
    }
}

// Brings a finished job back into the project, with the lock held. With publish the waiting
// instances change state at once; without it the template is queued for PublishLoads.
void EventSystemLocal::FinishLoad(LoadJob& job, bool publish)
{
    // Woken before the early returns, so that waiters also hear of a dropped job. They test their
    // condition after the lock is released, thus after the work below.
    m_loadIdle.notify_all();
    ProjectSlot& entry = m_projects[job.project];
    // The slot may be empty or hold another project by now, and the job's indices would then mean
    // something else.
    if (!entry.project || entry.generation != job.projectGeneration)
        return;
    ProjectRuntime& project = *entry.project;
    TemplateRuntime& templ = project.templates[job.templ];
    // FreeTemplateData raised the epoch and set pendingLoads to 0, so an old job must not count it
    // down.
    if (templ.epoch != job.epoch)
        return;
    --templ.pendingLoads;
    // Another job may have brought the same sample first. That copy stays, as voices and templates
    // may already share it.
    for (SampleRead& read : job.reads)
        if (read.status == OK && !project.samples[read.flat].data)
            project.samples[read.flat].data = std::move(read.result);

    // Looks at the whole sound and not just at the job's reads, since MakeLoadJob left out samples
    // that were in memory at the time.
    const SoundRecord& sound = project.data.sounds[project.data.events[job.templ].sound];
    bool complete = true;
    for (uint32_t v = 0; v < sound.variationCount; ++v)
    {
        const VariationRecord& variation = project.data.variations[sound.firstVariation + v];
        complete = complete && project.samples[project.banks[variation.bank].firstSample + variation.sample].data;
    }
    // A queued and a blocking load of one template can both end here. The second finds it Loaded
    // and must not count the users again.
    if (complete && templ.data != DataState::Loaded)
    {
        templ.data = DataState::Loaded;
        for (uint32_t v = 0; v < sound.variationCount; ++v)
        {
            const VariationRecord& variation = project.data.variations[sound.firstVariation + v];
            // Counted once per variation, so a sample used by two variations gets 2.
            // FreeTemplateData counts down in the same way.
            ++project.samples[project.banks[variation.bank].firstSample + variation.sample].users;
        }
    }
    else if (!complete)
    {
        templ.data = DataState::Failed;
        // Samples that came for nothing go again.
        for (SampleRead& read : job.reads)
            if (project.samples[read.flat].users == 0)
                project.samples[read.flat].data.reset();
    }
    // publishPending keeps a template from being queued twice.
    if (publish)
        PublishTemplate(project, templ);
    else if (!templ.publishPending)
    {
        templ.publishPending = true;
        templ.publishUpdates = 0;
        m_publish.emplace_back(job.project, job.templ);
    }
}

// Swaps the loading bit of the template's instances for ready or error and keeps their other bits.
// Instances without that bit are left alone, as HandOut gave them their final state at once.
// Clearing publishPending makes PublishLoads drop an entry still queued.
void EventSystemLocal::PublishTemplate(ProjectRuntime& project, TemplateRuntime& templ)
{
    templ.publishPending = false;
    uint32_t ready = templ.data == DataState::Loaded ? EVENT_STATE_READY : EVENT_STATE_ERROR;
    for (uint32_t index : templ.slots)
    {
        EventSlot& slot = *SlotAt(index);
        uint32_t state = slot.state.load(std::memory_order_relaxed);
        if (state & EVENT_STATE_LOADING)
            slot.state.store((state & ~EVENT_STATE_LOADING) | ready, std::memory_order_release);
    }
}

// Counts one update for each queued template and publishes it once the count passes m_loadHold:
// with a hold of 2 that is the third call, with 0 the first. Entries that must wait are moved to
// the front in their old order and the rest is cut off.
void EventSystemLocal::PublishLoads()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_publish.size(); ++i)
    {
        auto [projectIndex, t] = m_publish[i];
        ProjectRuntime* project = m_projects[projectIndex].project;
        // The project may have gone, or a blocking load or a free may have settled the template
        // already.
        if (!project || t >= project->templates.size() || !project->templates[t].publishPending)
            continue;
        TemplateRuntime& templ = project->templates[t];
        if (++templ.publishUpdates > m_loadHold)
            PublishTemplate(*project, templ);
        else
            m_publish[kept++] = m_publish[i];
    }
    m_publish.resize(kept);
}

// Loads on the calling thread and lets go of the lock while reading, so callers must look up
// projects and templates afresh afterwards. Gives the first failed read's status, or ERR_ERROR if
// the template is not loaded though no read failed.
RESULT EventSystemLocal::LoadBlocking(uint32_t projectIndex, uint32_t templ)
{
    LoadJob job = MakeLoadJob(projectIndex, templ);
    // Counted before the lock opens, so that freeEventData can wait for this load too.
    ++m_projects[projectIndex].project->templates[templ].pendingLoads;
    WithoutLock([&] { ReadSamples(job, Memory()); });
    FinishLoad(job, true);
    ProjectSlot& entry = m_projects[projectIndex];
    if (!entry.project || entry.generation != job.projectGeneration)
        return ERR_INVALID_HANDLE;
    if (entry.project->templates[templ].data == DataState::Loaded)
        return OK;
    for (const SampleRead& read : job.reads)
        if (read.status != OK)
            return read.status;
    return ERR_ERROR;
}

// Does nothing for a template that is loading or loaded; one that failed is tried again.
void EventSystemLocal::QueueLoad(uint32_t projectIndex, uint32_t templ)
{
    TemplateRuntime& runtime = m_projects[projectIndex].project->templates[templ];
    if (runtime.data == DataState::Loading || runtime.data == DataState::Loaded)
        return;
    runtime.data = DataState::Loading;
    ++runtime.pendingLoads;
    m_jobs.push_back(MakeLoadJob(projectIndex, templ));
    m_loadWake.notify_one();
}

// Releases the template's instances and gives back its share of the samples. Loads still under way
// are not stopped: the raised epoch makes FinishLoad throw their results away. The users are
// counted down only from Loaded, the one state in which they were counted up.
void EventSystemLocal::FreeTemplateData(ProjectRuntime& project, uint32_t t)
{
    TemplateRuntime& templ = project.templates[t];
    // Instances go first, as they may be playing the samples given back below.
    for (uint32_t index : templ.slots)
        ReleaseSlot(index);
    templ.slots.clear();
    ++templ.epoch;
    templ.pendingLoads = 0;
    templ.publishPending = false;
    if (templ.data == DataState::Loaded)
    {
        const SoundRecord& sound = project.data.sounds[project.data.events[t].sound];
        for (uint32_t v = 0; v < sound.variationCount; ++v)
        {
            const VariationRecord& variation = project.data.variations[sound.firstVariation + v];
            SampleRuntime& sample = project.samples[project.banks[variation.bank].firstSample + variation.sample];
            if (--sample.users == 0)
                sample.data.reset();
        }
    }
    templ.data = DataState::Unloaded;
}

// Takes jobs in order and holds the lock except while reading. A stop request wins over jobs still
// in the queue.
void EventSystemLocal::LoaderMain()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        m_loadWake.wait(lock, [this] { return m_loaderStop || !m_jobs.empty(); });
        if (m_loaderStop)
            break;
        LoadJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // A job taken from the queue shows up here, so waitForLoads does not see an empty queue
        // and return too early.
        ++m_jobsRunning;
        lock.unlock();
        try
        {
            ReadSamples(job, Memory());
        }
        catch (const std::bad_alloc&)
        {
            // Opening the file may have left the status at OK before the allocation failed.
            // Without this, FinishLoad would take a missing result for a good one. Reads completed
            // earlier keep theirs.
            for (SampleRead& read : job.reads)
                if (!read.result)
                    read.status = ERR_MEMORY;
        }
        lock.lock();
        --m_jobsRunning;
        FinishLoad(job, false);
    }
}

// Waits for queued and running jobs of the loader thread; loads made by LoadBlocking are not
// counted here.
void EventSystemLocal::waitForLoads()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_loadIdle.wait(lock, [this] { return m_jobs.empty() && m_jobsRunning == 0; });
}

// Loads the events of a group and its nested groups. Blocking mode stops at the first failure and
// leaves what is loaded in place. Nonblocking mode just queues, and a read that fails later shows
// in the state of the instances.
RESULT EventSystemLocal::loadEventData(EventGroup group, EVENT_RESOURCE resource, uint32_t mode)
{
    return Run(
        "EventGroup::loadEventData",
        [&]() -> RESULT {
            uint32_t projectIndex = 0;
            uint32_t g = 0;
            ProjectRuntime* project = ResolveGroup(group, &projectIndex, &g);
            if (!project)
                return ERR_INVALID_HANDLE;
            if (resource < EVENT_RESOURCE_STREAMS_AND_SAMPLES || resource > EVENT_RESOURCE_SAMPLES ||
                (mode != EVENT_DEFAULT && mode != EVENT_NONBLOCKING))
                return ERR_INVALID_PARAM;
            std::vector<uint32_t> templates;
            CollectTemplates(*project, g, templates);
            uint32_t generation = m_projects[projectIndex].generation;
            for (uint32_t t : templates)
            {
                // Each blocking load lets go of the lock: the project may
                // have gone meanwhile.
                if (m_projects[projectIndex].generation != generation)
                    return ERR_INVALID_HANDLE;
                if (mode == EVENT_NONBLOCKING)
                {
                    QueueLoad(projectIndex, t);
                    continue;
                }
                if (m_projects[projectIndex].project->templates[t].data == DataState::Loaded)
                    continue;
                RESULT result = LoadBlocking(projectIndex, t);
                if (result != OK)
                    return result;
            }
            return OK;
        },
        group, int(resource), mode);
}

// Frees the events of a group, or the one given event, which must lie in the group or below it.
// With waituntilready it first waits until none of them has a load pending; without it, running
// loads are dropped through their epoch.
RESULT EventSystemLocal::freeEventData(EventGroup group, Event event, bool waituntilready)
{
    return Run(
        "EventGroup::freeEventData",
        [&]() -> RESULT {
            uint32_t projectIndex = 0;
            uint32_t g = 0;
            ProjectRuntime* project = ResolveGroup(group, &projectIndex, &g);
            if (!project)
                return ERR_INVALID_HANDLE;
            std::vector<uint32_t> templates;
            CollectTemplates(*project, g, templates);
            if (event)
            {
                EventRef ref;
                // An info handle will do, since what is freed is the template and not one
                // instance.
                if (!ResolveEvent(event, true, ref))
                    return ERR_INVALID_HANDLE;
                if (ref.projectIndex != projectIndex ||
                    std::find(templates.begin(), templates.end(), ref.templ) == templates.end())
                    return ERR_INVALID_PARAM;
                templates.assign(1, ref.templ);
            }
            uint32_t generation = m_projects[projectIndex].generation;
            if (waituntilready)
            {
                WaitForLoads([&] {
                    const ProjectSlot& entry = m_projects[projectIndex];
                    // Ends the wait when the project goes, as its templates can no longer be
                    // looked at; the test after the wait turns this into an error.
                    if (!entry.project || entry.generation != generation)
                        return true;
                    for (uint32_t t : templates)
                        if (entry.project->templates[t].pendingLoads > 0)
                            return false;
                    return true;
                });
                if (!m_projects[projectIndex].project || m_projects[projectIndex].generation != generation)
                    return ERR_INVALID_HANDLE;
            }
            for (uint32_t t : templates)
                FreeTemplateData(*m_projects[projectIndex].project, t);
            return OK;
        },
        group, event, waituntilready);
}

} // namespace audio
