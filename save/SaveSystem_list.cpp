// The active profile's game saves: listed and counted from their "meta",
// newest first; resumed, deleted, their screenshots made in-memory files.
// A save file that cannot be read is said once (the file and why) and
// listed all the same from what its name and the file tell (level letter,
// difficulty, final digit, the file's time), marked damaged: the player
// sees it, and choosing it says why it does not load.
#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"
#include "save/ZipReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kSaveGame = "Save game";

// The path's file name without folder and extension.
String SaveFileName(const String& path)
{
    std::string text = path.GetText();
    const size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos)
        text.erase(0, slash + 1);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return String(text.c_str());
}

// The entry of that name when it opens and holds 1 to cap bytes.
bool SmallEntry(CZipReader& zip, const char* name, size_t cap, std::vector<uint8_t>& out)
{
    if (!zip.LocateFile(name) || zip.GetCurrentFileInfo()->size > cap || !zip.OpenCurrentFile())
        return false;
    out = zip.GetCurrentFileBytes();
    zip.CloseCurrentFile();
    return !out.empty();
}
} // namespace

void CSaveSystem::ListDamaged(const String& path, const String& why, TDynArray<CSave>& out, bool finalList,
                              int32_t mode)
{
    // The name's tail: difficulty "x" level letter "x" final digit "x"
    // capture digit.
    const std::string name = SaveFileName(path).GetText();
    std::vector<std::string> parts;
    for (size_t start = 0;;)
    {
        const size_t x = name.find('x', start);
        parts.push_back(name.substr(start, x == std::string::npos ? std::string::npos : x - start));
        if (x == std::string::npos)
            break;
        start = x + 1;
    }
    CSave save;
    save.fileName = String(name.c_str());
    save.damaged = true;
    save.problem = why;
    if (parts.size() >= 5)
    {
        const size_t n = parts.size();
        save.difficulty = int32_t(std::strtol(parts[n - 4].c_str(), nullptr, 10));
        save.level = LetterToLevel(String(parts[n - 3].c_str()));
        save.finalSave = parts[n - 2] == "1";
        save.captured = parts[n - 1] == "1";
    }
    // The file's own time (FILETIME: 100 ns since 1601) as its time stamp.
    const uint64_t written = m_files.GetFileWriteTime(path);
    save.timeStamp = written != 0 ? int64_t(written / 10000000ull) - 11644473600ll : 0;
    ++m_cachedSaveCounts[save.finalSave ? 1 : 0];
    if (mode != 0 && save.finalSave == finalList)
        out.PushBack(save);
}

bool CSaveSystem::IsSaveName(const String& name) const
{
    return IsValidProfileName(name) &&
           std::strncmp(name.GetText(), m_savePrefix.GetText(), size_t(m_savePrefix.Length())) == 0;
}

