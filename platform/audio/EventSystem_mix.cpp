/*
 * Moves playing instances forward in time block by block and turns them into jobs for the mixer.
 * Render fills a caller's buffer, while RunBlocks mixes into its own buffer and writes that to the
 * output, or only advances time. Both go through PrepareBlock, which advances each slot, works out
 * its level, picks the voices to be mixed and fills their jobs. Mix must follow each mixing
 * PrepareBlock, before the next one starts a new set of jobs.
 */
#include "platform/audio/EventSystemRun.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
    constexpr float kPi = 3.14159265f;

    float Dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Swapping the arguments flips the sign of the result, which FillJob uses to switch
    // handedness.
    VECTOR Cross(const VECTOR& a, const VECTOR& b)
    {
        return VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
}

// Returns the block's first source frame and the source frames per output frame, then moves the
// slot past the block. A 44100 Hz sample at 48000 Hz output has a step of 0.91875, and a total
// pitch of 1 doubles that to 1.8375. The slot must have a sample.
void EventSystemLocal::AdvanceSlot(EventSlot& slot, uint32_t frames, double& start, double& step)
{
    const SampleData& sample = *slot.sample;
    start = slot.frame;
    step = double(sample.rate) / double(m_sampleRate) * std::exp2(double(TotalPitch(slot)));
    // start and step are already set, so the caller can still fill a job from them. Position and
    // fades stand still while paused.
    if (slot.finished || IsPausedEffectively(slot))
        return;
    const double seconds = double(frames) / double(m_sampleRate);
    slot.fadeInElapsed += seconds;
    if (slot.stopping)
    {
        slot.fadeOutLeft -= seconds;
        // Blocks add up to the fade's length within rounding.
        if (slot.fadeOutLeft <= 1e-9)
        {
            slot.fadeOutLeft = 0.0;
            slot.finished = true;
        }
    }
    double end = start + double(frames) * step;
    // One-shots run to the last frame of the sample and finish there; other sounds wrap at loopEnd
    // and go on.
    if (slot.properties[EVENTPROPERTY_ONESHOT_SLOT] != 0.0f)
    {
        if (end >= double(sample.frames))
        {
            end = double(sample.frames);
            slot.finished = true;
        }
    }
    else if (end >= double(sample.loopEnd))
    {
        // fmod copes with several laps in one block: with a loop from 100 to 500, an end of 1350
        // becomes 100 + fmod(1250, 400) = 150. loopEnd must lie above loopStart, as fmod by zero
        // gives NaN.
        double loop = double(sample.loopEnd - sample.loopStart);
        end = sample.loopStart + std::fmod(end - sample.loopStart, loop);
    }
    slot.frame = end;
}

// Builds one job from the slot and the given level. Positional sounds use only input column 0,
// while others take their routing per speaker and input, looked up through the layout's speaker
// order. The filter is left at its default unless occlusion applies.
void EventSystemLocal::FillJob(MixJob& job, EventSlot& slot, const VoiceLevel& level, double start, double step)
{
    const MixLayout& layout = m_mixer.Layout();
    const uint32_t inputs = slot.sample->channels;
    job.order = slot.startStamp;
    job.data = slot.sample;
    job.start = start;
    job.step = step;
    job.loop = slot.properties[EVENTPROPERTY_ONESHOT_SLOT] == 0.0f;
    job.mono = false;
    job.send = level.send;
    if (level.positional)
    {
        // Where the sound is around the listener: right is forward x up in
        // right-handed coordinates, up x forward in left-handed ones.
        const VECTOR& forward = m_listenerForward;
        VECTOR right = (m_initFlags & INIT_3D_RIGHTHANDED) ? Cross(forward, m_listenerUp)
                                                           : Cross(m_listenerUp, forward);
        // Dividing by the lengths means the listener vectors need not be unit vectors. A zero
        // length, as when forward and up are parallel, gives 0 instead of a division by zero.
        float rightLength = std::sqrt(Dot(right, right));
        float forwardLength = std::sqrt(Dot(forward, forward));
        float x = rightLength > 1e-12f ? Dot(level.offset, right) / rightLength : 0.0f;
        float z = forwardLength > 1e-12f ? Dot(level.offset, forward) / forwardLength : 0.0f;
        // Degrees run from 0 straight ahead to 90 at the right and -90 at the left. A sound
        // directly above or at the listener has no direction and counts as ahead.
        float azimuth = x * x + z * z > 1e-12f ? std::atan2(x, z) * (180.0f / kPi) : 0.0f;
        float pan[SPEAKER_COUNT];
        PanGains(layout, azimuth, pan);
        // A sound of several channels is heard from one point: their mean.
        job.mono = true;
        for (int32_t c = 0; c < layout.mixChannels; ++c)
            job.matrix[c][0] = pan[c] * level.direct;
    }
    else
        for (int32_t c = 0; c < layout.mixChannels; ++c)
            for (uint32_t i = 0; i < inputs; ++i)
                job.matrix[c][i] = slot.routing[layout.speakers[c]][i] * level.direct;
    if ((m_initFlags & INIT_OCCLUSION_LOWPASS) && slot.occlusionDirect > 0.0f)
    {
        // Occlusion closes the low-pass from 22 kHz towards 220 Hz.
        float cutoff = std::min(22000.0f * std::pow(0.01f, slot.occlusionDirect), 0.45f * float(m_sampleRate));
        // Turns the cutoff into a smoothing factor between 0 and 1. Occlusion 0.5 gives 2200 Hz,
        // which at 48000 Hz is about 0.25. The cap of 0.45 times the rate keeps the cutoff below
        // half the sample rate.
        job.filter = 1.0f - std::exp(-2.0f * kPi * cutoff / float(m_sampleRate));
    }
}

