#pragma once

// Reading and writing our project (".fev") and bank files (layout in
// README.md). Readers check every count, offset, length and string offset
// against the bytes that exist before they use it, and refuse the file whole
// with a reason; they never read outside what they were given.

#include "platform/audio/SoundProjectData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audio
{

constexpr uint32_t kProjectMagic = 0x50535643; // "CVSP"
constexpr uint32_t kBankMagic = 0x42535643;    // "CVSB"
constexpr uint32_t kSoundFileVersion = 1;

// Sequential exact reads from a file or a block of memory.
class ISoundFileInput
{
public:
    virtual ~ISoundFileInput() = default;
    // Copies exactly n bytes; false when fewer are there.
    virtual bool Read(void* destination, uint32_t n) = 0;
};

class MemorySoundFileInput final : public ISoundFileInput
{
public:
    MemorySoundFileInput(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    bool Read(void* destination, uint32_t n) override;
    size_t Offset() const { return m_offset; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
};

// A whole project file of fileSize bytes. out's tables are replaced; on
// refusal (false) reason says why and out holds nothing of use.
bool ReadSoundProject(ISoundFileInput& input, uint64_t fileSize, SoundProjectData& out, std::string& reason);
// The tables of a bank file of fileSize bytes (the sample data stays where it
// is: out.data is left empty; offsets are from the start of the file).
bool ReadSoundBank(ISoundFileInput& input, uint64_t fileSize, SoundBankData& out, std::string& reason);

// The bytes of a project file. The tables must be consistent (as the reader
// would accept them); the writer does not check.
std::vector<uint8_t> WriteSoundProject(const SoundProjectData& project);
// The bytes of a bank file: its tables, then data, each sample's offset moved
// from its place in data to its place in the file.
std::vector<uint8_t> WriteSoundBank(const SoundBankData& bank);

} // namespace audio
