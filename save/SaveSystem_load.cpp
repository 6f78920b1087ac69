// Loading a game save: "meta" checked, the creatures' states and the
// scripts' SQBIN files restored, the script data handed to the world
// object's LoadWorld.
//
// A save is data a user may edit: every entry is refused above the size the
// writer can produce (the ZIP reader checks the sizes it reads against the
// bytes it has), SQBIN entries are taken only under their exact names, and
// a damaged entry makes the whole save damaged (said once, loaded not at
// all) rather than half-loaded.
#include "save/SaveSystem.h"

#include "console/CVar.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"
#include "save/ZipReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* const kSave = "Save game";

// "SQBIN#" + decimal number + ".sqbin", the number below 65,536; false for
// anything else (the name becomes an in-memory path).
bool ParseSqbinName(const std::string& name, int32_t& number)
{
    const char* const prefix = "SQBIN#";
    const char* const suffix = ".sqbin";
    // At least one digit must stand between the two texts. The test also keeps the subtraction
    // below from wrapping, as sizes are unsigned.
    if (name.size() <= std::strlen(prefix) + std::strlen(suffix))
        return false;
    // Both fixed texts are six characters long: "SQBIN#12.sqbin" has 14, which leaves 2 digits.
    const size_t digits = name.size() - std::strlen(prefix) - std::strlen(suffix);
    // Five digits reach 99,999 at most, so the sum below cannot overflow before the range is
    // checked.
    if (digits > 5 ||
        name.compare(0, std::strlen(prefix), prefix) != 0 ||
        name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) != 0)
        return false;
    int32_t value = 0;
    for (size_t i = std::strlen(prefix); i < std::strlen(prefix) + digits; ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return false;
        value = value * 10 + (name[i] - '0');
    }
    // A leading zero is refused so that each number has one spelling: "SQBIN#0.sqbin" passes,
    // "SQBIN#07.sqbin" does not.
    if (value > 65535 || (digits > 1 && name[std::strlen(prefix)] == '0'))
        return false;
    number = value;
    return true;
}

// The whole entry when it is present, opens and is not above cap. Missing:
// false with damaged clear. Damaged or too large: false with damaged set.
bool TakeEntry(CZipReader& zip, const char* name, size_t cap, std::vector<uint8_t>& out, bool& damaged)
{
    damaged = false;
    if (!zip.LocateFile(name))
        return false;
    const CZipReader::SFileInfo* info = zip.GetCurrentFileInfo();
    // The size is tested first, so an entry above cap is never opened.
    if (info->size > cap || !zip.OpenCurrentFile())
    {
        damaged = true;
        return false;
    }
    // An entry of zero bytes still counts as taken, with out empty; a caller that needs content
    // must test for that.
    out = zip.GetCurrentFileBytes();
    zip.CloseCurrentFile();
    return true;
}
} // namespace

bool CSaveSystem::IsLoadableVersion(const String& version)
{
    const size_t length = size_t(version.Length());
    // Compared over the version's own length, so the beginnings of "2.0" pass too: "", "2" and
    // "2." are loadable, while "2.1" differs and "2.0.1" is too long.
    return length <= 3 && std::strncmp(version.GetText(), "2.0", length) == 0;
}

// Three outcomes: true with meta set; true with meta null, when the entry is missing or empty;
// false with why filled and meta null. Callers must test meta even after true.
bool CSaveSystem::CheckSaveMeta(CZipReader& zip, CFileDataSimpleXMLNode::Handle& meta, String& why)
{
    meta = nullptr;
    std::vector<uint8_t> entry;
    bool broken = false;
    if (!TakeEntry(zip, "meta", kLoadMetaCap, entry, broken) || entry.empty())
    {
        if (broken)
            why = String("entry \"meta\" is damaged or too large");
        return !broken;
    }
    // Text with a zero byte in it is not parsed at all; meta stays null and the refusal below
    // takes it.
    if (std::memchr(entry.data(), 0, entry.size()) == nullptr)
        meta = CSimpleXMLParser().Parse(String(reinterpret_cast<const char*>(entry.data()), int32_t(entry.size())));
    if (!meta)
    {
        why = String("entry \"meta\" is not valid simple XML");
        return false;
    }
    const String version = meta->GetAttribute(String("version"));
    // The version decides only when neither flag is set: version "1.5" passes with final_save "1"
    // and is refused without it.
    if (meta->GetAttribute(String("area_initial"), String("false")).ToBool() ||
        IsMetaFlagSet(meta->GetAttribute(String("final_save"))) || IsLoadableVersion(version))
        return true;
    why = String::Format("version \"%s\" is not read", version.GetText());
    meta = nullptr;
    return false;
}

