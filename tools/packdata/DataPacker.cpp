/*
 * Sorts a source folder's files into archives and brings a program folder in line with them.
 * PackData lists the files, copies the loose ones at once and groups the others by archive name;
 * IsUpToDate then decides for each archive whether WriteArchive has to build it and ReadsBack
 * check it. Old archives, the level list and the file-list cache follow. The cache comes last
 * because it describes the archives' entries and the loose files as they lie on the disk by then.
 */
#include "tools/packdata/DataPacker.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "filesystem/packages/PackedArchive.h"
#include "tools/packdata/ArchiveWriter.h"
#include "tools/packdata/FileListCacheWriter.h"
#include "tools/packdata/PackRules.h"

namespace fs = std::filesystem;

namespace packdata
{
namespace
{
// Longest name the archive format holds, and longest path the file-list
// cache holds (every shipped path may be listed there).
constexpr size_t kMaxEntryName = 1023;
constexpr size_t kMaxListedPath = CFileSystem::kMaxCacheText;

struct SSourceFile
{
    fs::path disk;
    // "data\"-relative entry name.
    std::string name;
    // Held in 64 bits so that PackData can see and refuse a size the archive's 32-bit field would
    // cut off.
    uint64_t size = 0;
    uint64_t writeTime = 0;
};

// Returns false in every case, so a caller can set the message and leave in one statement; a null
// error drops the message.
bool Fail(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

// For example "levels/sample/floor.qnm" becomes "data\levels\sample\floor.qnm".
std::string EntryName(const std::string& relative)
{
    std::string name = "data\\" + relative;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

bool ReadWhole(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files of the program folder's data/ that the packer itself writes:
// they describe the packed layout and are never packed.
bool IsPackerOutput(const std::string& relative)
{
    return relative == "playgo_levels.txt" || relative == "files_list_header.cache" ||
           relative == "files_list_data.cache";
}

// Every regular file below folder (links followed), relative paths with "/".
bool ListFiles(const fs::path& folder, std::vector<std::pair<std::string, fs::path>>& files, std::string* error)
{
    std::error_code code;
    if (!fs::is_directory(folder, code))
        return Fail(error, "no data folder at " + folder.string());
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, code);
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code))
    {
        // A link that leads nowhere is no file (the loose layout drops such links too).
        if (it->is_regular_file(code))
            files.emplace_back(it->path().lexically_relative(folder).generic_string(), it->path());
        // The file test above can leave an error in code for a dangling link. Cleared here, it
        // does not pass for a failed listing, while an error from increment still ends the loop
        // and is reported below.
        code.clear();
    }
    if (code)
        return Fail(error, "cannot list " + folder.string() + ": " + code.message());
    // Directory order is not fixed. Sorting gives the archives the same entry order on each run,
    // which IsUpToDate relies on when it compares entries by position.
    std::sort(files.begin(), files.end());
    return true;
}

// True when the archive at path holds exactly these entries (names, sizes,
// write times): the files have not changed since it was written.
bool IsUpToDate(const fs::path& path, const std::vector<SSourceFile>& files)
{
    // Contents are not read, so an edit shows only through the size or write time. A change to the
    // storage rules alone does not make an existing archive out of date either; delete the archive
    // to have it built again.
    std::error_code code;
    if (!fs::exists(path, code))
        return false;
    std::unique_ptr<CPackedArchive> archive = CPackedArchive::Open(String(path.c_str()), nullptr, nullptr);
    // An archive that does not open is treated as out of date and written anew, not reported as an
    // error.
    if (!archive || archive->GetEntryCount() != files.size())
        return false;
    for (uint32_t i = 0; i < files.size(); ++i)
    {
        const CPackedArchive::SPackedEntry& entry = archive->GetEntry(i);
        if (entry.path != CPath(String(files[i].name.c_str())) || entry.size != files[i].size ||
            entry.writeTime != files[i].writeTime)
            return false;
    }
    return true;
}

// Reads the written archive back with the file system's reader and compares
// every entry with the bytes it was made from.
bool ReadsBack(const fs::path& path, const std::vector<SArchiveBlob>& blobs, const std::vector<std::string>& contents,
               std::string* error)
{
    // contents runs parallel to blobs and holds the unpacked bytes, so the comparison covers
    // deflating and inflating as well as the layout.
    std::string reason;
    std::unique_ptr<CPackedArchive> archive = CPackedArchive::Open(String(path.c_str()), nullptr, &reason);
    if (!archive)
        return Fail(error, path.string() + " does not read back: " + reason);
    if (archive->GetEntryCount() != blobs.size())
        return Fail(error, path.string() + " reads back with another entry count");
    for (uint32_t i = 0; i < blobs.size(); ++i)
    {
        // The extra byte keeps the buffer from having no elements when the entry is empty.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[contents[i].size() + 1]);
        // The lookup by name must land on this very index, so a name the reader resolves to
        // another entry fails the archive even if the bytes are intact.
        if (archive->FindEntry(CPath(String(blobs[i].name.c_str()))) != int32_t(i) ||
            !archive->InflateEntry(i, bytes.get()) ||
            std::memcmp(bytes.get(), contents[i].data(), contents[i].size()) != 0)
            return Fail(error, path.string() + ": entry " + blobs[i].name + " does not read back");
    }
    return true;
}

bool WriteArchive(const fs::path& path, const std::vector<SSourceFile>& files, SArchiveSummary& summary,
                  std::string* error)
{
    std::vector<SArchiveBlob> blobs;
    std::vector<std::string> contents;
    for (const SSourceFile& file : files)
    {
        std::string content;
        // The size was taken during the listing. A file that has since grown or shrunk, or was
        // read short, is refused here, before its record could disagree with its bytes.
        if (!ReadWhole(file.disk, content) || content.size() != file.size)
            return Fail(error, "cannot read " + file.disk.string());
        SArchiveBlob blob;
        blob.name = file.name;
        // The cast loses nothing: PackData has refused larger files, and the content was just
        // found to have the listed size.
        blob.size = uint32_t(content.size());
        blob.writeTime = file.writeTime;
        if (!IsCompressedMedia(file.name))
        {
            std::string deflated = Deflate(content);
            if (deflated.empty())
                return Fail(error, "cannot deflate " + file.disk.string());
            if (DeflateSavesEnough(content.size(), deflated.size()))
            {
                blob.bytes = std::move(deflated);
                blob.deflated = true;
            }
        }
        // Reached by media, which skip deflating, and by entries that shrink too little. The bytes
        // are copied, not moved, because ReadsBack still needs content.
        if (!blob.deflated)
            blob.bytes = content;
        // These totals grow only while an archive is built, so they stay 0 for one that was left
        // alone.
        summary.deflated += blob.deflated ? 1 : 0;
        summary.size += content.size();
        summary.packedSize += blob.bytes.size();
        blobs.push_back(std::move(blob));
        contents.push_back(std::move(content));
    }
    if (!WriteWholeFile(path.string(), EncodeArchive(blobs), error))
        return false;
    return ReadsBack(path, blobs, contents, error);
}

// Writes bytes unless the file holds them already.
bool WriteIfChanged(const fs::path& path, const std::string& bytes, std::string* error)
{
    std::string present;
    std::error_code code;
    // Leaving an equal file untouched also keeps its write time. For loose files that time goes
    // into the file-list cache, which would otherwise change on each run.
    if (fs::exists(path, code) && ReadWhole(path, present) && present == bytes)
        return true;
    // An error here is not looked at, since a folder that is still missing makes the write below
    // fail and report it.
    fs::create_directories(path.parent_path(), code);
    return WriteWholeFile(path.string(), bytes, error);
}
} // namespace

bool PackData(const fs::path& source, const fs::path& program, SPackSummary& summary, std::string* error)
{
    std::vector<std::pair<std::string, fs::path>> found;
    if (!ListFiles(source / "data", found, error))
        return false;

    // Each list keeps the sorted order of found, and the map visits the archives in name order.
    std::map<std::string, std::vector<SSourceFile>> archives;
    std::set<std::string> levels;
    for (const auto& [relative, disk] : found)
    {
        // A default SPlacement is NotShipped, so the packer's own outputs count as skipped if the
        // source holds them.
        const SPlacement placement = IsPackerOutput(relative) ? SPlacement() : PlacementOf(relative);
        if (placement.kind == SPlacement::EKind::NotShipped)
        {
            ++summary.skipped;
            continue;
        }
        if (placement.kind == SPlacement::EKind::Loose)
        {
            std::string bytes;
            if (!ReadWhole(disk, bytes) || !WriteIfChanged(program / "data" / relative, bytes, error))
                return Fail(error, "cannot ship " + disk.string() + " loose");
            ++summary.loose;
            continue;
        }
        SSourceFile file;
        file.disk = disk;
        file.name = EntryName(relative);
        std::error_code code;
        file.size = fs::file_size(disk, code);
        if (code)
            return Fail(error, "cannot read the size of " + disk.string());
        // 4294967295 bytes still pass; one more does not fit the 32-bit size field.
        if (file.size > 0xFFFFFFFFull)
            return Fail(error, disk.string() + " is too large for an archive entry (4 GiB or more)");
        // An archived name goes into both the archive and the cache, so the smaller of the two
        // limits holds.
        if (file.name.size() > std::min(kMaxEntryName, kMaxListedPath))
            return Fail(error, disk.string() + ": its entry name is longer than " +
                                   std::to_string(std::min(kMaxEntryName, kMaxListedPath)) + " bytes");
        file.writeTime = QNSys::GetFileWriteTime(disk.c_str());
        archives[placement.archive].push_back(std::move(file));
        // Reached only by files that go into an archive. A level folder holding nothing but notes
        // is therefore not listed, and each listed level has its archive.
        const std::string level = LevelOf(relative);
        if (!level.empty())
            levels.insert(level);
    }

    std::vector<SListedFile> archived;
    for (const auto& [name, files] : archives)
    {
        SArchiveSummary archive;
        archive.name = name;
        archive.entries = uint32_t(files.size());
        const fs::path path = program / name;
        if (!IsUpToDate(path, files))
        {
            archive.written = true;
            if (!WriteArchive(path, files, archive, error))
                return false;
        }
        // Entries of archives that were left alone are added too, as the cache has to describe
        // them all.
        for (const SSourceFile& file : files)
            archived.push_back({file.name, file.writeTime});
        summary.archives.push_back(archive);
    }

    // Archives of levels that are gone would still be registered.
    std::error_code code;
    for (const fs::directory_entry& entry : fs::directory_iterator(program, code))
    {
        const std::string name = entry.path().filename().string();
        // The base and scripts archives fall under this as well when no file is placed in them any
        // more.
        if (name.rfind("pc_arch_", 0) == 0 && entry.path().extension() == ".bin" && archives.count(name) == 0)
            fs::remove(entry.path(), code);
    }

    // The level list: its first line is not read.
    std::string list = "Level archives pc_arch_<line>.bin, one per line below; written by tools/packdata\n";
    // The set yields each level once and in sorted order, so the same levels give the same bytes
    // and WriteIfChanged can leave the list alone.
    for (const std::string& level : levels)
        list += level + "\n";
    summary.levels.assign(levels.begin(), levels.end());
    if (!WriteIfChanged(program / kLevelList, list, error))
        return false;

    // Loose files that ship beside the archives, as the cache's searches
    // would find them on the disk.
    std::vector<std::pair<std::string, fs::path>> looseFound;
    // Taken from the disk and not from this run's copies, so files already lying in the program's
    // data folder are listed too. The level list and the cache files are left out.
    std::vector<SListedFile> loose;
    if (ListFiles(program / "data", looseFound, nullptr))
        for (const auto& [relative, disk] : looseFound)
            if (!IsPackerOutput(relative))
                loose.push_back({EntryName(relative), QNSys::GetFileWriteTime(disk.c_str())});
    const SFileListCache cache = BuildFileListCache(archived, loose);
    return WriteIfChanged(program / CFileSystem::kFileListHeaderPath, cache.header, error) &&
           WriteIfChanged(program / CFileSystem::kFileListDataPath, cache.data, error);
}

} // namespace packdata
