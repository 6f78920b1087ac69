#pragma once

// The parts of a window's kept drawing (UIWindow_kept.cpp) that the
// window's own files share: what a content draw reads of the window and its
// surroundings, and what the window keeps of its last content draw. Main
// thread only, like the window.

#include "core/DynArray.h"
#include "core/Vec2.h"
#include "render/draw/LineRender.h"
#include "ui/UIWindow.h"

class CUIItem;
class CUIWindowSkin;

// Everything of the window, its skin, the screen and the forms manager that
// a content draw reads. The echo's offset is not among them: the echo is
// copied anew every frame from the content's records. An element in the content reads its window's
// activity, the skin and the pointer (hover); the layout counter moves at
// every layout change below the window, the chain epoch at every change of
// the element tree anywhere.
struct SContentDrawKey
{
    Vec2 position;
    Vec2 size;
    SLineClipRect clip;
    float alpha = 1.0f;
    bool active = false;
    bool highlight = false;
    const CUIWindowSkin* skin = nullptr;
    uint64_t skinDigest = 0;
    float screenHeight = 0.0f;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    Vec2 pointer;
    int32_t layoutCounter = 0;
    uint32_t chainEpoch = 0;
    int32_t debugForms = 0;
    // The fonts' state (CFontManager::GetGeneration): every text drawn reads it.
    uint64_t fontGeneration = 0;

    bool operator==(const SContentDrawKey& other) const
    {
        return position == other.position && size == other.size && clip.left == other.clip.left &&
               clip.top == other.clip.top && clip.right == other.clip.right && clip.bottom == other.clip.bottom &&
               alpha == other.alpha && active == other.active && highlight == other.highlight &&
               skin == other.skin && skinDigest == other.skinDigest &&
               screenHeight == other.screenHeight && outputWidth == other.outputWidth &&
               outputHeight == other.outputHeight && pointer == other.pointer &&
               layoutCounter == other.layoutCounter && chainEpoch == other.chainEpoch &&
               debugForms == other.debugForms && fontGeneration == other.fontGeneration;
    }
};

// Everything a caption's text draw (CUIWindow::DrawText: the echo's copy,
// then the caption) reads but the caption's text and font. The text snaps to whole pixels, so the places
// count only as the whole pixels below them: the echo's offset moves by
// fractions of a pixel nearly every frame and the caption's echo still
// comes out the same while its pixel stays.
struct SCaptionDrawKey
{
    Vec2 pixels;
    Vec2 echoPixels;
    bool echo = false;
    uint32_t colour = 0;
    float echoAlphaFactor = 0.0f;
    float textAlpha = 1.0f;
    float linesAlpha = 1.0f;
    bool clipEnabled = false;
    SLineClipRect clip;
    uint64_t fontGeneration = 0;
    float screenHeight = 0.0f;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;

    bool operator==(const SCaptionDrawKey& other) const
    {
        return pixels == other.pixels && echo == other.echo && (!echo || echoPixels == other.echoPixels) &&
               colour == other.colour && echoAlphaFactor == other.echoAlphaFactor && textAlpha == other.textAlpha &&
               linesAlpha == other.linesAlpha && clipEnabled == other.clipEnabled &&
               (!clipEnabled || (clip.left == other.clip.left && clip.top == other.clip.top &&
                                 clip.right == other.clip.right && clip.bottom == other.clip.bottom)) &&
               fontGeneration == other.fontGeneration && screenHeight == other.screenHeight &&
               outputWidth == other.outputWidth && outputHeight == other.outputHeight;
    }
};

// The caption's text and font are compared with the window's own, not
// copied into each frame's key (a copy takes the handle lock).
struct CUIWindow::SKeptCaption
{
    SLineKeptRecords records;
    SCaptionDrawKey key;
    UniString caption;
    String font;
};

// The echo's offset in the whole pixels its copy moves by.
Vec2 EchoPixels(const Vec2& offset);

struct CUIWindow::SKeptContent
{
    SLineKeptRecords records;
    SContentDrawKey key;
    // The same records with the echo's copy beneath them, and the whole
    // pixels the copy was moved by; not kept while none is.
    SLineKeptRecords withEcho;
    Vec2 echoPixels;
    // The elements the kept draw drew (CUIItem::NoteDrawn), in draw order.
    // Plain pointers: an element leaves the tree (moving the chain epoch,
    // so the key no longer matches) before it can be destroyed, and the
    // key is compared before they are read.
    TDynArray<CUIItem*> noted;
};
