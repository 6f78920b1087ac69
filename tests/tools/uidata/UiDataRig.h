#pragma once
// The program folder's front-end data as the engine reads it: a file system
// rooted at the built program's folder, an Animatix manager over it made
// current, and atlas textures opened the way the texture loader opens them
// (found in the texture file index, decoded by the image reader), so an
// atlas knows its texture's real size.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "animatix/AnimatixManager.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "platform/image/ImageFile.h"
#include "resources/TextureRes.h"
#include "support/BuildPaths.h"

// Textures of the data folder: null for a name the file index lacks or a
// file the image reader refuses.
class CDecodedTextures : public IAnimatixTextures
{
public:
    explicit CDecodedTextures(CFileSystem& files) : m_files(files)
    {
        m_files.BuildFileIndex(CTextureRes::kTextureFileIndex, CTextureRes::kTextureExtensions, String("data"));
    }
    CTextureRes* Acquire(const String& name) override
    {
        const String path = m_files.FindInFileIndex(CTextureRes::kTextureFileIndex, name);
        TDynArray<uint8_t> bytes;
        if (path.IsEmpty() || !m_files.ReadFileToArray(path, bytes))
            return nullptr;
        image::SImage picture;
        std::string reason;
        if (image::DecodeImageFile(bytes.Data(), bytes.Count(), 0, image::SImageLimits(), picture, reason) ==
            image::EImageKind::None)
            return nullptr;
        auto& slot = m_textures[name.GetText()];
        slot.texture = std::make_unique<CTextureRes>(CPath(name));
        slot.size = Vec2(float(picture.width), float(picture.height));
        return slot.texture.get();
    }
    Vec2 GetSize(CTextureRes* texture) override
    {
        for (const auto& [name, held] : m_textures)
            if (held.texture.get() == texture)
                return held.size;
        return Vec2(0.0f, 0.0f);
    }
    void Release(CTextureRes*) override {}

private:
    struct SHeld
    {
        std::unique_ptr<CTextureRes> texture;
        Vec2 size;
    };
    CFileSystem& m_files;
    std::map<std::string, SHeld> m_textures;
};

class CProgramDataRig
{
public:
    // services: what the manager reaches beyond the program folder's files
    // and textures (fonts, texts, the screen), each outliving the rig.
    explicit CProgramDataRig(SAnimatixServices services = {})
        : files(String(build_paths::kDataRoot)), textures(files)
    {
        services.files = &files;
        services.textures = &textures;
        manager = std::make_unique<CAnimatixManager>(services);
        m_previous = CAnimatixManager::SetCurrent(manager.get());
    }
    ~CProgramDataRig()
    {
        manager->Shutdown();
        manager.reset();
        CAnimatixManager::SetCurrent(m_previous);
    }

    // The cached parse of a file below "animatix" (engine separators).
    CAnimatixObject::Handle Tree(const std::string& name)
    {
        return manager->PreLoad(manager->AnimatixPath(String(name.c_str())));
    }

    CFileSystem files;
    CDecodedTextures textures;
    std::unique_ptr<CAnimatixManager> manager;

private:
    CAnimatixManager* m_previous = nullptr;
};

// Visits the object, then its children depth first.
inline void ForEachObject(CAnimatixObject& object, const std::function<void(CAnimatixObject&)>& visit)
{
    visit(object);
    for (const auto& [uid, child] : object.children)
        ForEachObject(*child, visit);
}
