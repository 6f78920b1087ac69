#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "save/Users.h"
#include "save/ZipWriter.h"

#include <cstring>
#include <ctime>
#include <string>

namespace
{
void ReportRefusedName(const char* operation, const String& name, const char* why)
{
    ReportMessage("Profile name \"%s\" refused (%s): %s", name.GetText(), operation, why);
}

// The name of a folder the file system listed in folder (the listing is
// folder, a separator, the name as the disk holds it, then a backslash):
// taken whole, so a name that holds a backslash itself (an ordinary
// character on Linux) shows as such rather than as its last piece.
String ListedFolderName(const String& folder, const String& path)
{
    const std::string base = CFileSystem::EnsureTrailingSeparator(folder).GetText();
    std::string text = path.GetText();
    if (text.compare(0, base.size(), base) == 0)
        text.erase(0, base.size());
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return String(text.c_str());
}
} // namespace

bool CSaveSystem::IsValidProfileName(const String& name)
{
    const char* text = name.GetText();
    if (*text == '\0' || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0)
        return false;
    // "profiles.cfg" keeps the active name as a trimmed value: a name with a
    // blank at either end would not come back from it.
    if (text[0] == ' ' || text[std::strlen(text) - 1] == ' ')
        return false;
    for (; *text != '\0'; ++text)
    {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c < 32 || c == 127 || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

String CSaveSystem::LowerName(const String& name) const
{
    std::string text = name.GetText();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return String(text.c_str());
}

void CSaveSystem::ListProfiles(TDynArray<CProfile>& list, bool skipExternalCheck)
{
    CMutexLock lock(m_fileLock);
    list.Clear();
    TDynArray<String> folders;
    m_files.ListSubFolders(m_profilesFolder, folders, false);
    for (const String& path : folders)
    {
        if (std::strcmp(path.GetText(), "/savedata0/sce_sys") == 0)
            continue;
        // Only a folder whose name could be given to CreateProfile is a
        // profile: any other name would build paths that reach elsewhere
        // (a Linux folder "x\.." would make the profiles folder's parent
        // the profile's).
        const String folderName = ListedFolderName(m_profilesFolder, path);
        if (!IsValidProfileName(folderName))
        {
            ReportRefusedFile("Profile folder", path.GetText(), "its name \"%s\" is not a profile name",
                              folderName.GetText());
            continue;
        }
        CProfile profile;
        profile.path = path;
        profile.name = LowerName(folderName);
        profile.external = !skipExternalCheck && IsExternalProfile(profile.name) ? 1 : 0;
        list.PushBack(profile);
    }
}

bool CSaveSystem::IsExternalProfile(const String& name)
{
    if (!IsValidProfileName(name))
        return false;
    const CFileDataSimpleXMLNode::Handle meta =
        ReadContainerMeta(m_profilesFolder + kSeparator + LowerName(name) + kSeparator + m_profileFileName);
    return meta && std::strcmp(meta->GetAttribute(String("steam"), String("0")).GetText(), "1") == 0;
}

bool CSaveSystem::CreateProfile(const String& name, bool external)
{
    if (name.IsEmpty())
        return false;
    if (!IsValidProfileName(name))
    {
        ReportRefusedName("create", name, "a profile name is one folder name");
        return false;
    }
    CMutexLock lock(m_fileLock);
    const String folder = m_profilesFolder + kSeparator + LowerName(name);
    const String profileFile = folder + kSeparator + m_profileFileName;
    // Never over a profile that exists: its data and saves stay whole.
    if (m_files.FileExists(profileFile))
    {
        ReportRefusedName("create", name, "a profile of that name exists");
        return false;
    }
    m_files.CreateDirectories(folder);

    if (!m_zipBuffer)
    {
        m_services.application->UpdateTextureQualityDefault();
        return false;
    }
    CFileDataSimpleXMLNode meta{String("meta")};
    meta.SetAttribute(String("steam"), String(external ? "1" : "0"));
    meta.SetAttribute(String("timestamp"), String::Format("%d", int32_t(std::time(nullptr))));
    const String metaText = meta.ToCompactString();
    CZipWriter zip(m_zipBuffer.get(), kZipBufferSize);
    size_t size = 0;
    zip.OpenNewFileInZip("meta");
    zip.WriteInFileInZip(metaText.GetText(), size_t(metaText.Length()));
    zip.CloseFileInZip();
    if (zip.Close(size))
        WriteSaveFile(profileFile, m_zipBuffer.get(), size);

    TDynArray<String> names;
    GetProfileFileNames(names);
    const String active = GetSavePath();
    if (!active.IsEmpty())
    {
        SaveConfigTo(String());
        // A settings file holds only what differs from the shipped state,
        // so an empty one is a whole copy; only a missing file or a failed
        // write fails the copy.
        bool copied = true;
        for (const String& file : names)
        {
            const String source = active + kSeparator + file;
            const String text = m_files.ReadTextFile(source);
            copied = (!text.IsEmpty() || m_files.FileExists(source)) &&
                     WriteSaveFile(folder + kSeparator + file, text.GetText(), size_t(text.Length()));
            if (!copied)
                break;
        }
        if (copied)
        {
            m_services.application->UpdateTextureQualityDefault();
            return true;
        }
    }
    // A profile made again under the name of one whose data was set aside
    // as damaged finds that profile's settings files kept in its folder:
    // they are its settings, run over the shipped ones and kept as they are
    // (the shipped files' lines written over them would take back what the
    // player changed, a key bound anew among them).
    bool kept = true;
    for (const String& file : names)
        kept = kept && m_files.FileExists(folder + kSeparator + file);
    if (kept)
    {
        for (const String& file : names)
        {
            if (!m_services.console->ExecFile(GetDefaultFileFor(file)))
            {
                m_services.application->UpdateTextureQualityDefault();
                return false;
            }
            m_services.console->ExecFile(folder + kSeparator + file);
        }
        m_services.application->UpdateTextureQualityDefault();
        return true;
    }
    for (const String& file : names)
    {
        const String shipped = GetDefaultFileFor(file);
        const String text = m_files.ReadTextFile(shipped);
        if (!m_services.console->ExecFile(shipped) || text.IsEmpty() ||
            !WriteSaveFile(folder + kSeparator + file, text.GetText(), size_t(text.Length())))
        {
            m_services.application->UpdateTextureQualityDefault();
            return false;
        }
    }
    SaveConfigTo(folder);
    m_services.application->UpdateTextureQualityDefault();
    return true;
}

bool CSaveSystem::DeleteProfile(const String& name)
{
    if (!IsValidProfileName(name))
    {
        ReportRefusedName("delete", name, "a profile name is one folder name");
        return false;
    }
    const String lower = LowerName(name);
    if (lower == LowerName(m_activeProfileName))
        return false;
    TDynArray<CProfile> profiles;
    ListProfiles(profiles, true);
    for (const CProfile& profile : profiles)
        if (profile.name == lower)
            return m_files.DeleteFolderTree(m_profilesFolder + kSeparator + lower);
    return false;
}

bool CSaveSystem::WriteProfileList()
{
    if (!m_services.users->KeepsLocalProfiles(-1))
        return true;
    if (m_userFolder.IsEmpty())
        return false;
    const String path = m_userFolder + kSeparator + m_profileListFileName;
    const std::string text = std::string("active_profile = ") + m_activeProfileName.GetText() + "\n";
    // Every activation ends here, most of them naming the profile the file
    // names already: a durable write then only costs time.
    if (m_files.FileExists(path) && std::strcmp(m_files.ReadTextFile(path).GetText(), text.c_str()) == 0)
        return true;
    return WriteSaveFile(path, text.data(), text.size());
}

String CSaveSystem::ImportLegacyProfiles()
{
    // The legacy per-user folder is never set in this program; the copying
    // import it would run is not built.
    return String();
}
