#pragma once
// What the world's Animatix panels (CEntityAnimatix) need of the 2D
// animation manager: registering a panel's object, starting and stopping its
// play, feeding it the cursor, the play's blend weight, and drawing the
// object's current frame onto the panel. The manager stands above the scene
// entities and implements this face; panels reach it through their entity
// context. The defaults are the "no manager" answers: no object is ever made
// (so a panel plays, ticks and draws nothing), no play starts, every stop
// answers false, every weight is 0.
//
// Objects: the object tree of a play is the same object the scripts reach
// as CAnimatixObject; panels only hold it and hand it back. An object that
// CreateWorldObject answers stays valid until the panel's RemoveObject,
// which drops the manager's hold and the panel's.
//
// Threads: main thread (the panels' PostTick); DrawAnimatix from where the
// visibility scene submits frame data.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec2.h"

#include <cstdint>

class CBitSet;
class CEntityAnimatix;
class CGeometryRes;
class IScriptAnimatixObject;

// One panel's drawing: DrawAnimatix's arguments, in their order.
struct SAnimatixDraw
{
    IScriptAnimatixObject* object = nullptr;
    // The renderer's render-list number (the panel's sort group).
    uint32_t renderList = 0;
    bool hud = false;
    // From canvas space (u, v, depth) to world space.
    Matrix44 matrix;
    float alpha = 1.0f;
    // The canvas rectangle (the panel's UV box, z 0).
    AABB canvasBox = AABB::Empty();
    AABB worldBox = AABB::Empty();
    bool cullTest = true;
    // With a mesh, the object is drawn onto the selected chunk groups (bits
    // of chunkGroups), each over its texture-space rectangle (min u, min v,
    // 0) to (max u, max v, 0); the count is 0 without a mesh.
    const CGeometryRes* mesh = nullptr;
    const CBitSet* chunkGroups = nullptr;
    const AABB* chunkGroupBoxes = nullptr;
    uint32_t chunkGroupBoxCount = 0;
};

class IAnimatixManager
{
public:
    // The cursor coordinate that means "no cursor".
    static constexpr float kNoCursor = 3.4028235e38f;

    virtual ~IAnimatixManager() = default;

    // Loads "\animatix\NAME.aix" into a new object registered as not
    // playing, its canvas laid over the outline (texture space); null when
    // the file cannot be read.
    virtual IScriptAnimatixObject* CreateWorldObject(const String& name, const TDynArray<Vec2>& outline)
    {
        return nullptr;
    }
    // Starts the registered object (blending in over blendIn when above 0)
    // on a canvas of that size, owned by the panel; a running play keeps
    // its id. The play id, or -1 for an object the manager does not know.
    virtual int32_t StartObject(IScriptAnimatixObject* object, float blendIn, const Vec2& canvasSize,
                                CEntityAnimatix* owner, bool sound)
    {
        return -1;
    }
    // Stops the object's sounds; time above 0 blends out over time x the
    // current weight, else the play ends now. False for an unknown object.
    virtual bool StopObject(IScriptAnimatixObject* object, float time) { return false; }
    // The cursor in canvas coordinates for the play's hover tests;
    // (kNoCursor, kNoCursor) = none.
    virtual void SetCursor(int32_t play, const Vec2& cursor) {}
    // Forgets the object and drops both holds on it.
    virtual void RemoveObject(IScriptAnimatixObject* object) {}
    // Whether the manager's update has prepared the object for drawing (its
    // draw state exists).
    virtual bool IsObjectPrepared(const IScriptAnimatixObject* object) { return false; }
    // The play's current blend weight; 0 for an id the manager does not
    // know (also once a blend-out ended the play).
    virtual float GetBlendWeight(int32_t play) { return 0.0f; }
    // Draws the object's current frame (master switch r_draw_animatix).
    virtual void DrawAnimatix(const SAnimatixDraw& draw) {}
};
