#pragma once

// Builds a project and its one bank in code: groups and events by path,
// samples made of a known signal, so tests can check what the layer reads
// and plays. The files it writes are the real format, read by the real
// reader.

#include "platform/audio/SoundFileFormat.h"
#include "platform/audio/SoundProjectData.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileSystem;

class SoundProjectBuilder
{
public:
    // A project of that name whose bank is "<name>.fsb".
    explicit SoundProjectBuilder(const std::string& name);

    // A category under parent ("master" or one added before).
    uint32_t Category(const std::string& name, const std::string& parent = "master", float volume = 1.0f);
    // The group of a path below the project ("music/combat"), made with its
    // parents when missing.
    uint32_t Group(const std::string& path);
    // A sample of frames frames whose value at frame f, channel c is
    // SampleValue(f, c) (PCM16 or float).
    uint32_t Sample(const std::string& name, audio::SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                    uint32_t frames);
    // A sample of the given frames (interleaved, channels wide, within full
    // scale; PCM16 rounds them to the nearest 1/32768).
    uint32_t SampleOf(const std::string& name, audio::SOUND_FORMAT format, uint32_t channels, uint32_t rate,
                      const std::vector<float>& frames);
    // A Vorbis sample whose data is damaged beyond decoding (a page header
    // and nothing more).
    uint32_t VorbisSample(const std::string& name, uint32_t frames);
    // A Vorbis sample of the given Ogg Vorbis stream, recorded with the
    // given shape (which a test may make differ from the stream's).
    uint32_t VorbisSample(const std::string& name, const std::vector<uint8_t>& stream, uint32_t channels,
                          uint32_t rate, uint32_t frames);
    // An event "group/path/event" playing samples in turn; category "" is
    // "master". Properties keep their defaults until set.
    uint32_t Event(const std::string& path, const std::vector<uint32_t>& samples, const std::string& category = "");
    void Set(uint32_t event, audio::EVENT_PROPERTY property, float value);
    void Preset(const std::string& name, const audio::REVERB_PROPERTIES& properties);

    audio::SoundProjectData& Project() { return m_project; }
    audio::SoundBankData& Bank() { return m_bank; }
    const std::string& Name() const { return m_name; }
    std::string BankFile() const { return m_name + ".fsb"; }

    std::vector<uint8_t> ProjectBytes() const { return audio::WriteSoundProject(m_project); }
    std::vector<uint8_t> BankBytes() const { return audio::WriteSoundBank(m_bank); }
    // Registers folder + "/" + name + ".fev" and the bank beside it as
    // in-memory files; returns the project's file name.
    std::string Register(CFileSystem& files, const std::string& folder = "data/sound") const;
    // Writes the project and its bank as files into folder (made when
    // missing); returns the project's path.
    std::string WriteFiles(const std::string& folder) const;

    // The known signal: distinct per frame and channel, within full scale.
    static float SampleValue(uint32_t frame, uint32_t channel);

private:
    uint32_t CategoryIndex(const std::string& name) const;

    std::string m_name;
    audio::SoundProjectData m_project;
    audio::SoundBankData m_bank;
};
