#pragma once
// The ground of the 2D animation tests: a file system on a fresh folder
// (files put in memory under the data folder, or on disk), textures from a
// fake source of known sizes, the scripted video, recorded sound preloads,
// a frame counter and a mouse, and a manager over them made current.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "filesystem/localisation/Localization.h"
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
    CTextureRes* GetPlaceholder() override { return placeholder.get(); }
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
    std::unique_ptr<CTextureRes> placeholder = std::make_unique<CTextureRes>(CPath(String("missing")));
    std::map<std::string, Vec2> sizes;
    std::map<std::string, int> references;
    std::vector<std::string> acquired;

private:
    std::map<std::string, std::unique_ptr<CTextureRes>> m_textures;
};

// Fonts measured by rule: a font name ending in a number N has line height
// N, any other line height 20; every unit is half a line height wide (a
// blank too); a block is as wide as its longest line and a line height per
// line. Drawn texts are recorded.
class CRuleFonts : public IAnimatixFonts
{
public:
    float GetLineHeight(const String& font) override
    {
        const std::string name = font.GetText();
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        ++lineHeightCalls;
        return digits < name.size() ? float(std::atoi(name.c_str() + digits)) : 20.0f;
    }
    float MeasureTextW(const char16_t* text, const String& font) override
    {
        return float(std::char_traits<char16_t>::length(text)) * GetLineHeight(font) * 0.5f;
    }
    void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height) override
    {
        ++measures;
        const std::u16string units = text;
        size_t longest = 0, lines = 1, run = 0;
        for (char16_t unit : units)
        {
            if (unit == u'\n')
            {
                ++lines;
                run = 0;
                continue;
            }
            longest = std::max(longest, ++run);
        }
        width = float(longest) * GetLineHeight(font) * 0.5f;
        height = float(lines) * GetLineHeight(font);
    }
    uint32_t DrawText(const SAnimatixTextDraw& draw) override
    {
        drawn.push_back(draw);
        texts.push_back(draw.text);
        return uint32_t(drawn.size());
    }

    int measures = 0;
    int lineHeightCalls = 0;
    std::vector<SAnimatixTextDraw> drawn;
    std::vector<std::u16string> texts;
};

// Key placeholders: "$KEY$" becomes "<BTN3>   </BTN>".
class CRecordingFrontEnd : public IAnimatixFrontEnd
{
public:
    UniString ReplaceKeyPlaceholders(const UniString& text) override
    {
        ++calls;
        std::u16string units = ToUnits(text);
        for (size_t at = units.find(u"$KEY$"); at != std::u16string::npos; at = units.find(u"$KEY$"))
            units.replace(at, 5, u"<BTN3>   </BTN>");
        return FromUnits(units);
    }
    int calls = 0;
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
        services.screen = [this] { return screen; };
        services.applicationPaused = [this] { return paused; };
        services.objectSound = [this](CAnimatixObject&, const String& event) {
            played.push_back(event.GetText());
            return true;
        };
        services.objectEvent = [this](CAnimatixObject&, CAnimatixObject& object, const String& name) {
            events.push_back(std::string(object.id.GetText()) + ":" + name.GetText());
        };
        services.localization = &localization;
        services.frontEnd = &frontEnd;
        services.fonts = &fonts;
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
    SAnimatixScreen screen;
    bool paused = false;
    // Sound events started and object events raised ("id:name").
    std::vector<std::string> played;
    std::vector<std::string> events;
    CLocalization localization;
    CRecordingFrontEnd frontEnd;
    CRuleFonts fonts;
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

// The screen canvas a play gives its root: the whole 1280 x 720 viewport.
inline CAnimatixObject::CState ScreenCanvas()
{
    CAnimatixObject::CState canvas;
    canvas.isCanvas = true;
    canvas.position = Vec2(640.0f, 360.0f);
    canvas.size = Vec2(1280.0f, 720.0f);
    canvas.outline = {{0, 0, 0, 1, 0, 1}, {1280, 0, 1, 1, 1, 1}, {1280, 720, 1, 0, 1, 0}, {0, 720, 0, 0, 0, 0}};
    return canvas;
}

inline CAnimatixObject::Handle MakeObject(const char* id = "")
{
    return CAnimatixObject::Handle(new CAnimatixObject(String(id)));
}

inline CAnimatixObject* AddObject(CAnimatixObject& parent, const char* id = "")
{
    CAnimatixObject::Handle child = MakeObject(id);
    parent.AddChild(child);
    return child.Get();
}
