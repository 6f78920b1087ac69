// An AVI segment as the reader meets it: the input is the file. When it
// opens, every chunk (up to 64, looping past the end when the first byte
// says so) is read ahead on the decompress thread and must come back whole
// inside the ring. The same bytes are then read as a movie list.

#include "filesystem/FileSystem.h"
#include "media/AviReader.h"
#include "media/VideoPlayerDecompressThread.h"
#include "media/VideoPlayerInstance.h"

#include <cstdlib>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFileSystem files(CFileSystem::GetCurrentFolder());
    static CVideoPlayerDecompressThread thread;
    static const bool started = thread.Start();
    (void)started;
    files.DeleteVirtualFile(String("fuzz.avi"));
    files.CreateVirtualFile(String("fuzz.avi"), data, uint32_t(size));
    files.DeleteVirtualFile(String("fuzz.lst"));
    files.CreateVirtualFile(String("fuzz.lst"), data, uint32_t(size));

    const bool loop = size > 0 && (data[0] & 1) != 0;
    CAviReader reader(files, thread);
    if (reader.Open(String("fuzz.avi"), loop))
    {
        const uint32_t count = loop ? 64 : std::min<uint32_t>(reader.GetTotalFrames(), 64);
        for (uint32_t n = 0; n < count; ++n)
        {
            SAviChunk chunk;
            uint32_t index = 0;
            // The first chunk waits; the rest are read ahead after it.
            bool found = reader.GetChunk(n, n == 0, chunk, index);
            for (int spins = 0; !found && spins < 100000 && !reader.IsReadAheadIdle(); ++spins)
            {
                std::this_thread::yield();
                found = reader.GetChunk(n, false, chunk, index);
            }
            if (!found)
                found = reader.GetChunk(n, false, chunk, index);
            if (!found)
                break;
            const uint8_t* ring = reader.GetRing();
            if (chunk.size > reader.GetRingSize() || chunk.firstPart > chunk.size ||
                (chunk.size != 0 && (chunk.data < ring || chunk.data + chunk.firstPart > ring + reader.GetRingSize())))
                std::abort();
            reader.ReleaseChunk(chunk, index);
        }
        reader.Close();
    }
    CVideoPlayerInstance::BuildSegmentList(files, "fuzz.lst", false);
    return 0;
}