// Render calls this with m_lock held, since it reads and changes slots. Without mixing it only
// moves positions and fades. With mixing it works in three passes: advance and measure, choose the
// voices, add the jobs.
void EventSystemLocal::PrepareBlock(uint32_t frames, bool mixing)
{
    if (!mixing)
    {
        for (uint32_t index : m_playing)
        {
            EventSlot& slot = *SlotAt(index);
            double start = 0.0;
            double step = 0.0;
            if (slot.sample)
                AdvanceSlot(slot, frames, start, step);
        }
        return;
    }

    // The lists are members, so their storage is reused from block to block.
    std::vector<MixCandidate>& candidates = m_candidates;
    std::vector<uint32_t>& ranked = m_ranked;
    candidates.clear();
    ranked.clear();
    m_mixer.BeginBlock();
    m_mixer.SetReverb(m_reverb);
    for (uint32_t index : m_playing)
    {
        EventSlot& slot = *SlotAt(index);
        if (!slot.sample)
            continue;
        VoiceState& voice = m_mixer.Voice(index);
        // finished is read before the slot advances, so an instance that ends inside this block is
        // still mixed for it. A differing generation means the slot now plays another instance
        // than the voice last did.
        MixCandidate candidate{index, voice.channel != slot.channelGeneration, slot.finished, 0.0, 1.0, {}, {}, false};
        if (candidate.fresh)
        {
            voice.Restart(slot.channelGeneration);
            // Has to be measured before AdvanceSlot moves the fades on.
            candidate.before = EvaluateLevel(slot);
        }
        AdvanceSlot(slot, frames, candidate.start, candidate.step);
        candidate.after = EvaluateLevel(slot);
        candidates.push_back(candidate);
    }

    // At most the init count mixed: the loudest; the rest, and (with
    // INIT_VOL0_BECOMES_VIRTUAL) whatever is silent, only move on.
    const bool silentIsVirtual = (m_initFlags & INIT_VOL0_BECOMES_VIRTUAL) != 0;
    // An instance that ended in an earlier block waits for the update to end
    // it, unmixed.
    for (uint32_t c = 0; c < candidates.size(); ++c)
        if ((candidates[c].after.direct > 0.0f || !silentIsVirtual) && !candidates[c].ended)
            ranked.push_back(c);
    if (ranked.size() > size_t(m_maxChannels))
    {
        // Sorting is needed only above the limit, and ties keep their playing order. With a limit
        // of 2, levels 0.2, 0.8 and 0.5 leave the second and third.
        std::stable_sort(ranked.begin(), ranked.end(), [&](uint32_t a, uint32_t b) {
            return candidates[a].after.direct > candidates[b].after.direct;
        });
        ranked.resize(size_t(m_maxChannels));
    }
    int32_t mixed = 0;
    for (uint32_t c : ranked)
    {
        candidates[c].real = true;
        mixed += candidates[c].after.direct > 0.0f;
    }

    for (const MixCandidate& candidate : candidates)
    {
        EventSlot& slot = *SlotAt(candidate.index);
        VoiceState& voice = m_mixer.Voice(candidate.index);
        // A voice that is neither chosen nor still sounding needs no job.
        if (!candidate.real && !voice.active)
            continue;
        MixJob& job = m_mixer.AddJob();
        job.voice = candidate.index;
        // A voice made virtual fades out across the block.
        FillJob(job, slot, candidate.real ? candidate.after : VoiceLevel(), candidate.start, candidate.step);
        if (candidate.fresh && candidate.real)
        {
            // A new voice starts at its own level.
            MixJob first;
            FillJob(first, slot, candidate.before, candidate.start, candidate.step);
            // Copies the whole matrix as one run, so both must have the same dimensions.
            std::copy(&first.matrix[0][0], &first.matrix[0][0] + SPEAKER_COUNT * MAX_INPUT_CHANNELS, &voice.matrix[0][0]);
            voice.send = first.send;
        }
    }
    m_mixer.AddFadeOuts();
    m_stats.voicesMixed.store(mixed, std::memory_order_relaxed);
    // Chosen but silent voices count as virtual: of 5 candidates with 3 chosen, one of them
    // silent, 2 are mixed and 3 virtual.
    m_stats.voicesVirtual.store(int32_t(candidates.size()) - mixed, std::memory_order_relaxed);
}

// Unless mixing belongs to the update, the whole span is advanced in one step. Otherwise it is cut
// into blocks: 2500 frames at a block of 1024 run as 1024, 1024 and 452.
void EventSystemLocal::RunBlocks(uint32_t frames)
{
    if (m_mixing != OutputMixing::InUpdate)
    {
        if (frames > 0)
            PrepareBlock(frames, false);
        return;
    }
    const uint32_t block = m_mixer.BlockFrames();
    const size_t channels = size_t(m_mixer.Layout().outputChannels);
    m_updateBlock.resize(size_t(block) * channels);
    while (frames > 0)
    {
        uint32_t count = std::min(frames, block);
        PrepareBlock(count, true);
        m_mixer.Mix(m_updateBlock.data(), count, m_stats);
        m_output->Write(m_updateBlock.data(), count);
        frames -= count;
    }
}

// out must have room for frames times the output channel count in floats. The lock is taken anew
// for each block and released before Mix, so other threads wait only for the preparation, and
// their changes can take effect from the next block.
void EventSystemLocal::Render(float* out, uint32_t frames)
{
    const uint32_t block = m_mixer.BlockFrames();
    const size_t channels = size_t(m_mixer.Layout().outputChannels);
    while (frames > 0)
    {
        uint32_t count = std::min(frames, block);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            PrepareBlock(count, true);
        }
        m_mixer.Mix(out, count, m_stats);
        out += size_t(count) * channels;
        frames -= count;
    }
}

} // namespace audio
