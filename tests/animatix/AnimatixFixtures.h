#pragma once
// The ground of the 2D animation tests: a file system on a fresh folder
// (files put in memory under the data folder, or on disk), textures from a
// fake source of known sizes, the scripted video, recorded sound preloads,
// a frame counter and a mouse, and a manager over them made current.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <optional>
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

// Sounds the plays start: every one recorded with its position and range;
// handles in `playing` are still heard.
class CRecordingAnimatixSounds : public IAnimatixSounds
{
public:
    struct SStarted
    {
        std::string event;
        Vec3 position;
        float range = 0.0f;
    };
    uint64_t Play(const String& event, const Vec3& position, float range) override
    {
        if (refuse)
            return 0;
        started.push_back({event.GetText(), position, range});
        return started.size();
    }
    bool IsPlaying(uint64_t sound) override { return playing.count(sound) != 0; }
    void Stop(uint64_t sound) override { stopped.push_back(sound); }

    bool refuse = false;
    std::vector<SStarted> started;
    std::set<uint64_t> playing;
    std::vector<uint64_t> stopped;
};

class CAnimatixRig
{
public:
    // throughPlays: the update's sounds and object events go to the
    // player's plays (sounds on to `playSounds`, events to the scripts'
    // `delivered`) instead of being recorded in `played` and `events`.
    explicit CAnimatixRig(bool throughPlays = false)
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
        if (!throughPlays)
            services.objectSound = [this](CAnimatixObject&, const String& event) {
                played.push_back(event.GetText());
                return true;
            };
        services.sounds = &playSounds;
        services.clocks = [this] { return clocks; };
        services.camera = [this] { return camera; };
        services.loadInProgress = [this] { return loading; };
        services.videoPlaying = [this] { return videoPlaying; };
        services.drawTree = [this](CAnimatixObject& tree, float alpha) {
            drawn.push_back({tree.id.GetText(), alpha});
        };
        services.drawRect = [this](const Vec2& centre, const Vec2& size, uint32_t color) {
            rects.push_back({centre.x, centre.y, size.x, size.y});
        };
        services.panelActiveChanged = [this](int32_t play, bool active) { panelChanges.push_back({play, active}); };
        services.agentEvent = [this](int32_t script, CAnimatixObject& object, const String& name, int32_t param) {
            delivered.push_back(std::to_string(script) + ":" + object.id.GetText() + ":" + name.GetText() + ":" +
                                std::to_string(param));
            if (onEvent)
                onEvent(name);
        };
        services.keyHeld = [this](int32_t key) { return held.count(key) != 0; };
        if (!throughPlays)
            services.objectEvent = [this](CAnimatixObject&, CAnimatixObject& object, const String& name) {
                events.push_back(std::string(object.id.GetText()) + ":" + name.GetText());
            };
        services.castRay = [this](const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) {
            rays.push_back({from, to, filter});
            if (rayHit)
                hit = *rayHit;
            return rayHit.has_value();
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
    // What the plays reach.
    CRecordingAnimatixSounds playSounds;
    SAnimatixClocks clocks;
    SAnimatixCamera camera;
    // Rays cast through the physics world, and where they hit (none: no hit).
    struct SRay
    {
        Vec3 from, to;
        uint32_t filter;
    };
    std::vector<SRay> rays;
    std::optional<Vec3> rayHit;
    bool loading = false;
    bool videoPlaying = false;
    // Trees drawn (root id, alpha) and debug rectangles (x, y, w, h).
    std::vector<std::pair<std::string, float>> drawn;
    std::vector<std::vector<float>> rects;
    std::vector<std::pair<int32_t, bool>> panelChanges;
    // Object events handed to the scripts ("script:object:event:param"),
    // with a hook run after each; keys held down.
    std::vector<std::string> delivered;
    std::function<void(const String& name)> onEvent;
    std::set<int32_t> held;
    std::unique_ptr<CAnimatixManager> manager;

    // One frame: the clocks advance by the deltas, then the update runs.
    void Frame(float gameDelta, float realDelta)
    {
        clocks.gameDelta = gameDelta;
        clocks.realDelta = realDelta;
        clocks.gameTime += gameDelta;
        manager->Update();
    }
    // The ids drawn by one Draw, in order.
    std::vector<std::string> DrawnIds()
    {
        drawn.clear();
        manager->Draw();
        std::vector<std::string> ids;
        for (const auto& [id, alpha] : drawn)
            ids.push_back(id);
        return ids;
    }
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

// A rectangle of the state: centre and size.
inline void Place(CAnimatixObject& object, float x, float y, float w, float h)
{
    object.state.position = Vec2(x, y);
    object.state.size = Vec2(w, h);
}
