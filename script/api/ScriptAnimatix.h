#pragma once

// What the CAnimatix and CAnimatixObject natives reach of the 2D animation
// player: its plays by id, its cached files and the objects it keeps alive.
// Paths arrive built ("\animatix\NAME.aix"). The default plays nothing:
// Start answers -1, every call on a play id does nothing and the ones with
// a result answer false, and no object is live. The player installs its
// adapter on the script API's state. Main thread.

#include <cstdint>

#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "script/api/ScriptApiClasses.h"

class IScriptAnimatix
{
public:
    using Object = API_CLASS(CAnimatixObject);

    virtual ~IScriptAnimatix() = default;

    // Loads and caches the file once.
    virtual void PreLoad(const String& path) {}
    // A new play id (never one used before in the run), or -1 when the file
    // cannot be played. blendIn above 0 blends the play in over that time.
    virtual int32_t Start(const String& path, float blendIn, float order, bool flag, bool safeRegion) { return -1; }
    // blendOut above 0 fades the play out; false for an id not playing.
    virtual bool Stop(int32_t play, float blendOut) { return false; }
    virtual void SetPaused(int32_t play, bool paused) {}
    virtual void SetPosition(int32_t play, float x, float y) {}
    virtual void SetSize(int32_t play, float width, float height) {}
    virtual bool SetAlpha(int32_t play, float alpha) { return false; }
    virtual void SetUseEngineTime(int32_t play, bool engineTime) {}
    virtual void SetDrawInVideo(int32_t play, bool draw) {}
    virtual bool SetDrawInPause(int32_t play, bool draw) { return false; }
    virtual bool SetCaptureKeys(int32_t play, bool capture) { return false; }
    virtual void SetSoundEnabled(int32_t play, bool enabled) {}
    virtual void SetSoundRange(int32_t play, float range) {}
    virtual void SetAllowOnlyOneSound(int32_t play, bool only) {}
    virtual void SetStereoDepthCrosshair(int32_t play) {}
    virtual void SetStereoDist(int32_t play, float distance) {}
    // Stores the script's id on the play and hands it the cursor.
    virtual bool SetSquirrelId(int32_t play, int32_t scriptId, const Vec2& cursor) { return false; }
    // A property of a named object of the play, from text.
    virtual bool SetProperty(int32_t play, const String& item, const String& property, const String& value)
    {
        return false;
    }
    // Collects the distinct texture names of the file; their number.
    virtual int32_t CountUsedTextures(const String& path) { return 0; }
    // The names of the last collection (index below the count).
    virtual uint32_t GetUsedTextureCount() const { return 0; }
    virtual String GetUsedTexture(uint32_t index) const { return String(); }
    // The cursor in the play's coordinates.
    virtual Vec3 GetCursorPosition(int32_t play) { return Vec3(0.0f, 0.0f, 0.0f); }

    // The object of a play id; null when the id is not playing.
    virtual Object* GetById(int32_t play) { return nullptr; }
    // Whether the object is one the player keeps alive now.
    virtual bool IsLive(const Object* object) const { return false; }
};
