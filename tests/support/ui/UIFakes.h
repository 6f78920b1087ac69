#pragma once

// Fakes of the UI services record (ui/UIServices.h): scripted input, manual
// clocks, recorded sounds, a menu manager with a page count and a skin, and
// 2D animation whose atlases hold named entries. Every field is plain: a
// test sets what it needs and reads what was asked.

#include "console/IConsoleMenus.h"
#include "ui/UIServices.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFakeUIInput : public IUIInput
{
public:
    bool IsKeyDown(int32_t code) override { return keysDown.count(code) != 0; }
    Vec2 GetMousePosition() override { return mouse; }
    bool IsMouseCaptured() override { return mouseCaptured; }
    bool IsPadConnected() override { return padConnected; }

    std::set<int32_t> keysDown;
    Vec2 mouse;
    bool mouseCaptured = false;
    bool padConnected = false;
};

// Clocks that move only when the test moves them (Advance moves both).
class CFakeUIClocks : public IUIClocks
{
public:
    float GetEngineTime() override { return engineTime; }
    float GetEngineDelta() override { return engineDelta; }
    float GetRealTime() override { return realTime; }
    float GetRealDelta() override { return realDelta; }
    void Advance(float seconds)
    {
        engineTime += seconds;
        engineDelta = seconds;
        realTime += seconds;
        realDelta = seconds;
    }

    float engineTime = 0.0f;
    float engineDelta = 0.0f;
    float realTime = 0.0f;
    float realDelta = 0.0f;
};

class CFakeUISound : public IUISound
{
public:
    bool Play2D(const String& eventName) override
    {
        played.push_back(eventName.GetText());
        return available;
    }

    std::vector<std::string> played;
    bool available = true;
};

// The menu manager: a page count, the menus' skin and key placeholders
// replaced by a fixed table ("[key]" -> "K").
class CFakeUIMenus : public IUIMenus, public IConsoleMenus
{
public:
    int32_t GetMenuStackSize() override { return pages; }
    Ptr<CUIWindowSkin> GetMenuSkin() override { return skin; }
    UniString ReplaceKeyPlaceholders(const UniString& text) override
    {
        UniString out = text;
        for (const auto& [from, to] : placeholders)
            out.ReplaceAll(UniString(from.c_str()), UniString(to.c_str()));
        return out;
    }

    int32_t pages = 0;
    Ptr<CUIWindowSkin> skin;
    std::map<std::string, std::string> placeholders;
};

// An atlas of named entries, each with its texture, UVs and size.
class CFakeUIAtlas : public IUIAtlas
{
public:
    bool FindEntry(const String& name, CTextureRect& out) const override
    {
        const auto found = entries.find(name.GetText());
        if (found == entries.end())
            return false;
        out = found->second;
        return true;
    }
    void GetEntryNames(TDynArray<String>& names) const override
    {
        for (const auto& [name, rect] : entries)
            names.PushBack(String(name.c_str()));
    }
    // An entry of the given size over the UV rectangle.
    void Add(const std::string& name, CTextureRes* texture, float width, float height, Vec2 uvMin = Vec2(0, 0),
             Vec2 uvMax = Vec2(1, 1))
    {
        CTextureRect& rect = entries[name];
        rect.texture = texture;
        rect.width = width;
        rect.height = height;
        rect.uvMin = uvMin;
        rect.uvMax = uvMax;
    }

    std::map<std::string, CTextureRect> entries;
};

// 2D animation: atlases of named entries, and frames that start only when
// the test names them (frames): each start makes a play whose objects,
// alpha and calls the test reads and moves. Unknown names answer -1.
class CFakeUIAnimatix : public IUIAnimatix
{
public:
    struct SPlay
    {
        std::string name;
        float blendIn = 0.0f;
        int order = 0;
        int flag = 0;
        float currentOrder = 0.0f;
        bool engineTime = false;
        bool drawInVideo = false;
        bool stopped = false;
        float alpha = 1.0f;
        std::map<std::string, SUIAnimatixObject> objects;
        std::vector<std::string> reversed;
        Ptr<CUIWindow> window;
        // A play shown inside an element.
        bool visible = true;
        bool drawInPause = false;
        Vec2 objectSize;
        Vec2 position;
        std::vector<Vec2> clip;
    };

