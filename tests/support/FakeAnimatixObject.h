/*
 * Keeps a tree of named nodes whose script methods read and write public fields and curves, so a
 * test can set state on one side and check it on the other. Nodes own their children and point
 * back to their parent: full names, ancestor lookups and relative timeline values walk up, while
 * searches by name walk down. The setters for curve-backed values replace all keys of the curve.
 * Nothing here advances time or loopsDone; the test sets them, and IsFinal works from their
 * current values.
 */
#pragma once
// A 2D animation object for tests: a named node of a tree whose children it
// owns in id order, its curves as 2D curves (keys (time, value), or (x, y)
// for the point tracks) and its timeline as plain values; it answers
// CAnimatixObject's script methods as the 2D animation objects do (the
// accessors' contract, AnimatixObjectContract.h).

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/curves/Curve2D.h"
#include "script/api/ScriptAnimatixObject.h"

// Deleting a child destroys its whole subtree, so pointers and references to nodes in it, or to
// their curves, must not be used afterwards.
class CFakeAnimatixObject : public IScriptAnimatixObject
{
public:
    // A curve's keys as (x, y) pairs, in order.
    static std::vector<std::pair<float, float>> KeysOf(const CCurve2D& curve)
    {
        std::vector<std::pair<float, float>> keys;
        for (const CCurve2D::SNode& node : curve.GetNodes())
            keys.emplace_back(node.position.x, node.position.y);
        return keys;
    }

    explicit CFakeAnimatixObject(std::string name, CFakeAnimatixObject* parent = nullptr)
        : m_name(std::move(name)), m_parent(parent)
    {
    }

    // ---- Test set-up and inspection
    CFakeAnimatixObject& AddChild(const std::string& name)
    {
        // Ids start at 1 and are not reused after a deletion: once child 1 is deleted, the next
        // one still gets 2. Each node has its own allocation, so the returned reference survives
        // growth of the vector.
        m_children.push_back({m_nextId++, std::make_unique<CFakeAnimatixObject>(name, this)});
        return *m_children.back().second;
    }
    uint32_t GetChildCount() const { return uint32_t(m_children.size()); }
    // The index is a position among the current children, not an id, and shifts when an earlier
    // child is deleted. at() throws when it is out of range.
    CFakeAnimatixObject& Child(uint32_t index) { return *m_children.at(index).second; }
    int32_t ChildId(uint32_t index) const { return m_children.at(index).first; }

