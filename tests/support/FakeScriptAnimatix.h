/*
 * Plays no animation: it keeps a table from play id to a placeholder object, and answers script
 * calls from whether the id is still in that table. Start adds an entry and Stop removes it. Most
 * calls are first turned into a line of text, even when the play does not exist, so a test can
 * compare the exact sequence of requests.
 */
#pragma once
// A 2D animation player for the script natives' tests: files it "has" start
// plays with ids that count up (never reused), every call on a play is
// recorded as text, and objects are live while their play runs.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/api/ScriptAnimatix.h"

class CFakeScriptAnimatix : public IScriptAnimatix
{
public:
    // Paths that Start accepts, compared as exact text. It begins empty, so a test must fill it
    // before a play can start.
    std::set<std::string> files;
    // The texture list given for whatever path is asked about.
    std::vector<std::string> textures;
    std::vector<std::string> calls;

    void PreLoad(const String& path) override { Note("PreLoad " + Text(path)); }
    // An unknown path is still recorded but returns -1 and uses up no id, so the next successful
    // Start continues the count without a gap.
    int32_t Start(const String& path, float blendIn, float order, bool flag, bool safeRegion) override
    {
        Note("Start " + Text(path) + " " + Num(blendIn) + " " + Num(order) + " " + Flag(flag) + " " + Flag(safeRegion));
        if (files.count(Text(path)) == 0)
            return -1;
        const int32_t play = m_nextPlay++;
        m_plays[play] = std::make_unique<Object>();
        return play;
    }
    // True only if the play was running, so a second Stop with the same id returns false. Erasing
    // the entry destroys its object, which ends the life of pointers from GetById.
    bool Stop(int32_t play, float blendOut) override
    {
        Note("Stop " + std::to_string(play) + " " + Num(blendOut));
        return m_plays.erase(play) != 0;
    }
    void SetPaused(int32_t play, bool paused) override { Note(Call("SetPaused", play) + Flag(paused)); }
    void SetPosition(int32_t play, float x, float y) override { Note(Call("SetPosition", play) + Num(x) + " " + Num(y)); }
    void SetSize(int32_t play, float w, float h) override { Note(Call("SetSize", play) + Num(w) + " " + Num(h)); }
    bool SetAlpha(int32_t play, float alpha) override { return Answer(Call("SetAlpha", play) + Num(alpha), play); }
    void SetUseEngineTime(int32_t play, bool on) override { Note(Call("SetUseEngineTime", play) + Flag(on)); }
    void SetDrawInVideo(int32_t play, bool on) override { Note(Call("SetDrawInVideo", play) + Flag(on)); }
    bool SetDrawInPause(int32_t play, bool on) override { return Answer(Call("SetDrawInPause", play) + Flag(on), play); }
    bool SetCaptureKeys(int32_t play, bool on) override { return Answer(Call("SetCaptureKeys", play) + Flag(on), play); }
    void SetSoundEnabled(int32_t play, bool on) override { Note(Call("SetSoundEnabled", play) + Flag(on)); }
    void SetSoundRange(int32_t play, float range) override { Note(Call("SetSoundRange", play) + Num(range)); }
    void SetAllowOnlyOneSound(int32_t play, bool on) override { Note(Call("SetAllowOnlyOneSound", play) + Flag(on)); }
    void SetStereoDepthCrosshair(int32_t play) override { Note(Call("SetStereoDepthCrosshair", play)); }
    void SetStereoDist(int32_t play, float d) override { Note(Call("SetStereoDist", play) + Num(d)); }
    bool SetSquirrelId(int32_t play, int32_t id, const Vec2& cursor) override
    {
        return Answer(Call("SetSquirrelId", play) + std::to_string(id) + " " + Num(cursor.x) + " " + Num(cursor.y), play);
    }
    bool SetProperty(int32_t play, const String& item, const String& property, const String& value) override
    {
        return Answer(Call("SetProperty", play) + Text(item) + " " + Text(property) + " " + Text(value), play);
    }
    int32_t CountUsedTextures(const String& path) override
    {
        Note("CountUsedTextures " + Text(path));
        return int32_t(textures.size());
    }
    uint32_t GetUsedTextureCount() const override { return uint32_t(textures.size()); }
    // An index past the list throws std::out_of_range, which shows up in the test instead of
    // giving an empty name.
    String GetUsedTexture(uint32_t index) const override { return String(textures.at(index).c_str()); }
    Vec3 GetCursorPosition(int32_t play) override
    {
        Note(Call("GetCursorPosition", play));
        // A fixed position that differs from the zero vector, so a test can tell a running play
        // from a missing one.
        return Playing(play) ? Vec3(1.0f, 2.0f, 0.0f) : Vec3(0.0f, 0.0f, 0.0f);
    }
    Object* GetById(int32_t play) override
    {
        auto found = m_plays.find(play);
        return found != m_plays.end() ? found->second.get() : nullptr;
    }
    // Compares addresses without following the pointer, so it can be asked about an object whose
    // play has stopped.
    bool IsLive(const Object* object) const override
    {
        for (const auto& [play, held] : m_plays)
            if (held.get() == object)
                return true;
        return false;
    }
    bool Playing(int32_t play) const { return m_plays.count(play) != 0; }

private:
    static std::string Text(const String& text) { return text.GetText(); }
    static std::string Flag(bool on) { return on ? "true" : "false"; }
    // Gives short, stable text for the call log: 0.5 becomes "0.500000" and then "0.5". For 10 the
    // trimming stops at the point, leaving "10.", and the point is then dropped, so the zero of
    // "10" survives.
    static std::string Num(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
    // Ends in a space so that arguments can be appended directly; Note removes it for calls that
    // have none.
    static std::string Call(const char* name, int32_t play) { return std::string(name) + " " + std::to_string(play) + " "; }
    void Note(std::string text)
    {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        calls.push_back(text);
    }
    // For setters that report success: the call is recorded first, then the result says whether
    // the play is running.
    bool Answer(const std::string& text, int32_t play)
    {
        Note(text);
        return Playing(play);
    }

    std::map<int32_t, std::unique_ptr<Object>> m_plays;
    // Counting from 1 keeps ids apart from the -1 of a failed Start.
    int32_t m_nextPlay = 1;
};
