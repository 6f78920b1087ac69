/*
 * Objects, their plays and the plays' weights are tied together by two keys: an object's address
 * leads to its play id, and the id leads to its weight. CreateWorldObject adds the object,
 * StartObject links it to a play and gives that a weight, and StopObject, GetBlendWeight and
 * RemoveObject take entries away again. A play counts as running while weights holds its id, so a
 * test moves a blend by writing there, and GetBlendWeight acts on the new value when next asked.
 */
#pragma once
// A 2D animation manager for the Animatix panels' tests: objects load for
// the names in `files`, plays get ids that count up, each play's blend
// weight is what the test sets (1 after a start without blend-in, 0 with
// one), and every call is recorded as text; drawings are kept whole.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/BitSet.h"
#include "entities/AnimatixManager.h"
#include "support/FakeAnimatixObject.h"

class CRecordingAnimatixManager : public IAnimatixManager
{
public:
    std::set<std::string> files;
    std::vector<std::string> calls;
    // Blend weight per play id the manager knows.
    std::map<int32_t, float> weights;
    // Plays blending out (stopped with a time above 0).
    std::set<int32_t> blendingOut;
    // False makes IsObjectPrepared refuse even objects that are held.
    bool prepared = true;
    std::vector<SAnimatixDraw> draws;
    // Copies of the drawings' chunk-group boxes (the panel owns the arrays).
    std::vector<std::vector<AABB>> drawnBoxes;
    std::vector<Vec2> lastOutline;
    std::vector<Vec2> cursors;

    IScriptAnimatixObject* CreateWorldObject(const String& name, const TDynArray<Vec2>& outline) override
    {
        calls.push_back("Create " + std::string(name.GetText()) + " " + std::to_string(outline.Count()));
        lastOutline.assign(outline.Data(), outline.Data() + outline.Count());
        // An unknown name is refused only here, so its call and outline are already recorded.
        if (files.count(name.GetText()) == 0)
            return nullptr;
        m_objects.push_back(std::make_unique<CFakeAnimatixObject>(name.GetText()));
        return m_objects.back().get();
    }
    int32_t StartObject(IScriptAnimatixObject* object, float blendIn, const Vec2& size, CEntityAnimatix* owner,
                        bool sound) override
    {
        calls.push_back("Start " + Num(blendIn) + " " + Num(size.x) + " " + Num(size.y) + (sound ? " sound" : ""));
        owners.push_back(owner);
        if (!Known(object))
            return -1;
        auto playing = m_plays.find(object);
        // While the object's play still has a weight, a second start returns the same id and
        // leaves the weight alone; once the weight is gone, a new id is issued.
        if (playing != m_plays.end() && weights.count(playing->second) != 0)
            return playing->second;
        const int32_t play = m_next++;
        m_plays[object] = play;
        weights[play] = blendIn > 0.0f ? 0.0f : 1.0f;
        return play;
    }
    bool StopObject(IScriptAnimatixObject* object, float time) override
    {
        calls.push_back("Stop " + Num(time));
        if (!Known(object))
            return false;
        auto playing = m_plays.find(object);
        if (playing != m_plays.end())
        {
            // A timed stop only marks the play, whose weight stays until the test brings it to 0
            // and GetBlendWeight is asked. Without a time the weight goes at once.
            if (time > 0.0f)
                blendingOut.insert(playing->second);
            else
                weights.erase(playing->second);
        }
        return true;
    }
    void SetCursor(int32_t play, const Vec2& cursor) override
    {
        const bool none = cursor.x == kNoCursor && cursor.y == kNoCursor;
        calls.push_back("Cursor " + std::to_string(play) + (none ? " none" : " " + Num(cursor.x) + " " + Num(cursor.y)));
        cursors.push_back(cursor);
    }
    void RemoveObject(IScriptAnimatixObject* object) override
    {
        calls.push_back("Remove");
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
            if (it->get() == object)
            {
                // The play is keyed by address, so it must go with the object, or a later object
                // at the same address would inherit its id.
                m_plays.erase(object);
                m_objects.erase(it);
                return;
            }
    }
    bool IsObjectPrepared(const IScriptAnimatixObject* object) override { return prepared && Known(object); }
    float GetBlendWeight(int32_t play) override
    {
        auto found = weights.find(play);
        if (found == weights.end())
            return 0.0f;
        // A blend-out that reached 0 ends the play.
        if (blendingOut.count(play) != 0 && !(found->second > 0.0f))
        {
            weights.erase(found);
            blendingOut.erase(play);
            return 0.0f;
        }
        return found->second;
    }
    void DrawAnimatix(const SAnimatixDraw& draw) override
    {
        draws.push_back(draw);
        // The record kept in draws still points at the caller's array; the boxes at the same index
        // here outlive it.
        drawnBoxes.emplace_back(draw.chunkGroupBoxes, draw.chunkGroupBoxes + draw.chunkGroupBoxCount);
    }

    uint32_t ObjectCount() const { return uint32_t(m_objects.size()); }
    // One entry per StartObject call, refused ones included, in the order of the "Start" lines.
    std::vector<CEntityAnimatix*> owners;

    static std::string Num(float value)
    {
        // %g drops trailing zeros, so a silent start with 0.5 and size (2, 1) is noted as "Start
        // 0.5 2 1".
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

private:
    bool Known(const IScriptAnimatixObject* object) const
    {
        // Only addresses are compared, so a null or already removed object is simply unknown.
        for (const auto& held : m_objects)
            if (held.get() == object)
                return true;
        return false;
    }

    std::vector<std::unique_ptr<CFakeAnimatixObject>> m_objects;
    std::map<const IScriptAnimatixObject*, int32_t> m_plays;
    int32_t m_next = 1;
};