bool CSaveSystem::CallLoadWorld(const uint8_t* bytes, size_t length, bool areaInitial, const String& path)
{
    const char* why = nullptr;
    const CScriptObject value = ParseScriptData(bytes, length, &why);
    if (value.IsNull())
        return RefuseLoad(path, "its script data cannot be read: %s", why != nullptr ? why : "no value");
    bool result = false;
    // The call must succeed and the script must also return true; result starts false, so a call
    // that leaves it alone counts as a refusal.
    if (!m_services.scripts->CallWorld("LoadWorld", &value, {areaInitial}, &result) || !result)
        return RefuseLoad(path, "the game refused its script data");
    return true;
}

// The result is false on every call, so a failing step can report and leave in one return
// statement. The reason and the bare file name stay in the members until the next Load clears
// them.
bool CSaveSystem::RefuseLoad(const String& path, const char* whyFormat, ...)
{
    char why[512];
    va_list arguments;
    va_start(arguments, whyFormat);
    // A reason longer than 511 characters is cut, not refused.
    std::vsnprintf(why, sizeof(why), whyFormat, arguments);
    va_end(arguments);
    std::string name = path.GetText();
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: nothing is erased and
    // the whole name stays.
    name.erase(0, name.find_last_of("\\/") + 1);
    m_loadProblem = String(why);
    m_loadProblemFile = String(name.c_str());
    // The finished text goes through "%s" because it may hold percent signs taken from the save.
    ReportRefusedFile(kSave, path.GetText(), "%s", why);
    return false;
}

bool CSaveSystem::Load(const String& name, bool applyDifficulty)
{
    m_loadProblem = String();
    m_loadProblemFile = String();
    // One load or data set at a time: while a state store from an earlier load or an open buffer
    // is still held, the call returns false and leaves the problem texts empty.
    // DeleteTempSQBINFiles lets go of the store.
    if (m_current.loaded != nullptr || m_current.buffer != nullptr)
        return false;
    const String folder = GetSavePath();
    if (folder.IsEmpty())
        return RefuseLoad(name, "no profile is active");
    // Checked before the name becomes part of a path.
    if (!IsSaveName(name))
        return RefuseLoad(name, "it is not the name of a save");
    String chosen = name;
    {
        // Held over both the file test and the listing. ScanSaves takes the same lock again, so it
        // has to be one that its owner may re-enter.
        CMutexLock lock(m_fileLock);
        if (!m_files.FileExists(folder + kSeparator + name + ".bin"))
        {
            // A save named by its base ("save_quicksave") is the newest
            // whose name goes on with the listing suffix.
            TDynArray<CSave> saves;
            // Lists only saves that are not final, newest first, so the first match below is the
            // newest one.
            ScanSaves(saves, false, 1);
            // The "x" ends the base name: "save_quicksave" finds "save_quicksavex1xbx0x1" but not
            // "save_quicksave2x1xbx0x1".
            const String prefix = name + "x";
            chosen = String();
            for (const CSave& save : saves)
                if (std::strncmp(save.fileName.GetText(), prefix.GetText(), size_t(prefix.Length())) == 0)
                {
                    chosen = save.fileName;
                    break;
                }
            if (chosen.IsEmpty())
                return RefuseLoad(folder + kSeparator + name + ".bin", "no save of that name exists");
        }
    }
    const bool loaded = LoadContainer(chosen, applyDifficulty);
    if (loaded)
        ++m_savesLoaded;
    else
        m_current.loaded.reset();
    return loaded;
}

