/*
 * Adds script points to a 2D curve as plain keys.
 */
#include "script/api/ScriptApiCurve2D.h"

#include "core/curves/Curve2D.h"

namespace ScriptApiNatives
{
void Curve2DAddNode(CCurve2D* curve, float x, float y, bool isBreak) { curve->AddPlainKey(Vec2(x, y), isBreak, -1.0f); }
}
