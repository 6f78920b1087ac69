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

void Loop(const Handle& object)
{
    object->timeline_loop = true;
}

void KeepFinal(const Handle& object)
{
    object->timeline_keep_final_visible = 1;
}

void Hidden(const Handle& object)
{
    object->visible = object->visibleOriginal = false;
}

void AlphaKeys(const Handle& object, std::initializer_list<Vec2> keys)
{
    CCurve2D* curve = object->GetAlphaCurve();
    curve->ClearNodes();
    for (const Vec2& key : keys)
        curve->AddPlainKey(key, false, -1.0f);
}
} // namespace uitrees