// LoadWorld runs last, when the creatures' states and the in-memory script files are already in
// place for the scripts it starts.
bool CSaveSystem::LoadContainer(const String& name, bool applyDifficulty)
{
    const String folder = GetSavePath();
    const String path = folder + kSeparator + name + ".bin";
    TDynArray<uint8_t> bytes;
    const char* unread = ReadContainerBytes(path, bytes);
    if (unread != nullptr)
        return RefuseLoad(path, "%s", unread);
    CZipReader zip;
    if (!zip.Open(bytes.Data(), bytes.Count() - 1))
        return RefuseLoad(path, "%s", zip.GetError());
    const auto damaged = [this, &path](const char* entry) {
        return RefuseLoad(path, "entry \"%s\" is damaged or too large", entry);
    };

    // A save without "meta" loads unchecked, at the difficulty that stands.
    CFileDataSimpleXMLNode::Handle meta;
    String refused;
    if (!CheckSaveMeta(zip, meta, refused))
        return RefuseLoad(path, "%s", refused.GetText());
    const bool areaInitial = meta && meta->GetAttribute(String("area_initial"), String("false")).ToBool();
    if (meta && applyDifficulty)
    {
        // Text that is no number gives difficulty 0. The value goes to the world's script and,
        // where it is registered, to the console variable, so that both agree.
        const int32_t difficulty =
            int32_t(std::strtol(meta->GetAttribute(String("difficulty")).GetText(), nullptr, 10));
        m_services.scripts->CallWorld("SetDifficulty", nullptr, {int(difficulty)});
        if (CVar* variable = m_services.console->FindVariable(String("g_difficulty")))
            variable->SetInt(difficulty);
    }

    std::vector<uint8_t> entry;
    bool broken = false;

    // This entry is optional: when it is missing the load goes on without a state store, and only
    // a damaged one refuses the save.
    if (TakeEntry(zip, "bindata", kZipBufferSize, entry, broken))
    {
        // Entry adapter for the creatures' states: the entry's bytes in order.
        class CReader final : public BinarySerialization::IReader
        {
        public:
            explicit CReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
            bool Read(void* bytes, uint32_t n) override
            {
                // Written as a subtraction so that a huge n cannot wrap the sum; m_position never
                // passes the size. With 10 bytes and position 8, a read of 3 is refused and the
                // position stays at 8.
                if (n > m_bytes.size() - m_position)
                    return false;
                std::memcpy(bytes, m_bytes.data() + m_position, n);
                m_position += n;
                return true;
            }

        private:
            // A reference, so the entry's bytes must outlive the reader; the vector is filled anew
            // for "bin" only after the reader is gone.
            const std::vector<uint8_t>& m_bytes;
            size_t m_position = 0;
        };
        m_current.loaded = m_services.game->CreateStateStore();
        if (m_current.loaded != nullptr)
        {
            CReader reader(entry);
            m_current.loaded->ReadFrom(reader);
        }
    }
    else if (broken)
        return damaged("bindata");

    // Stays -1 when the save holds no script files.
    m_sqbinIndex = -1;
    for (bool more = zip.GoToFirstFile(); more; more = zip.GoToNextFile())
    {
        const std::string entryName = zip.GetCurrentFileInfo()->name;
        int32_t number = 0;
        // Found anywhere in the name, so "a/SQBIN#1.sqbin" is reported below as a wrong name,
        // while unrelated entries are passed over silently. A wrong name skips that entry only; a
        // damaged entry refuses the save.
        if (entryName.find("SQBIN#") == std::string::npos)
            continue;
        if (!ParseSqbinName(entryName, number))
        {
            ReportRefusedFile(kSave, path.GetText(), "entry \"%s\" is not a script file name", entryName.c_str());
            continue;
        }
        if (zip.GetCurrentFileInfo()->size > kSqbinCap || !zip.OpenCurrentFile())
            return damaged(entryName.c_str());
        const std::vector<uint8_t>& content = zip.GetCurrentFileBytes();
        m_files.CreateVirtualFile(folder + kSeparator + entryName.c_str(), content.data(), uint32_t(content.size()));
        zip.CloseCurrentFile();
        // The highest number: DeleteTempSQBINFiles then reaches every file.
        if (number > m_sqbinIndex)
            m_sqbinIndex = number;
    }

    // The one entry a save must have: here a missing entry refuses the load as well.
    if (!TakeEntry(zip, "bin", kZipBufferSize, entry, broken))
    {
        if (broken)
            return damaged("bin");
        return RefuseLoad(path, "no \"bin\" entry");
    }
    // A zero is put behind the data but left out of the length: 100 bytes become 101 in the buffer
    // and 100 are passed on. An empty entry thus still gives a valid pointer, with length 0.
    entry.push_back(0);
    return CallLoadWorld(entry.data(), entry.size() - 1, areaInitial, path);
}

// Ends what a load leaves behind, the script files and the state store, so call it only when the
// restored world no longer needs them.
void CSaveSystem::DeleteTempSQBINFiles()
{
    DropSqbinFiles();
    m_current.loaded.reset();
}
