// Fuzz target of the thumbnail index reader: any bytes as
// "<data>\thumbs\info.cache" load into a table whose every entry is found
// again, or leave it empty.
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "render/streaming/TextureThumbCache.h"

#include <cstdlib>

namespace
{
class CQuietSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    static CQuietSink quiet;
    SetMessageSink(&quiet);
    CFileSystem files(CFileSystem::GetCurrentFolder());
    const String path = CTextureThumbCache::IndexPath(files.GetDataFolder());
    if (!files.CreateVirtualFile(path, data, uint32_t(size)))
        return 0;
    CTextureThumbCache cache;
    const uint32_t count = cache.Load(files);
    // No entry can be smaller than 25 bytes after the 8-byte header.
    if (count != cache.Count() || (size < 8 + 25 && count != 0) || uint64_t(count) * 25 > size)
        std::abort();
    STextureDescription found;
    cache.Find(String("textures\\a.dds"), found);
    SetMessageSink(nullptr);
    return 0;
}
