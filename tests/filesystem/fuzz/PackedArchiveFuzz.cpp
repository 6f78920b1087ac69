// Arbitrary bytes as a packed archive file. An archive that registers must
// read the same through both paths: every entry inflated whole by its opener
// (the inline path) and read through the reader thread in one read of its
// whole size give the same bytes, or both give none.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/MessageSink.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/FilePacked.h"
#include "filesystem/packages/PackedArchive.h"

namespace
{
// One scratch file per process in the current folder (scripts/fuzz runs
// each target in a folder in memory: a disk's write-back of the file at
// every input cost most of the run), rewritten for every input and removed at
// exit. The name is a plain array, which no destructor ends, so it is still
// there when the exit handler runs (a static string would be destroyed first,
// being made after the handler was registered, and the file would stay).
const char* ScratchPath()
{
    static char name[] = "corv_fuzz_archive_XXXXXX";
    static const bool made = [] {
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { std::remove(name); });
        return true;
    }();
    (void)made;
    return name;
}

// Entries that do not inflate are named on standard error, a line for
// nearly every input.
class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed: the reader thread may still say something at exit.
    static const bool silenced = [] {
        SetMessageSink(new CSilentSink());
        return true;
    }();
    (void)silenced;
    static Packages::CAsyncReader reader;
    static const bool started = reader.Start();
    if (!started)
        std::abort();

    FILE* out = std::fopen(ScratchPath(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();
    std::string reason;
    std::unique_ptr<CPackedArchive> archive = CPackedArchive::Open(String(ScratchPath()), &reader, &reason);
    if (!archive)
        return 0;
    for (uint32_t i = 0; i < archive->GetEntryCount(); ++i)
    {
        const uint32_t entrySize = archive->GetEntrySize(i);
        std::vector<uint8_t> whole(size_t(entrySize) + 1), read(size_t(entrySize) + 1);
        const bool inflated = archive->InflateEntry(i, whole.data());
        CFilePacked file(archive.get());
        if (!file.OpenIndex(int32_t(i), archive->GetEntryPath(i)))
            std::abort();
        const uint32_t got = file.Read(read.data(), entrySize);
        file.Close();
        if (entrySize == 0)
            continue;
        if ((got == entrySize) != inflated)
            std::abort();
        if (inflated && std::memcmp(whole.data(), read.data(), entrySize) != 0)
            std::abort();
    }
    return 0;
}
