#pragma once

// The texture a control shows by name, from the UI's texture manager.

#include "core/String.h"

class CTextureRes;

// The texture of that path with one reference for the caller; null when
// there is no texture manager or no such file (the manager's default
// texture, which answers a missing name, is given back at once).
CTextureRes* LoadUITexture(const String& path);
// Gives the reference back; nothing for null.
void ReleaseUITexture(CTextureRes*& texture);
