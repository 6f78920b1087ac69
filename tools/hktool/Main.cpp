// hktool: makes and inspects ".hkt" kit asset files (build/bin/hktool).
//   hktool build SOURCE OUT    either form (XML sources) -> the binary form
//   hktool xml SOURCE OUT      either form -> the XML form
//   hktool fixture NAME OUT    the XML source of a built-in asset
//   hktool fixtures            lists the built-in assets
// SOURCE must load whole: every object decodes and the kit objects can be
// made, as the game's loader does, before OUT is written (whole or not at
// all). The build runs it to make the sample level's assets.
#include "core/DynArray.h"
#include "filesystem/FileSystem.h"
#include "physics/asset/KitAssetContent.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
int Fail(const std::string& what)
{
    std::fprintf(stderr, "hktool: %s\n", what.c_str());
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: hktool build SOURCE OUT | xml SOURCE OUT | fixture NAME OUT | fixtures\n");
    return 2;
}

bool Save(CFileSystem& fileSystem, const char* path, const void* bytes, size_t size)
{
    return size <= UINT32_MAX && fileSystem.SaveBufferAtomically(String(path), bytes, uint32_t(size));
}

int WriteAs(CFileSystem& fileSystem, const SKitAsset& asset, bool binary, const char* out)
{
    std::string reason;
    if (!CKitAssetContent::Build(asset, reason))
        return Fail(std::string("the asset does not load: ") + reason);
    std::vector<uint8_t> bytes;
    std::string xml;
    if (binary ? !WriteKitAssetBinary(asset, bytes, reason) : !WriteKitAssetXml(asset, xml, reason))
        return Fail(reason);
    const bool saved = binary ? Save(fileSystem, out, bytes.data(), bytes.size()) : Save(fileSystem, out, xml.data(), xml.size());
    return saved ? 0 : Fail(std::string("cannot write ") + out);
}

int Convert(CFileSystem& fileSystem, const char* source, const char* out, bool binary)
{
    TDynArray<uint8_t> bytes;
    if (!fileSystem.ReadFileToArray(String(source), bytes) || bytes.Count() == 0)
        return Fail(std::string("cannot read ") + source);
    SKitAsset asset;
    std::string reason;
    // The array ends with the terminator the reader added.
    if (!ReadKitAsset(bytes.Data(), bytes.Count() - 1, asset, reason))
        return Fail(std::string(source) + ": " + reason);
    return WriteAs(fileSystem, asset, binary, out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    if (command == "fixtures" && argc == 2)
    {
        for (const std::string& name : KitAssetFixtureNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 4)
        return Usage();
    if (command == "build" || command == "xml")
        return Convert(fileSystem, argv[2], argv[3], command == "build");
    if (command == "fixture")
    {
        SKitAsset asset;
        if (!MakeKitAssetFixture(argv[2], asset))
            return Fail(std::string("no built-in asset \"") + argv[2] + "\"");
        return WriteAs(fileSystem, asset, false, argv[3]);
    }
    return Usage();
}
