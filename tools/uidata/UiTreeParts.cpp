/*
 * Builds the tree builders' objects and adjusts them in place. Root, Sprite and Text start from
 * Node, which allocates the object, and then fill in further fields. The modifiers below change
 * the object behind the handle and pass that same handle on, so calls can be nested around a maker
 * or around Add.
 */
#include "tools/uidata/UiTreeParts.h"

#include "tools/uidata/AtlasBuild.h"
#include "tools/uidata/UiTrees.h"

#include "animatix/AnimatixText.h"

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
    // KeepFinal returns a reference to the temporary from Root; returning by value copies the
    // handle before that temporary dies. Callers that keep a modifier's result need a Handle of
    // their own for the same reason.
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

namespace
{
// The UI font family and the run of its committed sizes the search walks.
constexpr const char* kTextFamily = "tobrin_";
constexpr int32_t kTextSizeMin = 15;
constexpr int32_t kTextSizeMax = 25;

// lines must be at least 1, as its reciprocal becomes the font's share of the box: 2 lines give
// 0.5.
Handle Text(const char* id, const char* text, float length, const Vec2& size, const Vec2& position,
            int32_t lines)
{
    Handle object = Node(id, length);
    object->text = UniString(text);
    object->base_size = size;
    object->SetPosition(position.x, position.y);
    object->text_font = String(kTextFamily);
    // A key's name in the text shows in the ink of key caps on its cap.
    object->endColor = kKeyCapInk;
    // The font's line a share of the box's height ...
    object->text_font_auto_scale = 1.0f / float(lines);
    object->text_font_auto_scale_type = 1;
    object->text_font_auto_scale_min = kTextSizeMin;
    object->text_font_auto_scale_max = kTextSizeMax;
    // ... the height that of the lines laid out, the width the text's own.
    object->text_max_lines = lines;
    object->sprite_keep_aspect = String("y");
    return object;
}
} // namespace

Handle Label(const char* id, const char* text, float length, const Vec2& size, const Vec2& position)
{
    return Text(id, text, length, size, position, 1);
}

Handle WrappedText(const char* id, const char* text, float length, const Vec2& size, const Vec2& position,
                   int32_t lines)
{
    Handle object = Text(id, text, length, size, position, lines);
    object->text_auto_split = true;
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
    // Old keys go first, so of several AlphaKeys, FadeIn or Pulse calls on one object the last one
    // wins.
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
    // Equal ends let a loop restart without a jump: a 2 second prompt with low 0.35 peaks at 1
    // second.
    return AlphaKeys(object, {Vec2(0.0f, low), Vec2(0.5f, 1.0f), Vec2(1.0f, low)});
}

const Handle& TopLeft(const Handle& text)
{
    const Vec3 centre = text->GetPosition();
    // Moves the position from the box's centre to its corner, so size and position must be set
    // before, and a second call would shift it again. A 0.72 x 0.6 box at (0.6, 0.4) gets (0.24,
    // 0.7).
    text->SetPosition(centre.x - text->base_size.x * 0.5f, centre.y + text->base_size.y * 0.5f);
    text->anchor_horizontal = String("left");
    text->anchor_vertical = String("top");
    return text;
}
} // namespace uitrees
