#pragma once

// CCurve2D's methods whose script form differs from the curve's own: a
// 2D animation object's curve as scripts key it (AddNode) and empty it
// (Clear, the curve's ClearNodes).

class CCurve2D;

namespace ScriptApiNatives
{
// Appends the plain key (x, y): no Bezier handles, not smooth, the break
// flag as given, no position time.
void Curve2DAddNode(CCurve2D* curve, float x, float y, bool isBreak);
}
