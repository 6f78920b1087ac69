// Writing the current pending set as one container: a game save or
// "profile.bin" (with the settings files).
#include "save/SaveSystem.h"

#include "core/MD5.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "save/InitialShotPaths.h"
#include "save/ZipWriter.h"

#include <chrono>
#include <cstring>
#include <ctime>

String CSaveSystem::GetShotPicturePath() const
{
    if (m_request.finalSave)
        return InitialShotPaths.Of(EInitialShotPath::FinalShot);
    return String::Format("data\\initial_shots\\initialshot_%s.png", m_request.level.GetText());
}

String CSaveSystem::MakeSaveName() const
{
    const String level = GetMetaValue(String("level"));
    const String checkpoint = GetMetaValue(String("checkpoint"));
    const String difficulty = GetMetaValue(String("difficulty"));
    if (level.IsEmpty() || checkpoint.IsEmpty() || difficulty.IsEmpty())
        return String();
    const String text = level + kSeparator + checkpoint + kSeparator + difficulty;
    char hex[33];
    ComputeMD5Hex(text.GetText(), text.Length(), hex);
    hex[16] = '\0';
    return String(hex);
}

namespace
{
// The level letters: "a" + the level's index, with "z" kept for a level the
// list lacks, so the 26th level on take "{", "|", "}" and "~". The letter
// is part of a save's file name, so the run stops at the last printable
// ASCII character; later levels read as unknown.
constexpr char kUnknownLetter = 'z';
constexpr char kLastLetter = '~';

char LetterOfIndex(uint32_t index)
{
    const uint32_t letter = uint32_t('a') + index + (index >= uint32_t(kUnknownLetter - 'a') ? 1u : 0u);
    return letter <= uint32_t(kLastLetter) ? char(letter) : kUnknownLetter;
}
} // namespace

String CSaveSystem::LevelToLetter(const String& level) const
{
    for (uint32_t i = 0; i < m_levels.Count(); ++i)
        if (m_levels[i] == level)
            return String::Format("%c", LetterOfIndex(i));
    return String::Format("%c", kUnknownLetter);
}

String CSaveSystem::LetterToLevel(const String& letter) const
{
    const char* text = letter.GetText();
    if (letter.Length() != 1 || text[0] < 'a' || text[0] > kLastLetter || text[0] == kUnknownLetter)
        return String("unknown");
    const uint32_t index = uint32_t(text[0] - 'a') - (text[0] > kUnknownLetter ? 1u : 0u);
    return index < m_levels.Count() ? m_levels[index] : String("unknown");
}

String CSaveSystem::LevelToNumber(const String& level) const
{
    for (uint32_t i = 0; i < m_levels.Count(); ++i)
        if (m_levels[i] == level)
            return String::Format("%u", i + 1);
    return String("0");
}

bool CSaveSystem::PrepareSettingsTexts()
{
    CMutexLock lock(m_fileLock);
    m_settingsPrepared = m_configBuffer != nullptr &&
                         WriteConfigAndBinds(m_configBuffer.get(), kTextBufferSize, m_configLength,
                                             m_bindsBuffer.get(), kTextBufferSize, m_bindsLength);
    return m_settingsPrepared;
}

