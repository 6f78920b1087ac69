/*
 * Answers each decal texture request by building a short-lived source over the texture manager and
 * default cube installed at that moment, then forwarding the one call to it.
 */
#include "program/ResourceDecalTextures.h"

#include "render/Renderer.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSystem.h"

CDecalTextureSource CResourceDecalTextures::Current()
{
    // The cube stays null until a resource system exists; the textures service is passed on either
    // way.
    CResourceSystem* system = GetResourceSystem();
    CTextureRes* cube = system != nullptr
                            ? system->resourceSet.GetNamedTexture(CRenderer::BuiltinTextureIndex("black_cube"))
                            : nullptr;
    return CDecalTextureSource(GetResourceServices().textures, cube);
}

CTextureRes* CResourceDecalTextures::Find(const String& name) { return Current().Find(name); }

CTextureRes* CResourceDecalTextures::GetDefaultCube() { return Current().GetDefaultCube(); }

void CResourceDecalTextures::AddReference(CTextureRes* texture) { Current().AddReference(texture); }

void CResourceDecalTextures::Release(CTextureRes* texture) { Current().Release(texture); }
