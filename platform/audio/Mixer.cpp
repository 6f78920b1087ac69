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
    channel = newChannel;
    active = false;
    std::memset(matrix, 0, sizeof(matrix));
    send = 0.0f;
    std::memset(filtered, 0, sizeof(filtered));
}

void Mixer::Configure(const MixLayout& layout, int sampleRate, uint32_t blockFrames)
{
    m_layout = &layout;
    m_rate = sampleRate;
    m_blockFrames = blockFrames;
    m_voices.clear();
    m_jobs.clear();
    m_jobCount = 0;
    m_active.clear();
    m_reverb.Configure(sampleRate);
    m_mix.assign(size_t(blockFrames) * SPEAKER_COUNT, 0.0f);
    m_send.assign(blockFrames, 0.0f);
    m_resampled.assign(size_t(blockFrames) * MAX_INPUT_CHANNELS, 0.0f);
    m_window.assign(size_t(kWindowFrames) * MAX_INPUT_CHANNELS, 0.0f);
}

void Mixer::BeginBlock()
{
    ++m_block;
    m_jobCount = 0;
}

VoiceState& Mixer::Voice(uint32_t key)
{
    if (key >= m_voices.size())
        m_voices.resize(size_t(key) + 1);
    VoiceState& voice = m_voices[key];
    voice.touched = m_block;
    return voice;
}

MixJob& Mixer::AddJob()
{
    if (m_jobCount == m_jobs.size())
        m_jobs.emplace_back();
    MixJob& job = m_jobs[m_jobCount++];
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
        MixJob& job = AddJob();
        job.voice = key;
        job.order = voice.order;
        job.data = voice.data;
        job.start = voice.next;
        job.step = voice.step;
        job.loop = voice.loop;
        voice.touched = m_block;
    }
    // Start order, fade-outs among the rest.
    std::sort(m_jobs.begin(), m_jobs.begin() + ptrdiff_t(m_jobCount),
              [](const MixJob& a, const MixJob& b) { return a.order < b.order; });
}

void Mixer::ReadSpan(VoiceState& voice, int64_t first, uint32_t count, float* out)
{
    const SampleData& data = *voice.data;
    const uint32_t channels = data.channels;
    const uint32_t loopLength = data.loopEnd - data.loopStart;
    int64_t position = first;
    while (count > 0)
    {
        int64_t frame = position;
        if (voice.loop && frame >= int64_t(data.loopEnd))
            frame = data.loopStart + (frame - data.loopStart) % loopLength;
        uint32_t limit = voice.loop ? data.loopEnd : data.frames;
        if (frame < 0 || frame >= int64_t(limit))
        {
            // Past the end of a sound that does not loop: silence.
            std::fill(out, out + size_t(count) * channels, 0.0f);
            return;
        }
        uint32_t run = std::min(count, uint32_t(limit - frame));
        uint32_t got = voice.source->ReadFrames(uint32_t(frame), run, out);
        if (got < run)
            std::fill(out + size_t(got) * channels, out + size_t(run) * channels, 0.0f);
        out += size_t(run) * channels;
        count -= run;
        position += run;
    }
}

void Mixer::Resample(VoiceState& voice, const MixJob& job, uint32_t frames, float* out)
{
    const uint32_t channels = voice.data->channels;
    if (job.step == 1.0 && job.start == std::floor(job.start))
    {
        ReadSpan(voice, int64_t(job.start), frames, out);
        return;
    }
    // Linear interpolation, a window of source frames at a time.
    uint32_t k = 0;
    while (k < frames)
    {
        const int64_t first = int64_t(std::floor(job.start + double(k) * job.step));
        uint32_t count = std::max<uint32_t>(1, uint32_t(double(kWindowFrames - 2) / job.step));
        count = std::min(count, frames - k);
        int64_t last = int64_t(std::floor(job.start + double(k + count - 1) * job.step));
        while (count > 1 && last + 2 - first > int64_t(kWindowFrames))
        {
            --count;
            last = int64_t(std::floor(job.start + double(k + count - 1) * job.step));
        }
        const uint32_t span = uint32_t(last + 2 - first);
        ReadSpan(voice, first, span, m_window.data());
        for (uint32_t j = 0; j < count; ++j)
        {
            double position = job.start + double(k + j) * job.step;
            double whole = std::floor(position);
            const float fraction = float(position - whole);
            const float* a = m_window.data() + size_t(int64_t(whole) - first) * channels;
            const float* b = a + channels;
            float* to = out + size_t(k + j) * channels;
            for (uint32_t c = 0; c < channels; ++c)
                to[c] = a[c] + (b[c] - a[c]) * fraction;
        }
        k += count;
    }
}

