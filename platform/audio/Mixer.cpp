/*
 * Turns a list of jobs into one block of clipped output. A block is prepared by BeginBlock, then
 * Voice and AddJob for what sounds, then AddFadeOuts, which also sorts the jobs; Mix then runs
 * MixVoice on each job, adds the reverb and clips. MixVoice gets its frames from Resample, which
 * reads through ReadSpan or straight from the source, and adds them to m_mix and m_send. The
 * voices carry levels, filter state and position from block to block, while the jobs are only
 * storage used again. Mix also rebuilds m_active, from which the next AddFadeOuts finds the voices
 * that were dropped.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio
{
namespace
{
    // Source frames read at a time for a resampled voice.
    constexpr uint32_t kWindowFrames = 4096;

    // Compares bits, so 0.0 against -0.0 counts as a change; that only costs a ramp that goes
    // nowhere. Columns past inputs are left out, as nothing mixes them.
    bool SameLevels(const MixMatrix& a, const MixMatrix& b, int32_t outputs, uint32_t inputs)
    {
        for (int32_t o = 0; o < outputs; ++o)
            if (std::memcmp(a[o], b[o], inputs * sizeof(float)) != 0)
                return false;
        return true;
    }

    bool Silent(const MixMatrix& m, int32_t outputs, uint32_t inputs)
    {
        for (int32_t o = 0; o < outputs; ++o)
            for (uint32_t i = 0; i < inputs; ++i)
                if (m[o][i] != 0.0f)
                    return false;
        return true;
    }

    bool Diagonal(const MixMatrix& m, int32_t outputs, uint32_t inputs)
    {
        // The fast path reads one gain per output at [o][o] and steps input and output together,
        // so the counts must match.
        if (int32_t(inputs) != outputs)
            return false;
        for (int32_t o = 0; o < outputs; ++o)
            for (uint32_t i = 0; i < inputs; ++i)
                if (int32_t(i) != o && m[o][i] != 0.0f)
                    return false;
        return true;
    }
}

void VoiceState::Restart(uint32_t newChannel)
{
    // The sample data and source stay: MixVoice goes on using the source if the new channel plays
    // the same data. With the levels at zero, the first block ramps up from silence unless the
    // caller sets the matrix and send after this.
    channel = newChannel;
    active = false;
    std::memset(matrix, 0, sizeof(matrix));
    send = 0.0f;
    std::memset(filtered, 0, sizeof(filtered));
}

void Mixer::Configure(const MixLayout& layout, int sampleRate, uint32_t blockFrames)
{
    // Only the address is kept, so the layout must stay alive as long as the mixer uses it.
    m_layout = &layout;
    m_rate = sampleRate;
    m_blockFrames = blockFrames;
    m_voices.clear();
    m_jobs.clear();
    m_jobCount = 0;
    m_active.clear();
    m_reverb.Configure(sampleRate);
    // The buffers get their full size here and are not grown while mixing, which is why Mix may
    // take at most blockFrames frames.
    m_mix.assign(size_t(blockFrames) * SPEAKER_COUNT, 0.0f);
    m_send.assign(blockFrames, 0.0f);
    m_resampled.assign(size_t(blockFrames) * MAX_INPUT_CHANNELS, 0.0f);
    m_window.assign(size_t(kWindowFrames) * MAX_INPUT_CHANNELS, 0.0f);
}

void Mixer::BeginBlock()
{
    // A new number makes the touched mark of every voice out of date at once; AddFadeOuts relies
    // on that to tell which were not prepared.
    ++m_block;
    m_jobCount = 0;
}

VoiceState& Mixer::Voice(uint32_t key)
{
    // Growing may move the voices, so a reference from an earlier call does not outlast a call
    // with a higher key.
    if (key >= m_voices.size())
        m_voices.resize(size_t(key) + 1);
    VoiceState& voice = m_voices[key];
    voice.touched = m_block;
    return voice;
}

MixJob& Mixer::AddJob()
{
    // Growing may move the jobs: finish filling one before adding the next.
    if (m_jobCount == m_jobs.size())
        m_jobs.emplace_back();
    MixJob& job = m_jobs[m_jobCount++];
    // Only these four fields are reset. Voice, order, start, step, loop and mono still hold what
    // an earlier block left there, so the caller must set each of them.
    job.data.reset();
    std::memset(job.matrix, 0, sizeof(job.matrix));
    job.send = 0.0f;
    job.filter = 1.0f;
    return job;
}

void Mixer::AddFadeOuts()
{
    for (uint32_t key : m_active)
    {
        VoiceState& voice = m_voices[key];
        if (voice.touched == m_block || !voice.data)
            continue;
        // AddJob left the matrix and send at zero, so MixVoice ramps from the voice's last levels
        // down to silence. The voice then ends inactive, and Mix lets its data go.
        MixJob& job = AddJob();
        job.voice = key;
        job.order = voice.order;
        job.data = voice.data;
        job.start = voice.next;
        job.step = voice.step;
        job.loop = voice.loop;
        job.mono = voice.mono;
        voice.touched = m_block;
    }
    // Start order, fade-outs among the rest.
    std::sort(m_jobs.begin(), m_jobs.begin() + ptrdiff_t(m_jobCount),
              [](const MixJob& a, const MixJob& b) { return a.order < b.order; });
}

// Fills out with count frames from first on, wrapping or padding with silence as needed. The
// position runs on unwrapped, so the frames before loopStart are heard once and the loop repeats
// after them. A looping voice needs loopEnd above loopStart, as their difference is the divisor.
void Mixer::ReadSpan(VoiceState& voice, int64_t first, uint32_t count, float* out)
{
    const SampleData& data = *voice.data;
    const uint32_t channels = data.channels;
    const uint32_t loopLength = data.loopEnd - data.loopStart;
    int64_t position = first;
    while (count > 0)
    {
        int64_t frame = position;
        // With a loop from 100 to 500, frame 950 is 850 past the start; 850 % 400 is 50, so frame
        // 150 is read.
        if (voice.loop && frame >= int64_t(data.loopEnd))
            frame = data.loopStart + (frame - data.loopStart) % loopLength;
        uint32_t limit = voice.loop ? data.loopEnd : data.frames;
        if (frame < 0 || frame >= int64_t(limit))
        {
            // Past the end of a sound that does not loop: silence.
            std::fill(out, out + size_t(count) * channels, 0.0f);
            return;
        }
        // Stops at the loop's end and leaves the wrap to the next pass: for 100 frames from 450 in
        // a loop of 100 to 500, the first run is 50 and the second starts at 100.
        uint32_t run = std::min(count, uint32_t(limit - frame));
        uint32_t got = voice.source->ReadFrames(uint32_t(frame), run, out);
        // A source that gives too little is padded, and the position still moves by the whole run,
        // so later frames keep their place in time.
        if (got < run)
            std::fill(out + size_t(got) * channels, out + size_t(run) * channels, 0.0f);
        out += size_t(run) * channels;
        count -= run;
        position += run;
    }
}

namespace
{
    // Frames of channels floats each to their mean, in place.
    void ToMono(float* frames, uint32_t count, uint32_t channels)
    {
        // Working in place is sound because frame k is summed before index k is written, and later
        // frames lie beyond that index.
        const float share = 1.0f / float(channels);
        for (uint32_t k = 0; k < count; ++k)
        {
            float sum = 0.0f;
            for (uint32_t c = 0; c < channels; ++c)
                sum += frames[size_t(k) * channels + c];
            frames[k] = sum * share;
        }
    }
}

const float* Mixer::Resample(VoiceState& voice, const MixJob& job, uint32_t frames, float* out, bool inPlace)
{
    const uint32_t channels = voice.data->channels;
    const bool collapse = job.mono && channels > 1;
    // On whole source frames at the output rate there is nothing to interpolate, so the samples
    // pass through exactly.
    if (job.step == 1.0 && job.start == std::floor(job.start))
    {
        // Mixing to mono writes its result, so it needs the buffer. A null from DirectFrames falls
        // through to the copy below.
        if (inPlace && !collapse)
            if (const float* direct = voice.source->DirectFrames(uint32_t(job.start), frames))
                return direct;
        ReadSpan(voice, int64_t(job.start), frames, out);
        if (collapse)
            ToMono(out, frames, channels);
        return out;
    }
    // Linear interpolation, a window of source frames at a time (mixed to
    // mono first: the mean of interpolations is the interpolation of means).
    const uint32_t width = collapse ? 1 : channels;
    uint32_t k = 0;
    while (k < frames)
    {
        // Worked out from the block's start each time, so rounding in the stepping below does not
        // build up from one window to the next.
        const int64_t first = int64_t(std::floor(job.start + double(k) * job.step));
        // At step 2.0 a window serves 4094 / 2 = 2047 output frames. The minimum of 1 keeps the
        // loop moving when the step is larger than the window.
        uint32_t count = std::max<uint32_t>(1, uint32_t(double(kWindowFrames - 2) / job.step));
        count = std::min(count, frames - k);
        int64_t last = int64_t(std::floor(job.start + double(k + count - 1) * job.step));
        // One frame to spare: stepping the position may round onto the next.
        while (count > 1 && last + 3 - first > int64_t(kWindowFrames))
        {
            // The estimate can be one too many at small steps: start 0.5 and step 0.5 give 8188
            // frames, whose last is 4094, and 4094 + 3 - 0 is 4097.
            --count;
            last = int64_t(std::floor(job.start + double(k + count - 1) * job.step));
        }
        // Start 10.5 and step 2.0 for 4 frames give first 10 and last 16, so a span of 9: frames
        // 10 to 16, then 17 to interpolate towards and 18 to spare.
        const uint32_t span = uint32_t(last + 3 - first);
        ReadSpan(voice, first, span, m_window.data());
        if (collapse)
            ToMono(m_window.data(), span, channels);
        // Whole and fractional parts stepped from the window's first frame.
        const double begin = job.start + double(k) * job.step;
        int64_t whole = int64_t(std::floor(begin)) - first;
        double fraction = begin - std::floor(begin);
        float* to = out + size_t(k) * width;
        const float* window = m_window.data();
        auto advance = [&]() {
            // A step above 1 carries several times: 0.5 + 2.25 is 2.75, so whole moves by 2 and
            // 0.75 is left.
            fraction += job.step;
            while (fraction >= 1.0)
            {
                fraction -= 1.0;
                ++whole;
            }
        };
        if (width == 1)
            for (uint32_t j = 0; j < count; ++j)
            {
                const float a = window[whole];
                to[j] = a + (window[whole + 1] - a) * float(fraction);
                advance();
            }
        else
            for (uint32_t j = 0; j < count; ++j)
            {
                const float part = float(fraction);
                const float* a = window + size_t(whole) * width;
                const float* b = a + width;
                for (uint32_t c = 0; c < width; ++c)
                    to[c] = a[c] + (b[c] - a[c]) * part;
                to += width;
                advance();
            }
        k += count;
    }
    return out;
}

// Adds one job to the mix and send buffers, moving from the levels held in the voice to the job's.
// The voice's matrix and send must stay as they were until the end, because the ramps start from
// them.
void Mixer::MixVoice(const MixJob& job, uint32_t frames)
{
    VoiceState& voice = m_voices[job.voice];
    if (voice.data != job.data)
    {
        // A source belongs to one set of sample data, so it is made anew only when the data
        // changes.
        voice.source = CreateSampleSource(job.data);
        voice.data = job.data;
    }
    const int32_t outputs = m_layout->mixChannels;
    const uint32_t inputs = !voice.data ? 0 : job.mono ? 1 : voice.data->channels;
    // Stored before the early return below, so a silent voice keeps its place too. From 100, 1024
    // frames at step 1.5 lead to 1636.
    voice.next = job.start + double(frames) * job.step;
    voice.step = job.step;
    voice.loop = job.loop;
    voice.mono = job.mono;
    voice.order = job.order;
    const bool ramp = !SameLevels(voice.matrix, job.matrix, outputs, inputs);
    const bool sends = voice.send != 0.0f || job.send != 0.0f;
    // Silence at both ends of the block needs no reading at all. A voice going from sound to
    // silence has a ramp and is still mixed.
    if (!voice.source || (!ramp && !sends && Silent(job.matrix, outputs, inputs)))
    {
        std::memcpy(voice.matrix, job.matrix, sizeof(job.matrix));
        voice.send = job.send;
        voice.active = false;
        return;
    }

    // Read in place when nothing below writes to the frames.
    const bool filtered = job.filter < 1.0f;
    const float* samples = Resample(voice, job, frames, m_resampled.data(), !filtered);
    const float step = 1.0f / float(frames);

    if (sends)
    {
        // The send is one channel: the mean of the inputs, taken before the low-pass below changes
        // the frames.
        const float from = voice.send;
        const float delta = job.send - from;
        const float share = 1.0f / float(inputs);
        float* __restrict send = m_send.data();
        const float* __restrict in = samples;
        if (delta == 0.0f && inputs <= 2)
        {
            // A steady send (the usual frame): the same sums and products
            // as below with the ramp's gain fixed at from, in loops without
            // a channel count to step through, which vectorise.
            if (inputs == 2)
                for (uint32_t k = 0; k < frames; ++k)
                    send[k] += ((0.0f + in[2 * k]) + in[2 * k + 1]) * share * from;
            else if (inputs == 1)
                for (uint32_t k = 0; k < frames; ++k)
                    send[k] += (0.0f + in[k]) * share * from;
        }
        else
            for (uint32_t k = 0; k < frames; ++k)
            {
                float sum = 0.0f;
                for (uint32_t c = 0; c < inputs; ++c)
                    sum += in[size_t(k) * inputs + c];
                send[k] += sum * share * (from + delta * (float(k + 1) * step));
            }
    }

    // The occlusion low-pass, on the direct sound only.
    if (filtered)
    {
        // Reading in place was refused for a filtered job, so samples points at this same buffer
        // and the mixing below sees the filtered values.
        float* writable = m_resampled.data();
        for (uint32_t c = 0; c < inputs; ++c)
        {
            // The state goes on from the last block. Unfiltered blocks store their last frame in
            // it, so a filter that sets in later starts from the sound and not from zero.
            float state = voice.filtered[c];
            for (uint32_t k = 0; k < frames; ++k)
            {
                float& value = writable[size_t(k) * inputs + c];
                // With a coefficient of 0.25 and a state of 0, an input held at 1 gives 0.25, then
                // 0.4375, closing in on 1.
                state += job.filter * (value - state);
                value = state;
            }
            voice.filtered[c] = state;
        }
    }
    else
        for (uint32_t c = 0; c < inputs; ++c)
            voice.filtered[c] = samples[size_t(frames - 1) * inputs + c];

    float* mix = m_mix.data();
    if (!ramp && Diagonal(job.matrix, outputs, inputs))
    {
        // Each input on its own output: the plain multiply-add.
        float gains[SPEAKER_COUNT];
        for (int32_t o = 0; o < outputs; ++o)
            gains[o] = job.matrix[o][o];
        float* __restrict to = mix;
        const float* __restrict from = samples;
        if (outputs == 2 && gains[0] == gains[1])
        {
            // One gain on both: one run over the interleaved frames.
            const float gain = gains[0];
            for (size_t i = 0, n = size_t(frames) * 2; i < n; ++i)
                to[i] += from[i] * gain;
        }
        else if (outputs == 2)
        {
            for (uint32_t k = 0; k < frames; ++k)
            {
                to[2 * k] += from[2 * k] * gains[0];
                to[2 * k + 1] += from[2 * k + 1] * gains[1];
            }
        }
        else
            for (uint32_t k = 0; k < frames; ++k)
                for (int32_t o = 0; o < outputs; ++o)
                    to[size_t(k) * outputs + o] += from[size_t(k) * inputs + o] * gains[o];
    }
    else if (!ramp && inputs == 1)
    {
        // One input (a mono sound, or a 3D one mixed to mono) to each output.
        float* __restrict to = mix;
        const float* __restrict from = samples;
        if (outputs == 2)
        {
            const float left = job.matrix[0][0];
            const float right = job.matrix[1][0];
            for (uint32_t k = 0; k < frames; ++k)
            {
                to[2 * k] += from[k] * left;
                to[2 * k + 1] += from[k] * right;
            }
        }
        else
            for (int32_t o = 0; o < outputs; ++o)
                if (const float gain = job.matrix[o][0]; gain != 0.0f)
                    for (uint32_t k = 0; k < frames; ++k)
                        to[size_t(k) * outputs + o] += from[k] * gain;
    }
    else if (!ramp)
    {
        // Each output sums its inputs of non-zero level, in input order.
        for (int32_t o = 0; o < outputs; ++o)
        {
            // The levels in use are gathered once per output, keeping the test out of the frame
            // loop: 0.5, 0, 0.25 gives inputs 0 and 2 and a count of 2.
            uint32_t used[MAX_INPUT_CHANNELS];
            float levels[MAX_INPUT_CHANNELS];
            uint32_t count = 0;
            for (uint32_t c = 0; c < inputs; ++c)
                if (job.matrix[o][c] != 0.0f)
                {
                    used[count] = c;
                    levels[count++] = job.matrix[o][c];
                }
            // The loop below reads the first entry without a check.
            if (count == 0)
                continue;
            for (uint32_t k = 0; k < frames; ++k)
            {
                const float* in = samples + size_t(k) * inputs;
                float sum = in[used[0]] * levels[0];
                for (uint32_t u = 1; u < count; ++u)
                    sum += in[used[u]] * levels[u];
                mix[size_t(k) * outputs + o] += sum;
            }
        }
    }
    else
    {
        // Filled only for the outputs and inputs in use; the rest stays unset and must not be
        // read.
        MixMatrix delta;
        for (int32_t o = 0; o < outputs; ++o)
            for (uint32_t c = 0; c < inputs; ++c)
                delta[o][c] = job.matrix[o][c] - voice.matrix[o][c];
        for (uint32_t k = 0; k < frames; ++k)
        {
            // Counts from k + 1 so that the last frame arrives at the job's level: over 4 frames t
            // is 0.25, 0.5, 0.75, 1.
            const float t = float(k + 1) * step;
            const float* in = samples + size_t(k) * inputs;
            float* to = mix + size_t(k) * outputs;
            for (int32_t o = 0; o < outputs; ++o)
            {
                float sum = 0.0f;
                for (uint32_t c = 0; c < inputs; ++c)
                    sum += in[c] * (voice.matrix[o][c] + delta[o][c] * t);
                to[o] += sum;
            }
        }
    }
    // These become the start of the next block's ramp, so they may change only now that this one
    // is done.
    std::memcpy(voice.matrix, job.matrix, sizeof(job.matrix));
    voice.send = job.send;
    voice.active = !Silent(job.matrix, outputs, inputs) || job.send != 0.0f;
}

void Mixer::Mix(float* out, uint32_t frames, MixStats& stats)
{
    const int32_t channels = m_layout->mixChannels;
    std::fill(m_mix.begin(), m_mix.begin() + ptrdiff_t(size_t(frames) * channels), 0.0f);
    std::fill(m_send.begin(), m_send.begin() + frames, 0.0f);
    for (size_t j = 0; j < m_jobCount; ++j)
        MixVoice(m_jobs[j], frames);
    // The old list has served AddFadeOuts by now and is replaced by the voices still sounding.
    m_active.clear();
    for (size_t j = 0; j < m_jobCount; ++j)
    {
        VoiceState& voice = m_voices[m_jobs[j].voice];
        if (voice.active)
            m_active.push_back(m_jobs[j].voice);
        // Sample data goes with its last voice, not with a job kept for reuse.
        m_jobs[j].data.reset();
        if (!voice.active)
        {
            // Both go together. If the key is prepared again, MixVoice finds other data and makes
            // a new source.
            voice.data.reset();
            voice.source.reset();
        }
    }

    m_reverb.SetTarget(m_reverbRecord);
    // Runs on blocks without jobs too, with a send of zeros.
    m_reverb.Process(m_send.data(), frames, m_mix.data(), channels,
                     m_layout->channelOf[SPEAKER_LOW_FREQUENCY]);
    if (m_layout->silentLowFrequency)
    {
        // Cleared after the reverb, so whatever was added to this channel on the way is gone as
        // well.
        const int32_t lfe = m_layout->channelOf[SPEAKER_LOW_FREQUENCY];
        for (uint32_t k = 0; k < frames; ++k)
            m_mix[size_t(k) * channels + lfe] = 0.0f;
    }

    // The output stage: full scale at most. The peak is of what leaves.
    float low = 0.0f;
    float high = 0.0f;
    const float* __restrict mix = m_mix.data();
    float* __restrict to = out;
    if (m_layout->averageToMono)
        for (uint32_t k = 0; k < frames; ++k)
        {
            // The mix has two channels here but out gets one float per frame: 0.8 and 0.4 leave as
            // 0.6.
            float value = std::clamp(0.5f * (mix[2 * k] + mix[2 * k + 1]), -1.0f, 1.0f);
            to[k] = value;
            low = std::min(low, value);
            high = std::max(high, value);
        }
    else
        for (size_t i = 0, n = size_t(frames) * channels; i < n; ++i)
        {
            float value = std::clamp(mix[i], -1.0f, 1.0f);
            to[i] = value;
            low = std::min(low, value);
            high = std::max(high, value);
        }
    // Both started at 0, so a low of -0.7 and a high of 0.5 give a peak of 0.7, and silence gives
    // 0.
    const float peak = std::max(-low, high);
    stats.blocks.fetch_add(1, std::memory_order_relaxed);
    if (peak > stats.peak.load(std::memory_order_relaxed))
        stats.peak.store(peak, std::memory_order_relaxed);
}

} // namespace audio