    int StartAnimation(const String& name, float blendIn, int order, bool withSound, int flag) override
    {
        if (frames.count(name.GetText()) == 0)
            return -1;
        const int id = nextPlay++;
        SPlay& play = plays[id];
        play.name = name.GetText();
        play.blendIn = blendIn;
        play.order = order;
        play.flag = flag;
        play.objects = frames[name.GetText()];
        return id;
    }
    void StopAnimation(int playId, float blendOut) override
    {
        if (plays.count(playId) != 0)
        {
            plays[playId].stopped = true;
            plays[playId].window = nullptr;
        }
    }
    void SetUseEngineTime(int playId, bool on) override { Play(playId).engineTime = on; }
    void SetDrawInVideo(int playId, bool on) override { Play(playId).drawInVideo = on; }
    void SetOrder(int playId, float order) override { Play(playId).currentOrder = order; }
    float GetDrawAlpha(int playId) override { return plays.count(playId) != 0 ? plays[playId].alpha : 0.0f; }
    bool FindObject(int playId, const String& name, SUIAnimatixObject& out) override
    {
        if (plays.count(playId) == 0 || plays[playId].objects.count(name.GetText()) == 0)
            return false;
        out = plays[playId].objects[name.GetText()];
        return true;
    }
    void SetUIWindow(int playId, const Ptr<CUIWindow>& window) override { Play(playId).window = window; }
    // A test sees the frames drawn through the hook (none set: nothing).
    void DrawWindowFrame(int playId) override
    {
        if (onDrawFrame && plays.count(playId) != 0)
            onDrawFrame(plays[playId]);
    }
    std::function<void(SPlay&)> onDrawFrame;
    void ForceStartReversed(int playId, const String& object) override
    {
        Play(playId).reversed.push_back(object.GetText());
    }
    void SetVisible(int playId, bool on) override { Play(playId).visible = on; }
    void SetDrawInPause(int playId, bool on) override { Play(playId).drawInPause = on; }
    Vec2 GetObjectSize(int playId) override { return Play(playId).objectSize; }
    void SetPosition(int playId, const Vec2& centre) override { Play(playId).position = centre; }
    void SetClipPolygon(int playId, const Vec2* corners, uint32_t count) override
    {
        Play(playId).clip.assign(corners, corners + count);
    }
    bool OnMouseButton(int playId, int32_t key, bool down) override
    {
        handled.push_back("button " + std::to_string(playId) + " " + std::to_string(key) + (down ? " down" : " up"));
        return handlesInput;
    }
    bool OnMouseMove(int playId, const Vec2& position) override
    {
        handled.push_back("move " + std::to_string(playId));
        return handlesInput;
    }
    SPlay& Play(int playId) { return plays[playId]; }
    // The player's input handlers' calls, and their answer.
    std::vector<std::string> handled;
    bool handlesInput = false;

    // The frames that start, with the objects their plays begin with.
    std::map<std::string, std::map<std::string, SUIAnimatixObject>> frames;
    std::map<int, SPlay> plays;
    int nextPlay = 7;

    Ptr<IUIAtlas> GetAtlas(const String& name) override
    {
        asked.push_back(name.GetText());
        const auto found = atlases.find(name.GetText());
        return found != atlases.end() ? Ptr<IUIAtlas>(found->second.Get()) : Ptr<IUIAtlas>();
    }
    // The atlas of that name, made on first use.
    CFakeUIAtlas& Atlas(const std::string& name)
    {
        Ptr<CFakeUIAtlas>& atlas = atlases[name];
        if (!atlas)
            atlas = new CFakeUIAtlas();
        return *atlas;
    }

    std::map<std::string, Ptr<CFakeUIAtlas>> atlases;
    std::vector<std::string> asked;
};
