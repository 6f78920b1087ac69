#include "program/FileSystemService.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/packages/AsyncReader.h"
#include "platform/win/DocumentsFolder.h"
#include "program/ProgramReport.h"
#include "resources/TextureRes.h"

#include <string>

void CFileSystemService::StartArchiveReader()
{
    // A reader that cannot start has told its services; packed entries are
    // then inflated by their openers.
    if (m_reader != nullptr)
        m_reader->Start();
}

void CFileSystemService::StopArchiveReader()
{
    if (m_reader != nullptr)
        m_reader->Stop();
}

void CFileSystemService::AddPackage(const char* name)
{
    m_fileSystem.AddPackage(String(name));
}

void CFileSystemService::BuildFileList()
{
    CFileSystem::SFileListCacheRefusal refusal;
    if (!m_fileSystem.BuildFileList(&refusal) && !refusal.file.empty())
        ReportRefusedFile("File-list cache", refusal.file.c_str(), "%s", refusal.reason.c_str());
}

void CFileSystemService::BuildFileIndex(uint32_t n, const char* const* extensions)
{
    // The texture index is built here, once, over every extension the
    // texture lookups take (the start-up's list and the artbook's pictures):
    // the textures the start-up asks for before the resource set starts are
    // found through it, and the resource set starts over it without walking
    // the data folder a second time.
    if (n == CTextureRes::kTextureFileIndex)
        extensions = CTextureRes::kTextureExtensions;
    // Engine paths relative to the program folder: the files' names in the
    // index become resource names, which never hold the machine's path.
    m_fileSystem.BuildFileIndex(n, extensions, String("data"));
}

bool CFileSystemService::CreateDirectories(const String& path)
{
    return m_fileSystem.CreateDirectories(path);
}

void CFileSystemService::FindDataFiles(const String& folder, const String& mask, TDynArray<String>& files)
{
    TDynArray<String> found;
    m_fileSystem.FindFiles(m_fileSystem.GetDataFolder() + folder, mask, found, false);
    for (const String& path : found)
    {
        // Only the file name: the caller wants names, the search gives paths.
        const std::string text = path.GetText();
        const size_t cut = text.find_last_of("\\/");
        files.PushBack(String(cut == std::string::npos ? text.c_str() : text.c_str() + cut + 1));
    }
}

bool CFileSystemService::GetDocumentsFolder(String& folder)
{
    const std::string documents = win::DocumentsFolder::Find();
    if (documents.empty())
        return false;
    folder = String(documents.c_str());
    return true;
}

void CFileSystemService::Report(CReportWriter& out) const
{
    const uint32_t count = m_fileSystem.GetArchiveCount();
    out.Line("archives %u", count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const IPackedArchive& archive = m_fileSystem.GetArchive(i);
        const IPackedArchive::SUse use = archive.GetUse();
        out.Line("archive %s: entries %u, opened %u, inflated by the reader %u", archive.GetName().GetText(),
                 archive.GetEntryCount(), use.opened, use.readerRequests);
    }
    if (m_reader != nullptr)
        out.Line("archive reader: requests served %u, packed bytes read %llu", m_reader->GetServedCount(),
                 static_cast<unsigned long long>(m_reader->GetServedPackedBytes()));
    if (m_fileSystem.IsFileListCacheLoaded())
        out.Line("file-list cache: used, %u paths, searches answered %u", m_fileSystem.GetFileListCachePathCount(),
                 m_fileSystem.GetFileListCacheAnswers());
    else
        out.Line("file-list cache: not used");
}