void Mixer::MixVoice(const MixJob& job, uint32_t frames)
{
    VoiceState& voice = m_voices[job.voice];
    if (voice.data != job.data)
    {
        voice.source = CreateSampleSource(job.data);
        voice.data = job.data;
    }
    const int32_t outputs = m_layout->mixChannels;
    const uint32_t inputs = voice.data ? voice.data->channels : 0;
    voice.next = job.start + double(frames) * job.step;
    voice.step = job.step;
    voice.loop = job.loop;
    voice.order = job.order;
    const bool ramp = !SameLevels(voice.matrix, job.matrix, outputs, inputs);
    const bool sends = voice.send != 0.0f || job.send != 0.0f;
    if (!voice.source || (!ramp && !sends && Silent(job.matrix, outputs, inputs)))
    {
        std::memcpy(voice.matrix, job.matrix, sizeof(job.matrix));
        voice.send = job.send;
        voice.active = false;
        return;
    }

    float* samples = m_resampled.data();
    Resample(voice, job, frames, samples);
    const float step = 1.0f / float(frames);

    if (sends)
    {
        const float from = voice.send;
        const float delta = job.send - from;
        const float share = 1.0f / float(inputs);
        for (uint32_t k = 0; k < frames; ++k)
        {
            float sum = 0.0f;
            for (uint32_t c = 0; c < inputs; ++c)
                sum += samples[size_t(k) * inputs + c];
            m_send[k] += sum * share * (from + delta * (float(k + 1) * step));
        }
    }

    // The occlusion low-pass, on the direct sound only.
    if (job.filter < 1.0f)
    {
        for (uint32_t c = 0; c < inputs; ++c)
        {
            float state = voice.filtered[c];
            for (uint32_t k = 0; k < frames; ++k)
            {
                float& value = samples[size_t(k) * inputs + c];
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
        if (outputs == 2)
        {
            for (uint32_t k = 0; k < frames; ++k)
            {
                mix[2 * k] += samples[2 * k] * gains[0];
                mix[2 * k + 1] += samples[2 * k + 1] * gains[1];
            }
        }
        else
            for (uint32_t k = 0; k < frames; ++k)
                for (int32_t o = 0; o < outputs; ++o)
                    mix[size_t(k) * outputs + o] += samples[size_t(k) * inputs + o] * gains[o];
    }
    else if (!ramp)
    {
        for (uint32_t k = 0; k < frames; ++k)
        {
            const float* in = samples + size_t(k) * inputs;
            float* to = mix + size_t(k) * outputs;
            for (int32_t o = 0; o < outputs; ++o)
            {
                float sum = 0.0f;
                bool any = false;
                for (uint32_t c = 0; c < inputs; ++c)
                    if (job.matrix[o][c] != 0.0f)
                    {
                        sum = any ? sum + in[c] * job.matrix[o][c] : in[c] * job.matrix[o][c];
                        any = true;
                    }
                if (any)
                    to[o] += sum;
            }
        }
    }
    else
    {
        MixMatrix delta;
        for (int32_t o = 0; o < outputs; ++o)
            for (uint32_t c = 0; c < inputs; ++c)
                delta[o][c] = job.matrix[o][c] - voice.matrix[o][c];
        for (uint32_t k = 0; k < frames; ++k)
        {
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
            voice.data.reset();
            voice.source.reset();
        }
    }

    m_reverb.SetTarget(m_reverbRecord);
    m_reverb.Process(m_send.data(), frames, m_mix.data(), channels,
                     m_layout->channelOf[SPEAKER_LOW_FREQUENCY]);
    if (m_layout->silentLowFrequency)
    {
        const int32_t lfe = m_layout->channelOf[SPEAKER_LOW_FREQUENCY];
        for (uint32_t k = 0; k < frames; ++k)
            m_mix[size_t(k) * channels + lfe] = 0.0f;
    }

    // The output stage: full scale at most.
    float peak = 0.0f;
    const float* mix = m_mix.data();
    if (m_layout->averageToMono)
        for (uint32_t k = 0; k < frames; ++k)
        {
            float value = std::clamp(0.5f * (mix[2 * k] + mix[2 * k + 1]), -1.0f, 1.0f);
            out[k] = value;
            peak = std::max(peak, std::fabs(value));
        }
    else
        for (size_t i = 0, n = size_t(frames) * channels; i < n; ++i)
        {
            float value = std::clamp(mix[i], -1.0f, 1.0f);
            out[i] = value;
            peak = std::max(peak, std::fabs(value));
        }
    stats.blocks.fetch_add(1, std::memory_order_relaxed);
    if (peak > stats.peak.load(std::memory_order_relaxed))
        stats.peak.store(peak, std::memory_order_relaxed);
}

} // namespace audio
