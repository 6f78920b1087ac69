#pragma once

#include "resources/TextureRect.h"

#include "core/String.h"

// Where pad button pictures come from when a UI atlas is configured.
class IPadPictureAtlas
{
public:
    virtual ~IPadPictureAtlas() = default;
    // Fills texture, UV rectangle and size of a named entry of the atlas;
    // false when the atlas or the entry is missing.
    virtual bool FindEntry(const String& atlas, const String& entry, CTextureRect& out) = 0;
};
