#pragma once

// Small makers of objects for the tree builders. Positions and sizes are
// fractions of the parent (x right, y up); lengths are seconds.

#include <initializer_list>

#include "animatix/AnimatixObject.h"
#include "core/Vec2.h"

namespace uitrees
{
using Handle = CAnimatixObject::Handle;

// An object with its timeline length stated (a missing one would end it at
// once).
Handle Node(const char* id, float length);
// A root: the atlas handed down to the tree and the id naming the tool.
Handle Root(float length);
// A root that keeps its final state once its timeline has run (the
// overlays and screens the engine updates at an ever-growing time).
Handle HeldRoot(float length);
// child added under parent; child returned.
Handle Add(const Handle& parent, const Handle& child);

Handle Sprite(const char* id, const char* sprite, float length, const Vec2& size, const Vec2& position);
// Texts are drawn at their font's proportions and at one texel a pixel:
// the engine picks the UI family's size whose line fits the box's share
// (the largest committed size at most; every size between the smallest and
// the largest is a committed font, so its search never measures one that
// falls back), and the object takes the laid-out text's own size, centred
// on position. The box is then the room the text may take, not a shape it
// is stretched to.
// One line whose font is as tall as the box.
Handle Label(const char* id, const char* text, float length, const Vec2& size, const Vec2& position);
// A text wrapped at the box's width, lines lines of it as tall as the box.
Handle WrappedText(const char* id, const char* text, float length, const Vec2& size, const Vec2& position,
                   int32_t lines);

// Each returns the object it changes.
// Loops the object's timeline.
const Handle& Loop(const Handle& object);
// The object keeps its final state visible once its timeline ends.
const Handle& KeepFinal(const Handle& object);
// The object starts hidden (a script or the engine starts it).
const Handle& Hidden(const Handle& object);
// An alpha track through the keys (time fraction, alpha).
const Handle& AlphaKeys(const Handle& object, std::initializer_list<Vec2> keys);
// Blends in from 0 to alpha over the whole timeline.
const Handle& FadeIn(const Handle& object, float alpha);
// Pulses between low and full alpha once a timeline (a looping prompt).
const Handle& Pulse(const Handle& object, float low);
// A text made by Label or WrappedText starts at the left-top corner of its
// box instead of standing in its middle.
const Handle& TopLeft(const Handle& text);
} // namespace uitrees
