#include "tools/uidata/UiTreeParts.h"

#include "tools/uidata/AtlasBuild.h"
#include "tools/uidata/UiTrees.h"

namespace uitrees
{
Handle Node(const char* id, float length)
{
    Handle object(new CAnimatixObject(String(id)));
    object->timelineLength = object->timelineLengthOriginal = length;
    return object;
}

Handle Root(float length)
{
    Handle root = Node((std::string("made by ") + kUiDataTool).c_str(), length);
    root->atlas = String(kUiAtlasName);
    return root;
}

Handle HeldRoot(float length)
{
    return KeepFinal(Root(length));
}

Handle Add(const Handle& parent, const Handle& child)
{
    parent->AddChild(child);
    return child;
}

Handle Sprite(const char* id, const char* sprite, float length, const Vec2& size, const Vec2& position)
{
    Handle object = Node(id, length);
    object->sprite = String(sprite);
    object->base_size = size;
    object->SetPosition(position.x, position.y);
    return object;
}

Handle Label(const char* id, const char* text, float length, const Vec2& size, const Vec2& position)
{
    Handle object = Node(id, length);
    object->text = UniString(text);
    object->text_font = String("tobrin_30");
    object->base_size = size;
    object->SetPosition(position.x, position.y);
    return object;
}

const Handle& Loop(const Handle& object)
{
    object->timeline_loop = true;
    return object;
}

const Handle& KeepFinal(const Handle& object)
{
    object->timeline_keep_final_visible = 1;
    return object;
}

const Handle& Hidden(const Handle& object)
{
    object->visible = object->visibleOriginal = false;
    return object;
}

const Handle& AlphaKeys(const Handle& object, std::initializer_list<Vec2> keys)
{
    CCurve2D* curve = object->GetAlphaCurve();
    curve->ClearNodes();
    for (const Vec2& key : keys)
        curve->AddPlainKey(key, false, -1.0f);
    return object;
}

const Handle& FadeIn(const Handle& object, float alpha)
{
    return AlphaKeys(object, {Vec2(0.0f, 0.0f), Vec2(1.0f, alpha)});
}

const Handle& Pulse(const Handle& object, float low)
{
    return AlphaKeys(object, {Vec2(0.0f, low), Vec2(0.5f, 1.0f), Vec2(1.0f, low)});
}
} // namespace uitrees