bool CSaveSystem::BuildContainer(size_t& size)
{
    // Entry adapter for the creatures' states: bytes into the open entry.
    class CWriter final : public BinarySerialization::IWriter
    {
    public:
        explicit CWriter(CZipWriter& zip) : m_zip(zip) {}
        bool Write(const void* bytes, uint32_t n) override { return m_zip.WriteInFileInZip(bytes, n); }

    private:
        CZipWriter& m_zip;
    };

    CZipWriter zip(m_zipBuffer.get(), kZipBufferSize);
    const auto entry = [&zip](const char* name, const void* bytes, size_t n) {
        // A failed piece fails the writer, and with it Close.
        if (zip.OpenNewFileInZip(name) && zip.WriteInFileInZip(bytes, n))
            zip.CloseFileInZip();
    };

    CFileDataSimpleXMLNode meta{String("meta")};
    for (const auto& value : m_current.meta)
        meta.SetAttribute(value.key, value.value);
    meta.SetAttribute(String("version"), String("2.0"));
    if (m_current.kind == 1)
        meta.SetAttribute(String("steam"), String(m_activeProfileExternal != 0 ? "1" : "0"));
    // 64-bit: the same text as 32 bits until 2038, and right after it.
    meta.SetAttribute(String("timestamp"), String::Format("%lld", static_cast<long long>(std::time(nullptr))));
    const String metaText = meta.ToCompactString();
    entry("meta", metaText.GetText(), size_t(metaText.Length()));

    if (m_current.saving != nullptr)
    {
        if (zip.OpenNewFileInZip("bindata"))
        {
            CWriter writer(zip);
            m_current.saving->WriteTo(writer);
            zip.CloseFileInZip();
        }
        m_current.saving.reset();
    }
    entry("bin", m_current.buffer.get(), m_current.used);

    if (m_current.kind == 0)
    {
        if (m_captureFlag)
        {
            // Only a finished capture is read: the renderer writes it until
            // it says ready.
            ISaveGame& game = *m_services.game;
            const uint8_t* image = game.IsCaptureReady() ? game.GetCaptureImage() : nullptr;
            if (image != nullptr)
                entry("screenshot", image, kCaptureBytes);
        }
        else
        {
            TDynArray<uint8_t> picture;
            if (m_files.ReadFileToArray(GetShotPicturePath(), picture) && picture.Count() > 1)
                entry("screenshot", picture.Data(), picture.Count() - 1);
        }
        const String folder = GetSavePath();
        std::unique_ptr<uint8_t[]> sqbin(new uint8_t[kSqbinCap]);
        for (int32_t i = 0; i <= m_sqbinIndex; ++i)
        {
            const String name = String::Format("SQBIN#%d.sqbin", i);
            const int32_t read = m_files.ReadFileToBuffer(folder + kSeparator + name, sqbin.get(), kSqbinCap);
            if (read > 0)
                entry(name.GetText(), sqbin.get(), size_t(read));
        }
    }
    return zip.Close(size);
}

void CSaveSystem::DropSqbinFiles()
{
    const String folder = GetSavePath();
    for (int32_t i = 0; i <= m_sqbinIndex; ++i)
        m_files.DeleteVirtualFile(folder + kSeparator + String::Format("SQBIN#%d.sqbin", i));
    m_sqbinIndex = -1;
}

bool CSaveSystem::WriteGameSave(size_t size)
{
    String name = m_request.saveName;
    if (name.IsEmpty())
        name = MakeSaveName();
    // What the listing shows without opening the file: difficulty, level
    // letter, final and capture digits.
    name = name + String::Format("x%sx%sx%cx%c", GetMetaValue(String("difficulty")).GetText(),
                                 LevelToLetter(GetMetaValue(String("level"))).GetText(),
                                 GetMetaValue(String("final_save")).ToBool() ? '1' : '0', m_captureFlag ? '1' : '0');
    const String folder = GetSavePath();
    CMutexLock lock(m_fileLock);
    m_files.CreateDirectories(folder);
    return WriteSaveFile(folder + kSeparator + m_savePrefix + name + ".bin", m_zipBuffer.get(), size);
}

bool CSaveSystem::WriteProfileFile(size_t size)
{
    const String folder = GetSavePath();
    CMutexLock lock(m_fileLock);
    if (!m_settingsPrepared && !PrepareSettingsTexts())
        return false;
    m_settingsPrepared = false;
    m_files.CreateDirectories(folder);
    const String file = folder + kSeparator + m_profileFileName;
    // The previous profile becomes the backup before the new one takes its
    // name; each step writes whole or not at all, so "profile.bin" or
    // "profile.binb" always holds a complete profile.
    if (m_files.FileExists(file))
    {
        TDynArray<uint8_t> previous;
        if (!m_files.ReadFileToArray(file, previous) ||
            !WriteSaveFile(file + "b", previous.Data(), previous.Count() - 1))
            return false;
    }
    if (!WriteSaveFile(file, m_zipBuffer.get(), size))
        return false;
    return WriteConfigFiles(m_configBuffer.get(), m_configLength, m_bindsBuffer.get(), m_bindsLength, String());
}

bool CSaveSystem::DataFinalize()
{
    if (m_current.buffer == nullptr)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const String folder = GetSavePath();
    const int32_t kind = m_current.kind;
    bool written = false;
    size_t size = 0;
    // Without a profile there is nowhere to save (a new user quitting):
    // nothing is written, and that is not a fault to tell.
    if (folder.IsEmpty())
        written = false;
    else if (m_zipBuffer == nullptr)
        ReportMessage("Save not written: the save system is not started");
    else if (!BuildContainer(size))
        ReportMessage("Save not written: the container does not fit %zu bytes", kZipBufferSize);
    else
        written = kind == 0 ? WriteGameSave(size) : WriteProfileFile(size);
    if (kind == 0)
        DropSqbinFiles();
    m_current.Free();
    m_settingsPrepared = false;
    if (written)
    {
        m_savesWritten.fetch_add(1);
        m_lastSaveSize.store(size);
        m_lastSaveMilliseconds.store(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return written;
}
