#pragma once

// The UI's mouse cursors as pure rules and conversions: which arrow bitmap
// a viewport height takes, which sizing cursor a resize direction shows, and
// how a bitmap with a key colour becomes a cursor. The forms manager keeps
// the handles (UIFormsManager_cursors.cpp).

#include "core/Vec2.h"
#include "platform/win/BitmapFile.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

// Cursor slots: the arrow, then the four system sizing cursors.
enum EUICursor : int32_t
{
    UI_CURSOR_ARROW = 0,
    UI_CURSOR_SIZE_NS = 1,
    UI_CURSOR_SIZE_WE = 2,
    UI_CURSOR_SIZE_NWSE = 3,
    UI_CURSOR_SIZE_NESW = 4,
    UI_CURSOR_COUNT = 5,
};

// The arrow bitmap for a viewport height in pixels: 0 below 768, 1 below
// 1024, 2 below 1200, 3 from 1200 up.
int32_t ArrowIndexForHeight(float height);

// The cursor slot for a resize direction (each axis -1, 0 or +1): the arrow
// for none, north-south for the vertical axis alone, west-east for the
// horizontal alone, north-west/south-east when x * y = 1, else
// north-east/south-west.
int32_t CursorIndexForDirection(const Vec2& direction);

// Splits the bitmap at the key colour (compared on red, green and blue;
// pixels are RGBA words, red low): the mask is opaque white where the key
// is and opaque black elsewhere; the colour bitmap is black where the key
// is and the source pixel elsewhere. An empty bitmap gives two empty ones.
void SplitBitmapMask(const win::SBitmapPixels& bitmap, uint32_t key, win::SBitmapPixels& mask,
                     win::SBitmapPixels& colour);

// The pixels a cursor is made of: the key colour fully transparent (all
// zero), every other pixel as it is.
win::SBitmapPixels CursorPixelsFromBitmap(const win::SBitmapPixels& bitmap, uint32_t key);

// A cursor from the bitmap with the key colour transparent and the hot spot
// at (hotX, hotY); null for an empty bitmap or when the window layer makes
// no cursors (SDL's dummy driver). The handle is the caller's to destroy.
win::HCURSOR BuildCursorFromBitmap(const win::SBitmapPixels& bitmap, uint32_t key, int hotX, int hotY);
