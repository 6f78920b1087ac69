#pragma once
// An entity's held texture named by a script path: entities that draw with
// a texture of their own (rain boxes, particle emitters) keep one reference
// in a slot. Threads: the script thread (main).

#include "core/String.h"

class CTextureRes;
template <class T>
class CResourceManager;

// Releases the slot's texture; a non-empty path then takes the texture of
// its file name (the part after the last separator) from textures (null
// manager, or a request that fails: the slot stays empty).
void ReplaceEntityTexture(CTextureRes*& slot, const String& path, CResourceManager<CTextureRes>* textures);
