#pragma once

// What the extras pages (the credits roll and the artbook) reach of the
// running program beside the menu manager's other services: the music of
// the credits, the input queue the end-of-game credits open again, the 2D
// animation that asks for a key, and the artbook's pictures. Every member
// has a neutral default (no sound engine, no animation player, no
// pictures), filled by the program and faked by the tests. Main thread only.

#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec4.h"

#include <cstdint>

class IGameMenuExtras
{
public:
    virtual ~IGameMenuExtras() = default;

    // ---- Music
    // A sound engine exists.
    virtual bool HasSoundEngine() { return false; }
    // Pauses or resumes the "music" category, and "gui" with it when gui is
    // set.
    virtual void SetMusicPaused(bool pause, bool gui) {}
    // Plays the event once without a position at that volume; false (and
    // no volume set) when it cannot be played.
    virtual bool PlayMusic(const String& event, float volume) { return false; }
    // Stops every playing instance of the event.
    virtual void StopSoundByName(const String& event) {}

    // ---- Input
    // Input events flow again and the ones queued meanwhile are dropped.
    virtual void UnblockInputEvents() {}

    // ---- 2D animations (play ids; -1 is none, and every call on it does
    // nothing)
    // Starts the animation drawn on engine time, while paused and over
    // videos; its play id.
    virtual int32_t StartOverlayAnimation(const String& name, float blendIn, float order) { return -1; }
    // Shows or hides the play's object of that name (nothing when missing).
    virtual void SetObjectVisible(int32_t playId, const String& object, bool visible) {}
    virtual void StopAnimation(int32_t playId, float blendOut) {}

    // The screen area the game picture fills in the window (x and y
    // offset, width, height in pixels); all 0: the application's viewport
    // from the top-left corner.
    virtual Vec4 GetScreenArea() { return Vec4(); }

    // ---- Pictures (handles; 0 is none, and every call on it does nothing)
    // Asks for the texture of the file; a handle holding one reference, 0
    // when there is no texture manager.
    virtual uint32_t RequestPicture(const String& fileName) { return 0; }
    // The picture can be drawn now.
    virtual bool IsPictureReady(uint32_t picture) { return false; }
    // Gives the handle's reference back.
    virtual void ReleasePicture(uint32_t picture) {}
    // Draws the picture stretched over the rectangle (screen pixels, y
    // down) in the colour, on the 2D layer of full-screen pictures.
    virtual void DrawPicture(uint32_t picture, uint32_t colour, const Vec2& corner, const Vec2& opposite) {}
};
