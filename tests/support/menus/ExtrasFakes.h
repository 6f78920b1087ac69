#pragma once

// The extras pages' services as a recording fake: music ("music pause 1 0",
// "music NAME 0.25" when it plays, "stop music NAME"), the input queue
// ("unblock input"), overlay animations ("overlay NAME ID", "object ID NAME
// 1", "stop animation ID") and pictures ("picture NAME" with the handle
// answered, "release HANDLE"). Pictures become ready when the test says so;
// the draws of the last frames are kept until the test takes them.

#include "menus/ExtrasServices.h"
#include "support/menus/MenuFakes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CFakeMenuExtras : public IGameMenuExtras
{
public:
    explicit CFakeMenuExtras(MenuLog& log) : m_log(log) {}

    bool HasSoundEngine() override { return soundEngine; }
    void SetMusicPaused(bool pause, bool gui) override
    {
        m_log.push_back(std::string("music pause ") + (pause ? "1" : "0") + (gui ? " 1" : " 0"));
    }
    bool PlayMusic(const String& event, float volume) override
    {
        if (!soundEngine)
            return false;
        m_log.push_back(std::string("music ") + event.GetText() + " " + Number(volume));
        return true;
    }
    void StopSoundByName(const String& event) override { m_log.push_back(std::string("stop music ") + event.GetText()); }
    void UnblockInputEvents() override { m_log.push_back("unblock input"); }
    int32_t StartOverlayAnimation(const String& name, float blendIn, float order) override
    {
        const int32_t id = ++animations;
        m_log.push_back(std::string("overlay ") + name.GetText() + " " + std::to_string(id));
        return id;
    }
    void SetObjectVisible(int32_t playId, const String& object, bool visible) override
    {
        m_log.push_back("object " + std::to_string(playId) + " " + object.GetText() + (visible ? " 1" : " 0"));
    }
    void StopAnimation(int32_t playId, float blendOut) override
    {
        m_log.push_back("stop animation " + std::to_string(playId));
    }
    Vec4 GetScreenArea() override { return screenArea; }
    uint32_t RequestPicture(const String& fileName) override
    {
        const uint32_t handle = ++pictures;
        names[handle] = fileName.GetText();
        held.insert(handle);
        if (readyAtOnce)
            ready.insert(handle);
        m_log.push_back(std::string("picture ") + fileName.GetText());
        return handle;
    }
    bool IsPictureReady(uint32_t picture) override { return ready.count(picture) != 0; }
    void ReleasePicture(uint32_t picture) override
    {
        held.erase(picture);
        m_log.push_back("release " + std::to_string(picture));
    }
    struct SDraw
    {
        std::string name;
        uint32_t colour;
        Vec2 corner;
        Vec2 opposite;
    };
    void DrawPicture(uint32_t picture, uint32_t colour, const Vec2& corner, const Vec2& opposite) override
    {
        draws.push_back({names[picture], colour, corner, opposite});
    }

    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(value));
        return text;
    }

    bool soundEngine = true;
    int32_t animations = 0;
    uint32_t pictures = 0;
    Vec4 screenArea;
    std::map<uint32_t, std::string> names;
    std::set<uint32_t> held;
    std::set<uint32_t> ready;
    // Every picture asked for is ready at once (as one already loaded).
    bool readyAtOnce = false;
    std::vector<SDraw> draws;

private:
    MenuLog& m_log;
};
