#pragma once
// The ground of the 2D animation tests: a file system on a fresh folder
// (files put in memory under the data folder, or on disk), textures from a
// fake source of known sizes, the scripted video, recorded sound preloads,
// a frame counter and a mouse, and a manager over them made current.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animatix/AnimatixManager.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "resources/TextureRes.h"
#include "support/ScriptedVideo.h"

#include <gtest/gtest.h>

// Textures of a given size (128 x 64 unless set), counted references.
class CFakeAtlasTextures : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String& name) override
    {
        if (refuse)
            return nullptr;
        auto& slot = m_textures[name.GetText()];
        if (!slot)
            slot = std::make_unique<CTextureRes>(CPath(name));
        ++references[name.GetText()];
        acquired.push_back(name.GetText());
        return slot.get();
    }
    Vec2 GetSize(CTextureRes* texture) override
    {
        for (const auto& [name, held] : m_textures)
            if (held.get() == texture && sizes.count(name) != 0)
                return sizes[name];
        return Vec2(128.0f, 64.0f);
    }
    void Release(CTextureRes* texture) override
    {
        for (const auto& [name, held] : m_textures)
            if (held.get() == texture)
                --references[name];
    }

    bool refuse = false;
    std::map<std::string, Vec2> sizes;
    std::map<std::string, int> references;
    std::vector<std::string> acquired;

private:
    std::map<std::string, std::unique_ptr<CTextureRes>> m_textures;
};

class CAnimatixRig
{
public:
    CAnimatixRig()
        : m_folder(MakeFolder())
        , files(String(m_folder.string().c_str()))
    {
        SAnimatixServices services;
        services.files = &files;
        services.textures = &textures;
        services.video = &video;
        services.preloadSound = [this](const String& event) { sounds.push_back(event.GetText()); };
        services.frameCounter = [this] { return frame; };
        services.mouse = [this] { return mouse; };
        manager = std::make_unique<CAnimatixManager>(services);
        m_previous = CAnimatixManager::SetCurrent(manager.get());
    }
    ~CAnimatixRig()
    {
        manager.reset();
        CAnimatixManager::SetCurrent(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // data folder + "\" + relative (backslashes), in memory.
    String DataPath(const std::string& relative) const
    {
        return files.GetDataFolder() + "\\" + String(relative.c_str());
    }
    void AddFile(const std::string& relative, const std::string& text)
    {
        files.CreateVirtualFile(DataPath(relative), text.data(), uint32_t(text.size()));
    }
    // A file on disk below the folder; its path for the file system.
    String DiskFile(const std::string& name) const { return String((m_folder / name).string().c_str()); }
    std::string ReadDisk(const std::string& name) const
    {
        std::string text;
        if (FILE* file = std::fopen((m_folder / name).string().c_str(), "rb"))
        {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }

private:
    static std::filesystem::path MakeFolder()
    {
        static int counter = 0;
        const std::filesystem::path folder = std::filesystem::current_path() /
            ("animatix_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "data");
        return folder;
    }

    std::filesystem::path m_folder;
    CAnimatixManager* m_previous = nullptr;

public:
    CFileSystem files;
    CFakeAtlasTextures textures;
    CScriptedVideo video;
    std::vector<std::string> sounds;
    uint32_t frame = 1;
    Vec2 mouse;
    std::unique_ptr<CAnimatixManager> manager;
};

// Holds a tree and clears it when the test ends.
struct STreeHold
{
    explicit STreeHold(CAnimatixObject::Handle tree) : root(std::move(tree)) {}
    ~STreeHold()
    {
        if (root)
            root->Clear();
    }
    CAnimatixObject* operator->() const { return root.Get(); }
    CAnimatixObject::Handle root;
};
