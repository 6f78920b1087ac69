#pragma once

// A 2D animation object as scripts reach it: the methods of the script
// class CAnimatixObject, on an object of the 2D animation player's tree
// (the HUD and the menus). The player's objects derive from it; these
// defaults answer neutrally (nothing found, false, 0, "", the zero
// vector). Script instances refer to objects without owning them: the
// player keeps them alive (IScriptAnimatix::IsLive). Main thread.
//
// Curves: the setters that "make a curve constant" leave on that curve one
// key at position 0 with the value (no flags, zero tangents, weight -1).

#include <cstdint>

#include "core/String.h"
#include "core/Vec3.h"

class CCurve2D;

class IScriptAnimatixObject
{
public:
    virtual ~IScriptAnimatixObject() = default;

    // The script's bound variable "visible".
    bool visible = true;

    // ---- Timeline and playing (the player's own operations)
    virtual void ForceStart() {}
    virtual void SetStartDelta(float) {}
    virtual void ForceStartComplex(float, float, bool) {}
    virtual void ForceStartReversed(float) {}
    virtual void ForceStartWithDelta(float) {}
    virtual void SetPaused(bool) {}
    virtual void ForceStop() {}
    virtual void SetDeltaLength(float) {}
    virtual void SetAnimName(const char*) {}
    // Whether the timeline has ended: with the loop flag, a repeat count
    // above 0 reached; else the current time past start + length, or
    // (reversed) before the start.
    virtual bool IsFinal() { return false; }
    // Current time minus start time.
    virtual float GetDelta() { return 0.0f; }
    virtual bool IsReversed() { return false; }

    // ---- The tree
    // Depth-first search of the object's tree (the children, then the
    // external animation) for that name; the visible one only active
    // objects.
    virtual IScriptAnimatixObject* FindItem(const char* name) { return nullptr; }
    virtual IScriptAnimatixObject* FindItemVisible(const char* name) { return nullptr; }
    // A new child of that name, appended with the next object id.
    virtual IScriptAnimatixObject* CreateItem(const char* name) { return nullptr; }
    // Removes that child; false for null or an object that is not one of
    // its children.
    virtual bool DeleteChild(IScriptAnimatixObject* child) { return false; }
    // Removes every child.
    virtual void DeleteChildren() {}
    // The names from the root down, joined with ".".
    virtual String GetFullName() { return String(); }
    // The (n+1)-th ancestor (the parent for n <= 0); null (or "") when the
    // chain ends first.
    virtual IScriptAnimatixObject* GetParent(int32_t n) { return nullptr; }
    virtual String GetParentName(int32_t n) { return String(); }

    // ---- Look
    virtual bool IsVisible() { return false; }
    virtual void SetVisible(bool) {}
    virtual void SetVisibleOriginal(bool) {}
    virtual void SetColorFromParent(bool) {}
    virtual bool IsHovered() { return false; }
    virtual float SizeX() { return 0.0f; }
    virtual float SizeY() { return 0.0f; }
    virtual void SetSize(float width, float height) {}
    // Constant scale (clears the separate-XY flag) / x and y (sets it).
    virtual void SetScale(float) {}
    virtual void SetScaleXY(float x, float y) {}
    virtual void SetStartColor(int32_t) {}
    virtual void SetEndColor(int32_t) {}
    virtual uint32_t GetStartColor() { return 0; }
    virtual uint32_t GetEndColor() { return 0; }
    virtual uint32_t GetColor() { return 0; }
    // The start colour without its top byte; the alpha curve constant
    // (top byte / 255).
    virtual void SetColorWithAlpha(int32_t argb) {}
    virtual void SetColorPosition(float) {}
    virtual float GetAlpha() { return 0.0f; }
    virtual void SetAlpha(float) {}
    virtual void SetAlphaTest(float) {}
    // The alpha-test curve's keys (0, a) and (1, b).
    virtual void SetAlphaTest2(float a, float b) {}
    // The alpha curve's keys (0, from) and (1, to), whatever it held.
    virtual void BlendAlpha(float from, float to) {}
    virtual void SetAlphaAbsolute(bool) {}
    virtual void SetAlphaTestEnabled(bool) {}
    virtual void SetOutlineEnabled(bool) {}
    virtual void SetIntensityPower(float) {}
    // Radians; the rotation curve holds turns (r x 0.15915494).
    virtual void SetRotation(float) {}
    // The position curve's one key (x, y); GetPosition answers (x, y, 0)
    // while that curve holds exactly one key, else the zero vector.
    virtual void SetPosition(float x, float y) {}
    virtual Vec3 GetPosition() { return Vec3(0.0f, 0.0f, 0.0f); }
    // The centre and size of the current screen bounds, z 0.
    virtual Vec3 GetRectPosition() { return Vec3(0.0f, 0.0f, 0.0f); }
    virtual Vec3 GetRectSize() { return Vec3(0.0f, 0.0f, 0.0f); }
    // The two texture-coordinate curves' single keys.
    virtual void SetTextureUVs(float firstU, float firstV, float secondU, float secondV) {}
    virtual void SetTexture(const char*) {}
    virtual String GetTexture() { return String(); }
    virtual void SetText(const char*) {}
    virtual String GetText() { return String(); }
    virtual void SetTextPrintf1(const char*, const char*) {}
    virtual void SetTextPrintf2(const char*, const char*, const char*) {}
    virtual void SetTextPrintf3(const char*, const char*, const char*, const char*) {}
    virtual void SetHorizontalAnchor(const char*) {}
    virtual void SetVerticalAnchor(const char*) {}

    // ---- The curves themselves: the object's curve of that track (the
    // colour curve is the colour-position track), made empty first when
    // the track has none, so the same curve every call while the object
    // lives; owned by the object. The defaults answer null.
    virtual CCurve2D* GetAlphaCurve() { return nullptr; }
    virtual CCurve2D* GetColorCurve() { return nullptr; }
    virtual CCurve2D* GetPositionCurve() { return nullptr; }
    virtual CCurve2D* GetRotationCurve() { return nullptr; }
    virtual CCurve2D* GetSpeedCurve() { return nullptr; }
};