    CCurve2D alpha, alphaTest, colourPosition, rotation, scale, scaleY, position, speed, uvFirst, uvSecond;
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
    // Adds a node on each call, even when the name is already taken; a search then returns the
    // earlier sibling first. A null name becomes an empty one.
    IScriptAnimatixObject* CreateItem(const char* name) override { return &AddChild(name ? name : ""); }
    bool DeleteChild(IScriptAnimatixObject* child) override
    {
        // Looks at direct children only, so a deeper descendant gives false and stays. The loop
        // must end at the erase, which invalidates the iterator.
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
        // Recurses up to the root and joins the names with dots: "c" under "b" under root "a"
        // gives "a.b.c".
        return String((m_parent ? std::string(m_parent->GetFullName().GetText()) + "." : std::string()).append(m_name).c_str());
    }
    IScriptAnimatixObject* GetParent(int32_t n) override { return Ancestor(n); }
    String GetParentName(int32_t n) override
    {
        // Counts as GetParent does: 0 is the direct parent, 1 its parent. Going past the root
        // gives an empty string.
        CFakeAnimatixObject* ancestor = Ancestor(n);
        return String(ancestor ? ancestor->m_name.c_str() : "");
    }
    String GetText() override { return String(text.c_str()); }
    String GetTexture() override { return String(texture.c_str()); }
    void SetText(const char* value) override { text = value ? value : ""; }
    void SetTexture(const char* value) override { texture = value ? value : ""; }
    uint32_t GetColor() override { return colour; }
    uint32_t GetStartColor() override { return startColour; }
    uint32_t GetEndColor() override { return endColour; }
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
        // Only a curve with a single key has one definite position; an empty curve or a path of
        // several keys answers zero.
        const auto keys = KeysOf(position);
        return keys.size() == 1 ? Vec3(keys[0].first, keys[0].second, 0.0f) : Vec3(0.0f, 0.0f, 0.0f);
    }
    void SetPosition(float x, float y) override { Keys(position, {{x, y}}); }
    bool IsFinal() override
    {
        // A looping object ignores time: it ends once loopsDone reaches loopsRepeat, and with
        // loopsRepeat at 0 it does not end.
        if (loop)
            return loopsRepeat > 0 && loopsDone >= loopsRepeat;
        const float l = TimelineLength();
        // With a parent 20 long, start -0.25 gives 5 and length -0.5 gives 10, so the object is
        // final past time 15, or also before 5 when reversed. Without a parent a negative start
        // counts as 0.
        const float s = start >= 0.0f ? start : (m_parent ? -start * m_parent->TimelineLength() : 0.0f);
        return time > s + l || (reversed && time < s);
    }
    void SetAlpha(float a) override { Keys(alpha, {{0.0f, a}}); }
    void SetAlphaTest(float a) override { Keys(alphaTest, {{0.0f, a}}); }
    void SetAlphaTest2(float a, float b) override { Keys(alphaTest, {{0.0f, a}, {1.0f, b}}); }
    void BlendAlpha(float from, float to) override { Keys(alpha, {{0.0f, from}, {1.0f, to}}); }
    void SetColorPosition(float v) override { Keys(colourPosition, {{0.0f, v}}); }
    // The curve holds turns rather than radians: 3.14159 is stored as about 0.5.
    void SetRotation(float radians) override { Keys(rotation, {{0.0f, radians * 0.15915494f}}); }
    void SetScale(float s) override
    {
        // The flag tells which setter came last. scaleY keeps its earlier keys here, so it has
        // meaning only while separateScale is true.
        separateScale = false;
        Keys(scale, {{0.0f, s}});
    }
    void SetScaleXY(float x, float y) override
    {
        separateScale = true;
        Keys(scale, {{0.0f, x}});
        Keys(scaleY, {{0.0f, y}});
    }
    void SetTextureUVs(float u1, float v1, float u2, float v2) override
    {
        // The key's pair is a texture coordinate (u, v) here, not a time and a value.
        Keys(uvFirst, {{u1, v1}});
        Keys(uvSecond, {{u2, v2}});
    }
    void SetColorWithAlpha(int32_t argb) override
    {
        // The top byte goes to the alpha curve and the rest to startColour: 0x80FF0000 stores
        // 0x00FF0000 and an alpha of about 0.502. endColour and colour stay as they were.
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
    // The curve getters hand out the node's own curves, so edits made through the pointer show at
    // once in the public members.
    CCurve2D* GetAlphaCurve() override { return &alpha; }
    CCurve2D* GetColorCurve() override { return &colourPosition; }
    CCurve2D* GetPositionCurve() override { return &position; }
    CCurve2D* GetRotationCurve() override { return &rotation; }
    CCurve2D* GetSpeedCurve() override { return &speed; }

private:
    // The curve holds exactly these plain keys.
    static void Keys(CCurve2D& curve, std::initializer_list<std::pair<float, float>> keys)
    {
        // Clearing first makes a setter replace the earlier keys; otherwise repeated calls would
        // pile them up, and GetPosition would stop seeing a single key.
        curve.ClearNodes();
        for (const auto& [x, y] : keys)
            curve.AddPlainKey(Vec2(x, y), false, -1.0f);
    }

    float TimelineLength() const
    {
        // Relative lengths resolve through the ancestors: -0.5 under -0.5 under a root of 20 gives
        // 10, then 5. A root with a negative length has nothing to scale and counts as 10.
        if (length >= 0.0f)
            return length;
        return m_parent ? -length * m_parent->TimelineLength() : 10.0f;
    }
    CFakeAnimatixObject* Ancestor(int32_t n)
    {
        // Starts at the direct parent, so n is the number of further steps up; a negative n takes
        // none. The walk stops with null above the root.
        CFakeAnimatixObject* object = m_parent;
        for (int32_t i = 0; i < n && object != nullptr; ++i)
            object = object->m_parent;
        return object;
    }
    CFakeAnimatixObject* Find(const char* name, bool activeOnly)
    {
        for (auto& [id, child] : m_children)
        {
            // Depth first: a child is tested before its own subtree, and that subtree before the
            // next sibling. An inactive match is passed over when activeOnly is set, but its
            // descendants are still searched. Names are compared singly, not as dotted paths, and
            // the node searched from is not tested itself.
            if (child->m_name == (name ? name : "") && (!activeOnly || child->active))
                return child.get();
            if (CFakeAnimatixObject* found = child->Find(name, activeOnly))
                return found;
        }
        return nullptr;
    }

    std::string m_name;
    // Not owned, and null for a root. A node made by AddChild is owned by this parent, so the
    // pointer holds for the node's whole life.
    CFakeAnimatixObject* m_parent;
    // Nodes are only appended and erasing keeps the order, so the ids stay ascending.
    std::vector<std::pair<int32_t, std::unique_ptr<CFakeAnimatixObject>>> m_children;
    int32_t m_nextId = 1;
};
