#pragma once

// The software mixer (private to the layer): sums voices into blocks of
// interleaved floats. The event system prepares each block under its lock
// (MixJob: where each voice reads and at what levels it ends the block) and
// the mixer does the rest without it: reading samples through their sample
// sources, linear resampling, the occlusion low-pass, the routing matrix,
// the reverb send, the reverb, and clipping to full scale.
//
// Levels move from where the last block left them to the job's across the
// block, sample by sample; a voice's first block starts at its own level.
// Voices are summed in the order of the jobs (the event system gives start
// order). With no ramp, a voice read at the output rate with an integer
// position adds exactly sample x level, so exact values survive the mix.
//
// One thread at a time prepares and mixes (the device's thread, or the
// caller of update); everything here belongs to that thread.

#include "platform/audio/Reverb.h"
#include "platform/audio/SampleSource.h"
#include "platform/audio/SpeakerLayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio
{

using MixMatrix = float[SPEAKER_COUNT][MAX_INPUT_CHANNELS]; // [mix channel][input channel]

struct MixJob
{
    uint32_t voice = 0;  // the voice's key (the event slot)
    uint64_t order = 0;  // start order: lower mixes first
    std::shared_ptr<const SampleData> data;
    double start = 0.0;  // source frame of the block's first output frame
    double step = 1.0;   // source frames per output frame
    MixMatrix matrix = {}; // levels at the block's end
    float send = 0.0f;     // reverb send level at the block's end
    float filter = 1.0f;   // one-pole low-pass coefficient; 1 passes all
    bool loop = false;     // wraps at the sample's loop end (else silence after its end)
    // Heard from one point (3D): the channels are mixed to mono first and
    // the matrix's first column holds each output's level.
    bool mono = false;
};

// What the mixer keeps of a voice between blocks.
struct VoiceState
{
    uint32_t channel = 0;     // the event channel it plays (0: none yet)
    uint64_t order = 0;
    uint64_t touched = 0;     // the last block that prepared it
    bool active = false;      // ended its last block above silence
    MixMatrix matrix = {};
    float send = 0.0f;
    float filtered[MAX_INPUT_CHANNELS] = {};
    std::shared_ptr<const SampleData> data;
    std::unique_ptr<ISampleSource> source;
    // Where it would go on: a voice whose event stopped fades out from here.
    double next = 0.0;
    double step = 1.0;
    bool loop = false;
    bool mono = false;

    // A new channel on this voice: nothing of the old one carries over.
    void Restart(uint32_t newChannel);
};

struct MixStats
{
    std::atomic<uint64_t> blocks{0};
    std::atomic<float> peak{0.0f};
    std::atomic<int32_t> voicesMixed{0};
    std::atomic<int32_t> voicesVirtual{0};
};

class Mixer
{
public:
    // The output's layout, rate and block length; clears every voice.
    void Configure(const MixLayout& layout, int sampleRate, uint32_t blockFrames);
    const MixLayout& Layout() const { return *m_layout; }
    uint32_t BlockFrames() const { return m_blockFrames; }

    // ---- Preparing a block (the event system, under its lock).
    void BeginBlock();
    // The voice of a key, marked as prepared in this block.
    VoiceState& Voice(uint32_t key);
    MixJob& AddJob();
    // Voices that sounded last block but were not prepared in this one (their
    // event stopped): each fades out across this block from where it was.
    void AddFadeOuts();
    void SetReverb(const REVERB_PROPERTIES& record) { m_reverbRecord = record; }
    uint64_t Block() const { return m_block; }

    // ---- Mixing (no lock): the prepared block, frames long (at most the
    // block length), into out (the output's channels).
    void Mix(float* out, uint32_t frames, MixStats& stats);

private:
    void MixVoice(const MixJob& job, uint32_t frames);
    // The voice's frames for the block, resampled (and mixed to mono for a
    // mono job): in out, or where the source holds them when inPlace allows.
    const float* Resample(VoiceState& voice, const MixJob& job, uint32_t frames, float* out, bool inPlace);
    void ReadSpan(VoiceState& voice, int64_t first, uint32_t count, float* out);

    const MixLayout* m_layout = nullptr;
    int m_rate = 48000;
    uint32_t m_blockFrames = 1024;
    uint64_t m_block = 0;
    std::vector<VoiceState> m_voices;
    std::vector<MixJob> m_jobs;
    size_t m_jobCount = 0;
    std::vector<uint32_t> m_active; // voices that ended the last block above silence
    REVERB_PROPERTIES m_reverbRecord = REVERB_PRESET_OFF;
    Reverb m_reverb;
    std::vector<float> m_mix;
    std::vector<float> m_send;
    std::vector<float> m_resampled;
    std::vector<float> m_window;
};

} // namespace audio
