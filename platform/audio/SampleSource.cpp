/*
 * Picks the reader for a loaded sample and implements the one for uncompressed data. Vorbis data
 * goes to its own decoder source; 16-bit and float PCM are served straight from the shared bytes,
 * with 16-bit values scaled to floats on the way. Positions come with each call, so the PCM source
 * keeps no cursor.
 */
#include "platform/audio/SampleSource.h"

#include "platform/audio/VorbisSample.h"

#include <algorithm>
#include <cstring>

namespace audio
{
namespace
{
    class PcmSampleSource final : public ISampleSource
    {
    public:
        explicit PcmSampleSource(std::shared_ptr<const SampleData> data) : m_data(std::move(data)) {}

        uint32_t GetChannels() const override { return m_data->channels; }
        uint32_t GetRate() const override { return m_data->rate; }
        uint32_t GetLength() const override { return m_data->frames; }

        uint32_t ReadFrames(uint32_t position, uint32_t count, float* out) override
        {
            if (position >= m_data->frames)
                return 0;
            // Comparing against what is left avoids the overflow that position + count could
            // cause; the check above keeps the subtraction from wrapping.
            uint32_t frames = std::min(count, m_data->frames - position);
            size_t values = size_t(frames) * m_data->channels;
            size_t first = size_t(position) * m_data->channels;
            if (m_data->format == SOUND_FORMAT_PCMFLOAT)
            {
                std::memcpy(out, m_data->bytes.data() + first * 4, values * 4);
                return frames;
            }
            const uint8_t* from = m_data->bytes.data() + first * 2;
            for (size_t i = 0; i < values; ++i)
            {
                int16_t value;
                std::memcpy(&value, from + i * 2, 2);
                // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                out[i] = float(value) * (1.0f / 32768.0f);
            }
            return frames;
        }

        const float* DirectFrames(uint32_t position, uint32_t count) const override
        {
            // Unlike in ReadFrames, a range that runs past the end is refused whole, because the
            // caller gets no frame count back.
            if (m_data->format != SOUND_FORMAT_PCMFLOAT || position >= m_data->frames ||
                count > m_data->frames - position)
                return nullptr;
            return reinterpret_cast<const float*>(m_data->bytes.data()) + size_t(position) * m_data->channels;
        }

    private:
        std::shared_ptr<const SampleData> m_data;
    };
}

std::unique_ptr<ISampleSource> CreateSampleSource(std::shared_ptr<const SampleData> data)
{
    if (data && data->format == SOUND_FORMAT_VORBIS)
        return CreateVorbisSampleSource(std::move(data));
    if (!data || (data->format != SOUND_FORMAT_PCM16 && data->format != SOUND_FORMAT_PCMFLOAT))
        return nullptr;
    return std::make_unique<PcmSampleSource>(std::move(data));
}

} // namespace audio
