// The active profile's game saves: listed and counted from their "meta",
// newest first; resumed, deleted, their screenshots made in-memory files.
// A file that is not a readable save is left out, said once in a run with
// the file and why (the listing runs at every visit of the load page).
#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"
#include "save/ZipReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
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
        const auto refuse = [&path](const char* why) { ReportRefusedFile("Save game", path.GetText(), "%s", why); };
        TDynArray<uint8_t> bytes;
        CZipReader zip;
        // An empty or oversized file is said by the read itself.
        if (!ReadContainerBytes(path, bytes, true))
            continue;
        if (!zip.Open(bytes.Data(), bytes.Count() - 1))
        {
            refuse(zip.GetError());
            continue;
        }
        if (!SmallEntry(zip, "meta", kMetaCap, entry))
        {
            refuse("entry \"meta\" is missing, damaged or too large");
            continue;
        }
        if (std::memchr(entry.data(), 0, entry.size()) != nullptr)
        {
            refuse("entry \"meta\" holds a zero byte");
            continue;
        }
        const CFileDataSimpleXMLNode::Handle meta =
            CSimpleXMLParser().Parse(String(reinterpret_cast<const char*>(entry.data()), int32_t(entry.size())));
        if (!meta)
        {
            refuse("entry \"meta\" is not valid simple XML");
            continue;
        }
        const auto attribute = [&meta](const char* name) { return meta->GetAttribute(String(name)); };
        const bool finalSave = IsMetaFlagSet(attribute("final_save"));
        const bool areaInitial = !finalSave && IsMetaFlagSet(attribute("area_initial"));
        if (!finalSave && !areaInitial && std::strcmp(attribute("version").GetText(), "2.0") != 0)
        {
            ReportRefusedFile("Save game", path.GetText(), "version \"%s\" is not read", attribute("version").GetText());
            continue;
        }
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