void CSaveSystem::ScanSaves(TDynArray<CSave>& out, bool finalList, int32_t mode)
{
    CMutexLock lock(m_fileLock);
    out.Clear();
    m_cachedSaveCounts[0] = 0;
    m_cachedSaveCounts[1] = 0;
    const String folder = GetSavePath();
    if (folder.IsEmpty())
        return;
    TDynArray<String> paths;
    m_files.FindFiles(folder, String("save_*.bin"), paths, false);
    std::vector<uint8_t> entry;
    for (const String& path : paths)
    {
        TDynArray<uint8_t> bytes;
        CZipReader zip;
        // Each step says why the file is not a save it can read; a refused
        // file is said once and listed as damaged all the same.
        const char* why = ReadContainerBytes(path, bytes);
        if (why == kMissingFile)
            continue;
        CFileDataSimpleXMLNode::Handle meta;
        if (why == nullptr && !zip.Open(bytes.Data(), bytes.Count() - 1))
            why = zip.GetError();
        if (why == nullptr && !SmallEntry(zip, "meta", kMetaCap, entry))
            why = "entry \"meta\" is missing, damaged or too large";
        if (why == nullptr && std::memchr(entry.data(), 0, entry.size()) != nullptr)
            why = "entry \"meta\" holds a zero byte";
        if (why == nullptr)
        {
            meta = CSimpleXMLParser().Parse(String(reinterpret_cast<const char*>(entry.data()), int32_t(entry.size())));
            if (!meta)
                why = "entry \"meta\" is not valid simple XML";
        }
        if (why == nullptr)
        {
            const auto attribute = [&meta](const char* name) { return meta->GetAttribute(String(name)); };
            const bool finalSave = IsMetaFlagSet(attribute("final_save"));
            const bool areaInitial = !finalSave && IsMetaFlagSet(attribute("area_initial"));
            if (!finalSave && !areaInitial && std::strcmp(attribute("version").GetText(), "2.0") != 0)
            {
                const String problem = String::Format("version \"%s\" is not read", attribute("version").GetText());
                ReportRefusedFile(kSaveGame, path.GetText(), "%s", problem.GetText());
                // A short form of the current version is an earlier build's
                // save the loader still takes by name; the listing leaves it
                // out rather than offering it as damaged.
                if (!IsLoadableVersion(attribute("version")))
                    ListDamaged(path, problem, out, finalList, mode);
                continue;
            }
        }
        if (why != nullptr)
        {
            ReportRefusedFile(kSaveGame, path.GetText(), "%s", why);
            ListDamaged(path, String(why), out, finalList, mode);
            continue;
        }
        const auto attribute = [&meta](const char* name) { return meta->GetAttribute(String(name)); };
        const bool finalSave = IsMetaFlagSet(attribute("final_save"));
        ++m_cachedSaveCounts[finalSave ? 1 : 0];
        if (mode == 0 || finalSave != finalList)
            continue;
        CSave save;
        save.fileName = SaveFileName(path);
        save.level = attribute("level").ToLower();
        save.difficulty = int32_t(std::strtol(attribute("difficulty").GetText(), nullptr, 10));
        save.finalSave = finalSave;
        save.timeStamp = std::strtoll(attribute("timestamp").GetText(), nullptr, 10);
        if (mode == 2 && SmallEntry(zip, "screenshot", kMetaCap, entry))
        {
            m_files.CreateVirtualFile(save.fileName, entry.data(), uint32_t(entry.size()));
            bool known = false;
            for (const String& name : m_screenshotNames)
                known = known || name == save.fileName;
            if (!known)
                m_screenshotNames.PushBack(save.fileName);
        }
        out.PushBack(save);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CSave& a, const CSave& b) { return a.timeStamp > b.timeStamp; });
}

void CSaveSystem::ListSaves(TDynArray<CSave>& out, bool finalList, int32_t mode)
{
    ScanSaves(out, finalList, mode);
}

int32_t CSaveSystem::GetSaveCount(bool finalList)
{
    if (m_cachedSaveCounts[0] == -1 || m_cachedSaveCounts[1] == -1)
    {
        TDynArray<CSave> ignored;
        ListSaves(ignored, finalList, 0);
    }
    return m_cachedSaveCounts[finalList ? 1 : 0];
}

int32_t CSaveSystem::CountListedSaves(bool finalList)
{
    TDynArray<CSave> listed;
    ListSaves(listed, finalList, 2);
    return m_cachedSaveCounts[finalList ? 1 : 0];
}

bool CSaveSystem::LoadNewestSave()
{
    TDynArray<CSave> saves;
    ScanSaves(saves, false, 1);
    for (const CSave& save : saves)
        if (Load(save.fileName, true))
            return true;
    return false;
}

bool CSaveSystem::DeleteSave(const String& name)
{
    CMutexLock lock(m_fileLock);
    m_cachedSaveCounts[0] = -1;
    m_cachedSaveCounts[1] = -1;
    const String folder = GetSavePath();
    if (folder.IsEmpty() || !IsSaveName(name))
        return false;
    return m_files.DeleteFile(folder + kSeparator + name + ".bin");
}

void CSaveSystem::ReleaseSaveScreenshots()
{
    for (const String& name : m_screenshotNames)
        m_files.DeleteVirtualFile(name);
    m_screenshotNames.Clear();
}
