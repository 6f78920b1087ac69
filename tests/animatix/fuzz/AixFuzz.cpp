// Arbitrary bytes as an ".aix" file in memory: the manager either refuses it
// (caching nothing) or gives a prototype whose copy equals it, writes as XML
// that reads back, and survives the tree's searches and walks.
#include "animatix/AnimatixManager.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"

#include <cstddef>
#include <cstdint>

namespace
{
class CNoTextures : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String&) override { return nullptr; }
    Vec2 GetSize(CTextureRes*) override { return Vec2(); }
    void Release(CTextureRes*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFileSystem files{String()};
    static CNoTextures textures;
    SAnimatixServices services;
    services.files = &files;
    services.textures = &textures;
    CAnimatixManager manager(services);
    CAnimatixManager* previous = CAnimatixManager::SetCurrent(&manager);
    const String path = manager.AnimatixPath(String("fuzz.aix"));
    files.CreateVirtualFile(path, data, uint32_t(size));

    const CAnimatixObject::Handle prototype = manager.PreLoad(path);
    if (!prototype && manager.GetPrototypeCount() != 0)
        __builtin_trap();
    if (prototype)
    {
        CAnimatixObject::Handle copy = prototype->Clone();
        if (!copy->IsEqual(*prototype))
            __builtin_trap();
        CSimpleXMLParser parser;
        CAnimatixObject::Handle again(new CAnimatixObject());
        if (!again->ReadXml(parser.Parse(copy->WriteXml()->ToCompactString()), String()))
            __builtin_trap();
        CAnimatixObject::ObjectSet set;
        copy->CollectObjectsAt(Vec2(0.0f, 0.0f), set);
        copy->FindChild(String("x"), true);
        copy->RewindTimeline(false);
        copy->UpdateExternalAnimatix();
        again->Clear();
        copy->Clear();
    }
    manager.CountUsedTextures(String("fuzz"));
    manager.Shutdown();
    CAnimatixManager::SetCurrent(previous);
    return 0;
}
