// The active profile's game saves: listed and counted, newest first;
// resumed, deleted, their screenshots made in-memory files.
//
// The listing judges a save as its load does (CheckSaveMeta and the "bin"
// entry): what loads is listed, from its "meta", or from its name and file
// when it has none; what cannot load is said once (the file and why) and
// listed all the same from its name and file, marked damaged, so the player
// sees it and choosing it says why it does not load. Only saves that load
// count towards resuming.
#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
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

// A save's name split at every "x".
std::vector<std::string> NameParts(const std::string& name)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;)
    {
        const size_t x = name.find('x', start);
        parts.push_back(name.substr(start, x == std::string::npos ? std::string::npos : x - start));
        if (x == std::string::npos)
            return parts;
        start = x + 1;
    }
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

CSaveSystem::CSave CSaveSystem::SaveFromName(const String& path) const
{
    // The name's tail: difficulty "x" level letter "x" final digit "x"
    // capture digit.
    const std::string name = SaveFileName(path).GetText();
    const std::vector<std::string> parts = NameParts(name);
    CSave save;
    save.fileName = String(name.c_str());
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
    return save;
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
    for (int32_t list = 0; list < 2; ++list)
    {
        m_cachedSaveCounts[list] = 0;
        m_damagedSaveCounts[list] = 0;
    }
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
        const char* unread = ReadContainerBytes(path, bytes);
        if (unread == kMissingFile)
            continue;
        String why = unread != nullptr ? String(unread) : String();
        if (why.IsEmpty() && !zip.Open(bytes.Data(), bytes.Count() - 1))
            why = String(zip.GetError());
        CFileDataSimpleXMLNode::Handle meta;
        if (why.IsEmpty())
            CheckSaveMeta(zip, meta, why);
        // The load reads "bin" whole; one it could not take is known from
        // the directory alone.
        if (why.IsEmpty() && !zip.LocateFile("bin"))
            why = String("no \"bin\" entry");
        else if (why.IsEmpty() && zip.GetCurrentFileInfo()->size > kZipBufferSize)
            why = String("entry \"bin\" is damaged or too large");

        CSave save;
        if (!why.IsEmpty())
        {
            ReportRefusedFile(kSaveGame, path.GetText(), "%s", why.GetText());
            save = SaveFromName(path);
            save.damaged = true;
            save.problem = why;
            ++m_damagedSaveCounts[save.finalSave ? 1 : 0];
        }
        else if (!meta)
        {
            save = SaveFromName(path);
            ++m_cachedSaveCounts[save.finalSave ? 1 : 0];
        }
        else
        {
            const auto attribute = [&meta](const char* name) { return meta->GetAttribute(String(name)); };
            save.fileName = SaveFileName(path);
            save.level = attribute("level").ToLower();
            save.difficulty = int32_t(std::strtol(attribute("difficulty").GetText(), nullptr, 10));
            save.finalSave = IsMetaFlagSet(attribute("final_save"));
            save.timeStamp = std::strtoll(attribute("timestamp").GetText(), nullptr, 10);
            ++m_cachedSaveCounts[save.finalSave ? 1 : 0];
        }
        if (mode == 0 || save.finalSave != finalList)
            continue;
        if (mode == 2 && !save.damaged && SmallEntry(zip, "screenshot", kMetaCap, entry))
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

void CSaveSystem::ListSavesInJob(TDynArray<CSave>&, bool, int32_t, String) {}

void CSaveSystem::ParseSaveFileName(const String& fileName, TDynArray<CSave>& out, bool finalList, bool fill)
{
    const std::string name = fileName.GetText();
    if (name == "profile")
        return;
    const std::vector<std::string> parts = NameParts(name);
    if (parts.size() != 4 && parts.size() != 5)
        return;
    CSave save;
    save.fileName = m_savePrefix + fileName;
    save.difficulty = int32_t(std::strtol(parts[1].c_str(), nullptr, 10));
    save.level = LetterToLevel(String(parts[2].c_str()));
    // Compared over the level's own length: "unknown" and its beginnings.
    if (std::strncmp(save.level.GetText(), "unknown", size_t(save.level.Length())) == 0)
        return;
    save.finalSave = std::strtol(parts[3].c_str(), nullptr, 10) != 0;
    save.captured = parts.size() == 5 && std::strtol(parts[4].c_str(), nullptr, 10) != 0;
    save.timeStamp = 0;
    ++m_cachedSaveCounts[save.finalSave ? 1 : 0];
    if (fill && save.finalSave == finalList)
        out.PushBack(save);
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

int32_t CSaveSystem::GetListedSaveCount(bool finalList)
{
    const int32_t loadable = GetSaveCount(finalList);
    // A listing on another thread (the main page's count job) writes it.
    CMutexLock lock(m_fileLock);
    return loadable + m_damagedSaveCounts[finalList ? 1 : 0];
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
    // A damaged save was said when listed; it is not tried again.
    for (const CSave& save : saves)
        if (!save.damaged && Load(save.fileName, true))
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
