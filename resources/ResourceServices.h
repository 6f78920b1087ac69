#pragma once

// The services every resource reaches: one record of pointers, filled by
// CResourceSystem (the program's, or a test's own) and emptied again when it
// goes away. Nothing here owns anything.

class CFileSystem;
class CMaterialCache;
class CMaterialRes;
class CCrtRandom;
class CShaderCache;
class CShaderResManager;
class CTextureRes;
class IRenderServices;
template <class T>
class CResourceManager;

struct SResourceServices
{
    IRenderServices* renderer = nullptr;
    CFileSystem* fileSystem = nullptr;
    CShaderCache* shaderCache = nullptr;
    CMaterialCache* materialCache = nullptr;
    CResourceManager<CTextureRes>* textures = nullptr;
    CShaderResManager* shaders = nullptr;
    CResourceManager<CMaterialRes>* materials = nullptr;
    // The C runtime sequence that animated textures in random mode draw from.
    CCrtRandom* random = nullptr;
};

SResourceServices& GetResourceServices();
