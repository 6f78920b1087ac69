/*
 * Collects a project and its bank in memory, then turns both into file bytes. The numbers returned
 * by the sample methods go into Event, and the number Event returns goes into Set. Names are kept
 * in the project's string table, and lookups compare the text found there. Register and WriteFiles
 * serialise the state at the moment of the call, so finish building first.
 */
#include "support/audio/SoundProjectBuilder.h"

#include "core/String.h"
#include "filesystem/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace audio;

SoundProjectBuilder::SoundProjectBuilder(const std::string& name) : m_name(name)
{
    m_project.name = m_project.strings.Add(name);
    // BankFile reads m_name, which the initialiser list has already set. Register and WriteFiles
    // name the bank file the same way, so the recorded name matches.
    m_project.AddBank(BankFile());
}

uint32_t SoundProjectBuilder::CategoryIndex(const std::string& name) const
{
    // The root category has no index of its own. A name not found below gives the same kNoIndex,
    // so a category must be added before an event or a child category names it.
    if (name.empty() || name == "master")
        return kNoIndex;
    for (uint32_t i = 0; i < m_project.categories.size(); ++i)
        if (m_project.Text(m_project.categories[i].name) == name)
            return i;
    return kNoIndex;
}

uint32_t SoundProjectBuilder::Category(const std::string& name, const std::string& parent, float volume)
{
    return m_project.AddCategory(name, CategoryIndex(parent), volume);
}

uint32_t SoundProjectBuilder::Group(const std::string& path)
{
    uint32_t parent = kNoIndex;
    size_t start = 0;
    for (;;)
    {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        uint32_t found = kNoIndex;
        // The parent must match as well as the name, so "music/boss" and "ambience/boss" get
        // separate groups.
        for (uint32_t g = 0; g < m_project.groups.size() && found == kNoIndex; ++g)
            if (m_project.groups[g].parent == parent && m_project.Text(m_project.groups[g].name) == part)
                found = g;
        // Each part becomes the parent of the next: "music/combat" finds or adds "music" at the
        // top, then "combat" under it. Events sharing a path therefore share one group.
        parent = found != kNoIndex ? found : m_project.AddGroup(part, parent);
        if (slash == std::string::npos)
            return parent;
        start = slash + 1;
    }
}

// Values run from -0.5 to just under 0.5; frame 1 of channel 1 gives 37 + 4099 - 16384 = -12248,
// about -0.374. As 37 is odd, a channel repeats a value only after 32768 frames.
float SoundProjectBuilder::SampleValue(uint32_t frame, uint32_t channel)
{
    // Multiples of 1/32768 so that PCM16 holds them exactly.
    int32_t value = int32_t((frame * 37 + channel * 4099) % 32768) - 16384;
    return float(value) / 32768.0f;
}

uint32_t SoundProjectBuilder::Sample(const std::string& name, SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                                     uint32_t frames)
{
    std::vector<float> values;
    // Channels vary fastest, which gives the interleaved order SampleOf expects.
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            values.push_back(SampleValue(f, c));
    return SampleOf(name, format, channels, rate, values);
}

uint32_t SoundProjectBuilder::SampleOf(const std::string& name, SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                                       const std::vector<float>& frames)
{
    std::vector<uint8_t> bytes;
    for (float value : frames)
    {
        if (format == SOUND_FORMAT_PCM16)
        {
            // The clamp matters at the top end: 1.0 scales to 32768, one more than an int16_t
            // holds, and becomes 32767. Values from SampleValue pass through unchanged.
            int16_t pcm = int16_t(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&pcm), reinterpret_cast<uint8_t*>(&pcm) + 2);
        }
        else
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
    }
    // The frame count comes from the data: 6 values on 2 channels are 3 frames. So channels must
    // not be zero, and the values should fill whole frames.
    return m_bank.AddSample(name, format, channels, rate, uint32_t(frames.size() / channels), bytes.data(),
                            uint32_t(bytes.size()));
}

uint32_t SoundProjectBuilder::VorbisSample(const std::string& name, uint32_t frames)
{
    // The remaining 12 bytes are zero. An Ogg page header is longer than 16 bytes, so the data
    // breaks off inside it while the bank entry still describes an ordinary stereo sample.
    const uint8_t bytes[16] = {'O', 'g', 'g', 'S'};
    return m_bank.AddSample(name, SOUND_FORMAT_VORBIS, 2, 48000, frames, bytes, sizeof(bytes));
}

uint32_t SoundProjectBuilder::VorbisSample(const std::string& name, const std::vector<uint8_t>& stream,
                                           uint32_t channels, uint32_t rate, uint32_t frames)
{
    return m_bank.AddSample(name, SOUND_FORMAT_VORBIS, channels, rate, frames, stream.data(), uint32_t(stream.size()));
}

uint32_t SoundProjectBuilder::Event(const std::string& path, const std::vector<uint32_t>& samples,
                                    const std::string& category)
{
    // The last slash splits group from event: "music/combat/hit" is event "hit" in group
    // "music/combat". The path needs at least one slash.
    size_t slash = path.rfind('/');
    uint32_t group = Group(path.substr(0, slash));
    std::vector<VariationRecord> variations;
    // Each sample becomes a variation of its own, in the order given; all of them belong to one
    // sound.
    for (uint32_t sample : samples)
        variations.push_back({0, sample});
    uint32_t sound = m_project.AddSound(variations);
    return m_project.AddEvent(path.substr(slash + 1), group, CategoryIndex(category), sound);
}

void SoundProjectBuilder::Set(uint32_t event, EVENT_PROPERTY property, float value)
{
    m_project.SetProperty(event, property, value);
}

void SoundProjectBuilder::Preset(const std::string& name, const REVERB_PROPERTIES& properties)
{
    m_project.presets.push_back({m_project.strings.Add(name), properties});
}

std::string SoundProjectBuilder::Register(CFileSystem& files, const std::string& folder) const
{
    std::vector<uint8_t> project = ProjectBytes();
    std::vector<uint8_t> bank = BankBytes();
    std::string projectFile = folder + "/" + m_name + ".fev";
    // The bank goes into the same folder as the project, and the returned name is the one to pass
    // to the event system's load.
    files.CreateVirtualFile(String(projectFile.c_str()), project.data(), uint32_t(project.size()));
    std::string bankFile = folder + "/" + BankFile();
    files.CreateVirtualFile(String(bankFile.c_str()), bank.data(), uint32_t(bank.size()));
    return projectFile;
}

std::string SoundProjectBuilder::WriteFiles(const std::string& folder) const
{
    std::filesystem::create_directories(folder);
    auto write = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        // Binary mode keeps the bytes as they are on platforms that translate line ends. An
        // existing file of that name is replaced.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    const std::filesystem::path project = std::filesystem::path(folder) / (m_name + ".fev");
    write(project, ProjectBytes());
    write(std::filesystem::path(folder) / BankFile(), BankBytes());
    return project.string();
}
