#pragma once
// A 2D animation object for tests: a named node of a tree whose children it
// owns in id order, its curves as key lists and its timeline as plain
// values; it answers CAnimatixObject's script methods as the 2D animation
// objects do (the accessors' contract, AnimatixObjectContract.h).

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/api/ScriptAnimatixObject.h"

class CFakeAnimatixObject : public IScriptAnimatixObject
{
public:
    // One key: position and value (x, y for two-value curves).
    struct SKey
    {
        float position;
        float x;
        float y;
    };
    using Curve = std::vector<SKey>;

    explicit CFakeAnimatixObject(std::string name, CFakeAnimatixObject* parent = nullptr)
        : m_name(std::move(name)), m_parent(parent)
    {
    }

    // ---- Test set-up and inspection
    CFakeAnimatixObject& AddChild(const std::string& name)
    {
        m_children.push_back({m_nextId++, std::make_unique<CFakeAnimatixObject>(name, this)});
        return *m_children.back().second;
    }
    uint32_t GetChildCount() const { return uint32_t(m_children.size()); }
    CFakeAnimatixObject& Child(uint32_t index) { return *m_children.at(index).second; }
    int32_t ChildId(uint32_t index) const { return m_children.at(index).first; }

    Curve alpha, alphaTest, colourPosition, rotation, scale, scaleY, position, uvFirst, uvSecond;
    bool separateScale = false;
    bool active = true;
    float width = 0.0f, height = 0.0f;
    uint32_t startColour = 0, endColour = 0, colour = 0;
    float intensityPower = 0.0f, startDelta = 0.0f, deltaLength = 0.0f;
    bool alphaAbsolute = false, alphaTestEnabled = false, outline = false, visibleOriginal = false;
    std::string texture, text, horizontalAnchor, verticalAnchor;
    // Timeline: a negative length is that multiple of the parent's; a
    // negative start that multiple of the parent's length.
    float length = 10.0f, start = 0.0f, time = 0.0f;
    bool reversed = false, loop = false;
    int32_t loopsRepeat = 0, loopsDone = 0;

    // ---- The script methods
    IScriptAnimatixObject* FindItem(const char* name) override { return Find(name, false); }
    IScriptAnimatixObject* FindItemVisible(const char* name) override { return Find(name, true); }
    IScriptAnimatixObject* CreateItem(const char* name) override { return &AddChild(name ? name : ""); }
    bool DeleteChild(IScriptAnimatixObject* child) override
    {
        for (auto entry = m_children.begin(); entry != m_children.end(); ++entry)
            if (entry->second.get() == child)
            {
                m_children.erase(entry);
                return true;
            }
        return false;
    }
    void DeleteChildren() override { m_children.clear(); }
    String GetFullName() override
    {
        return String((m_parent ? std::string(m_parent->GetFullName().GetText()) + "." : std::string()).append(m_name).c_str());
    }
    IScriptAnimatixObject* GetParent(int32_t n) override { return Ancestor(n); }
    String GetParentName(int32_t n) override
    {
        CFakeAnimatixObject* ancestor = Ancestor(n);
        return String(ancestor ? ancestor->m_name.c_str() : "");
    }
    String GetText() override { return String(text.c_str()); }
    String GetTexture() override { return String(texture.c_str()); }
    void SetText(const char* value) override { text = value ? value : ""; }
    void SetTexture(const char* value) override { texture = value ? value : ""; }
    int32_t GetColor() override { return int32_t(colour); }
    int32_t GetStartColor() override { return int32_t(startColour); }
    int32_t GetEndColor() override { return int32_t(endColour); }
    void SetStartColor(int32_t value) override { startColour = uint32_t(value); }
    void SetEndColor(int32_t value) override { endColour = uint32_t(value); }
    float SizeX() override { return width; }
    float SizeY() override { return height; }
    void SetSize(float w, float h) override
    {
        width = w;
        height = h;
    }
    float GetDelta() override { return time - start; }
    Vec3 GetPosition() override
    {
        return position.size() == 1 ? Vec3(position[0].x, position[0].y, 0.0f) : Vec3(0.0f, 0.0f, 0.0f);
    }
    void SetPosition(float x, float y) override { position = {{0.0f, x, y}}; }
    bool IsFinal() override
    {
        if (loop)
            return loopsRepeat > 0 && loopsDone >= loopsRepeat;
        const float l = TimelineLength();
        const float s = start >= 0.0f ? start : (m_parent ? -start * m_parent->TimelineLength() : 0.0f);
        return time > s + l || (reversed && time < s);
    }
    void SetAlpha(float a) override { alpha = {{0.0f, a, 0.0f}}; }
    void SetAlphaTest(float a) override { alphaTest = {{0.0f, a, 0.0f}}; }
    void SetAlphaTest2(float a, float b) override { alphaTest = {{0.0f, a, 0.0f}, {1.0f, b, 0.0f}}; }
    void BlendAlpha(float from, float to) override { alpha = {{0.0f, from, 0.0f}, {1.0f, to, 0.0f}}; }
    void SetColorPosition(float v) override { colourPosition = {{0.0f, v, 0.0f}}; }
    void SetRotation(float radians) override { rotation = {{0.0f, radians * 0.15915494f, 0.0f}}; }
    void SetScale(float s) override
    {
        separateScale = false;
        scale = {{0.0f, s, 0.0f}};
    }
    void SetScaleXY(float x, float y) override
    {
        separateScale = true;
        scale = {{0.0f, x, 0.0f}};
        scaleY = {{0.0f, y, 0.0f}};
    }
    void SetTextureUVs(float u1, float v1, float u2, float v2) override
    {
        uvFirst = {{0.0f, u1, v1}};
        uvSecond = {{0.0f, u2, v2}};
    }
    void SetColorWithAlpha(int32_t argb) override
    {
        startColour = uint32_t(argb) & 0x00FFFFFFu;
        SetAlpha(float(uint32_t(argb) >> 24) * 0.003921569f);
    }
    void SetIntensityPower(float value) override { intensityPower = value; }
    void SetStartDelta(float value) override { startDelta = value; }
    void SetDeltaLength(float value) override { deltaLength = value; }
    void SetAlphaAbsolute(bool on) override { alphaAbsolute = on; }
    void SetAlphaTestEnabled(bool on) override { alphaTestEnabled = on; }
    void SetOutlineEnabled(bool on) override { outline = on; }
    void SetVisibleOriginal(bool on) override { visibleOriginal = on; }
    void SetHorizontalAnchor(const char* name) override { horizontalAnchor = name ? name : ""; }
    void SetVerticalAnchor(const char* name) override { verticalAnchor = name ? name : ""; }

private:
    float TimelineLength() const
    {
        if (length >= 0.0f)
            return length;
        return m_parent ? -length * m_parent->TimelineLength() : 10.0f;
    }
    CFakeAnimatixObject* Ancestor(int32_t n)
    {
        CFakeAnimatixObject* object = m_parent;
        for (int32_t i = 0; i < n && object != nullptr; ++i)
            object = object->m_parent;
        return object;
    }
    CFakeAnimatixObject* Find(const char* name, bool activeOnly)
    {
        for (auto& [id, child] : m_children)
        {
            if (child->m_name == (name ? name : "") && (!activeOnly || child->active))
                return child.get();
            if (CFakeAnimatixObject* found = child->Find(name, activeOnly))
                return found;
        }
        return nullptr;
    }

    std::string m_name;
    CFakeAnimatixObject* m_parent;
    std::vector<std::pair<int32_t, std::unique_ptr<CFakeAnimatixObject>>> m_children;
    int32_t m_nextId = 1;
};
