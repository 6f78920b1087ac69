#pragma once

// A recording fake of what the cutscenes and the HUD reach: the menu video
// (one movie at a time, its loops and end set by the test), sounds (those
// named in `voices` make an instance and play until `StopSound`), 2D
// animation plays whose trees hold the objects the test lists per file,
// a text drawer of fixed metrics (every character 10 px wide, lines 20 px
// high, wrapping at blanks) and the game clock. Commands go into `log`
// ("play data\cs\intro scale 3", "stop movie 0", "sound gui/gui/sfx/select",
// "start hud\briefing 1", "stop play 1 0.2", "start object 1 skip 0 1 r",
// "block 1", "clear events", "sound state 3"); drawn texts into `draws`.

#include "menus/HudServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFakeHudHost final : public IGameMenuHudHost
{
public:
    struct SObject
    {
        bool visible = false;
        bool reversed = false;
        float cx = 0.0f, cy = 0.0f, w = 0.0f, h = 0.0f;
        std::string text;
        std::string sprite;
    };
    struct SPlay
    {
        std::string file;
        std::map<std::string, SObject> objects;
        bool drawInPause = true;
    };
    struct SDraw
    {
        std::string text;
        float x, y;
        uint32_t colour;
        // The character attributes drawn with it (one per unit), if any.
        std::vector<uint32_t> attributes;
    };

    // ---- Video
    bool PlayMovie(int32_t instance, const SMovieParameters& request) override
    {
        lastRequest = request;
        Note(std::string("play ") + request.name + " scale " + std::to_string(request.scaleMode));
        if (!movieExists)
            return false;
        moviePlaying = true;
        holding = false;
        loops = 0;
        return true;
    }
    void StopMovie(int32_t, float fade) override
    {
        Note("stop movie " + Number(fade));
        moviePlaying = false;
    }
    bool IsMoviePlaying(int32_t) override { return moviePlaying; }
    bool IsHoldingLastFrame(int32_t) override { return holding; }
    int32_t GetLoopCount(int32_t) override { return loops; }
    void GetMovieSegments(const String& name, TDynArray<String>& out) override
    {
        for (const std::string& segment : segments)
            out.PushBack(String(segment.c_str()));
    }

    // ---- Sound
    void SetSoundPauseState(int32_t state) override { Note("sound state " + std::to_string(state)); }
    bool PlaySound(const String& name) override
    {
        const std::string text = name.GetText();
        if (text != "gui/gui/sfx/select")
            Note("sound " + text);
        if (voices.count(text) == 0)
            return false;
        playingSounds.insert(text);
        return true;
    }
    bool IsSoundPlaying(const String& name) override { return playingSounds.count(name.GetText()) != 0; }
    void StopSound(const std::string& name) { playingSounds.erase(name); }

    // ---- Input and frame
    void SetBlockEvents(bool block) override { Note(block ? "block 1" : "block 0"); }
    void ClearEvents() override { Note("clear events"); }
    float GetGameTime() override { return gameTime; }
    float GetGameDelta() override { return gameDelta; }
    void ClearSurroundMonitors() override { ++surroundClears; }

    // ---- Plays
    int32_t StartAnimation(const String& file, float blendIn, int32_t, bool, bool) override
    {
        const std::string name = file.GetText();
        const auto layout = trees.find(name);
        if (layout == trees.end())
        {
            Note("start " + name + " -1");
            return -1;
        }
        const int32_t id = m_next++;
        plays[id] = SPlay{name, layout->second};
        Note("start " + name + " " + std::to_string(id));
        return id;
    }
    // A play started by a script of the level (no log line).
    int32_t StartScriptPlay(const std::string& file)
    {
        const int32_t id = m_next++;
        plays[id] = SPlay{file, trees[file]};
        return id;
    }
    void StopAnimation(int32_t play, float blendOut) override
    {
        Note("stop play " + std::to_string(play) + " " + Number(blendOut));
        plays.erase(play);
    }
    bool HasAnimation(int32_t play) override { return plays.count(play) != 0; }
    void SetDrawInPause(int32_t play, bool on) override
    {
        if (SPlay* p = Find(play))
            p->drawInPause = on;
    }
    float GetDrawAlpha(int32_t) override { return drawAlpha; }
    bool HasObject(int32_t play, const char* id) override { return Object(play, id) != nullptr; }
    bool IsObjectVisible(int32_t play, const char* id) override
    {
        const SObject* object = Object(play, id);
        return object != nullptr && object->visible;
    }
    void SetObjectVisible(int32_t play, const char* id, bool visible) override
    {
        if (SObject* object = Object(play, id))
            object->visible = visible;
    }
    bool IsObjectReversed(int32_t play, const char* id) override
    {
        const SObject* object = Object(play, id);
        return object != nullptr && object->reversed;
    }
    void StartObject(int32_t play, const char* id, float from, float speed, bool reversed) override
    {
        SObject* object = Object(play, id);
        if (object == nullptr)
            return;
        object->visible = true;
        object->reversed = reversed;
        Note("start object " + std::to_string(play) + " " + id + " " + Number(from) + (reversed ? " r" : ""));
    }
    void SetObjectText(int32_t play, const char* id, const UniString& text) override
    {
        if (SObject* object = Object(play, id))
            object->text = Narrow(text);
    }
    void SetObjectSprite(int32_t play, const char* id, const String& sprite) override
    {
        if (SObject* object = Object(play, id))
            object->sprite = sprite.GetText();
    }
    bool GetObjectBox(int32_t play, const char* id, float& cx, float& cy, float& w, float& h) override
    {
        const SObject* object = Object(play, id);
        if (object == nullptr)
            return false;
        cx = object->cx, cy = object->cy, w = object->w, h = object->h;
        return true;
    }

    // ---- Text: 10 px a character, 20 px a line (fonts named "*_N" are N
    // px high instead), wrapped at the last blank that fits.
    float GetLineHeight(const String& font) override
    {
        const std::string name = font.GetText();
        const size_t bar = name.rfind('_');
        return bar == std::string::npos ? 20.0f : float(std::atoi(name.c_str() + bar + 1));
    }
    float MeasureText(const String&, const UniString& text) override { return 10.0f * float(text.Length()); }
    void WrapText(const UniString& text, float width, const String&, TDynArray<UniString>& lines) override
    {
        const int32_t fits = std::max(1, int32_t(width / 10.0f));
        UniString rest = text;
        while (rest.Length() > fits)
        {
            int32_t cut = fits;
            for (int32_t i = fits; i > 0; --i)
                if (rest.GetText()[i] == u' ')
                {
                    cut = i;
                    break;
                }
            lines.PushBack(rest.Mid(0, cut));
            rest = rest.Mid(rest.GetText()[cut] == u' ' ? cut + 1 : cut);
        }
        if (!rest.IsEmpty())
            lines.PushBack(rest);
    }
    void DrawText(const String&, const UniString& text, float x, float y, uint32_t colour, float,
                  const uint32_t* attributes = nullptr) override
    {
        draws.push_back(SDraw{Narrow(text), x, y, colour,
                              attributes != nullptr
                                  ? std::vector<uint32_t>(attributes, attributes + text.Length())
                                  : std::vector<uint32_t>()});
    }

    static std::string Narrow(const UniString& text) { return String(text).GetText(); }
    // The log so far, emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    SObject* Object(int32_t play, const char* id)
    {
        SPlay* p = Find(play);
        if (p == nullptr)
            return nullptr;
        const auto it = p->objects.find(id);
        return it == p->objects.end() ? nullptr : &it->second;
    }

    // What the fake answers.
    bool movieExists = true;
    bool moviePlaying = false;
    bool holding = false;
    int32_t loops = 0;
    std::vector<std::string> segments;
    std::set<std::string> voices;
    float gameTime = 0.0f;
    float gameDelta = 0.0f;
    float drawAlpha = 1.0f;
    // The objects each animation file's tree holds.
    std::map<std::string, std::map<std::string, SObject>> trees;

    // What it saw.
    SMovieParameters lastRequest;
    std::map<int32_t, SPlay> plays;
    std::set<std::string> playingSounds;
    std::vector<std::string> log;
    std::vector<SDraw> draws;
    int32_t surroundClears = 0;

private:
    SPlay* Find(int32_t play)
    {
        const auto it = plays.find(play);
        return it == plays.end() ? nullptr : &it->second;
    }
    void Note(const std::string& line) { log.push_back(line); }
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    int32_t m_next = 1;
};
