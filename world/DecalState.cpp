/*
 * Fills and runs the texture, scroll, alpha-test and emissive state of a decal. Init copies the
 * description, derives the scroll and fade values, then loads the textures, after which Update
 * moves the animation and the fade forward step by step. Each texture slot owns one reference from
 * the source, so a state is paired with ReleaseTextures at its end and with AddTextureReferences
 * after a copy.
 */
#include "world/DecalState.h"

#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
String Suffixed(const String& name, const char* suffix) { return String((std::string(name.GetText()) + suffix).c_str()); }

// The named texture, else the fallback's (which may be missing too: null).
CTextureRes* FindOr(IDecalTextureSource& source, const String& name, const char* fallback)
{
    // An extra lookup happens only on a miss, so a single reference is taken either way.
    CTextureRes* found = source.Find(name);
    return found != nullptr ? found : source.Find(String(fallback));
}
} // namespace

CTextureRes* CDecalTextureSource::Find(const String& name)
{
    if (m_textures == nullptr)
        return nullptr;
    CTextureRes* texture = m_textures->Get(CPath(name));
    // The manager answers a missing name with its default texture. That reference is given back
    // and null returned, so that FindOr and LoadTextures can go on to their own fallbacks.
    if (texture != nullptr && texture == m_textures->GetDefault())
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

CTextureRes* CDecalTextureSource::GetDefaultCube()
{
    if (m_defaultCube != nullptr)
        m_defaultCube->AddRef(false);
    return m_defaultCube;
}

void CDecalTextureSource::AddReference(CTextureRes* texture)
{
    if (texture != nullptr)
        texture->AddRef(false);
}

void CDecalTextureSource::Release(CTextureRes* texture)
{
    if (texture != nullptr)
        texture->Release();
}

void SDecalState::Init(const CDecalInfo& info, const Vec3& normal, IDecalTextureSource& source)
{
    type = int32_t(info.m_type);
    // The animated kind ignores the described threshold and starts at 0.96, the value Update
    // computes for progress 0 with a positive exponent.
    alphaTestRef = info.m_type == EDT_AnimatedAlphaTest ? 0.96f : info.m_alphaTestRefVal;
    envMultiplier = info.m_envMapMultiplier;
    envSource = int32_t(info.m_envMapSource);
    animationTime = info.m_animationTime;
    animationExponent = info.m_animationExponent;
    // A floor normal (0, 0, 1) gives speed 0 and no scroll; a wall normal (1, 0, 0) gives full
    // speed.
    animationSpeed = info.m_type == EDT_UVScroll ? std::sqrt(normal.x * normal.x + normal.y * normal.y) : 1.0f;
    emissive = info.m_emissiveMultiplier;
    // Emissive lost per second: 1.0 over 2.5 seconds gives 0.4. The lower bound keeps a zero time
    // from dividing by zero.
    emissiveFadeRate = info.m_emissiveMultiplier / std::max(info.m_emissiveBlendOutTime, 0.001f);
    emissiveDelay = info.m_emissiveBlendOutDelay;
    const float sx = info.m_sizeX / info.m_imageSizeX;
    const float sy = info.m_sizeY / info.m_imageSizeY;
    uvScale = Vec2(sx, sy);
    // With size 0.1, image size 0.2 and centre 0.25, the scale is 0.5, the start 0.375 and the end
    // 0.125: the end mirrors the centre.
    scrollStart = Vec2(0.5f - info.m_centerX * sx, 0.5f - info.m_centerY * sy);
    uvOffset = scrollStart;
    scrollEnd = Vec2(0.5f - (1.0f - info.m_centerX) * sx, 0.5f - (1.0f - info.m_centerY) * sy);
    // Comes last because it may set envMultiplier to 0, which the copy above would undo.
    LoadTextures(info, source);
}

// Overwrites the slots without releasing them, so the state must hold no references on entry.
void SDecalState::LoadTextures(const CDecalInfo& info, IDecalTextureSource& source)
{
    textures[DT_DIFFUSE] = FindOr(source, Suffixed(info.name, "_d"), "blank_d");
    textures[DT_SPECULAR] = FindOr(source, Suffixed(info.name, "_s"), "blank_s");
    textures[DT_EMISSIVE] = info.m_ignoreEmissive ? source.Find(String("blank_e"))
                                                  : FindOr(source, Suffixed(info.name, "_e"), "blank_e");
    if (info.envMapName.Length() == 0)
    {
        textures[DT_ENVIRONMENT] = source.GetDefaultCube();
        if (info.m_envMapSource == 0)
            envMultiplier = 0.0f;
    }
    else
    {
        // A named cube keeps the multiplier, even when the default cube has to stand in for it.
        textures[DT_ENVIRONMENT] = source.Find(info.envMapName);
        if (textures[DT_ENVIRONMENT] == nullptr)
            textures[DT_ENVIRONMENT] = source.GetDefaultCube();
    }
    if (textures[DT_ENVIRONMENT] == nullptr)
        textures[DT_ENVIRONMENT] = source.Find(String("black_cube"));

    displacement = 0;
    textures[DT_NORMAL] = nullptr;
    if (info.m_useNormal)
    {
        // The "_x" texture wins over "_n", and displacement tells the reader which one the slot
        // holds.
        textures[DT_NORMAL] = source.Find(Suffixed(info.name, "_x"));
        if (textures[DT_NORMAL] != nullptr)
            displacement = 1;
        else
            textures[DT_NORMAL] = FindOr(source, Suffixed(info.name, "_n"), "blank_n");
    }
}

void SDecalState::Update(float timeStep)
{
    // Pausing stops only this progress; the emissive fade below runs on.
    if (paused == 0)
        animationProgress = std::min(1.0f, animationProgress + timeStep * animationSpeed / std::max(animationTime, 0.001f));
    // With progress 0.5 and exponent 2, a is 0.25 and the alpha reference 0.96 * 0.75 + 0.04 *
    // 0.25 = 0.73.
    const float a = std::pow(animationProgress, animationExponent);
    const float b = 1.0f - a;
    if (type == EDT_AnimatedAlphaTest)
        alphaTestRef = 0.96f * b + 0.04f * a;
    else if (type == EDT_UVScroll)
        uvOffset = scrollStart * b + scrollEnd * a;
    emissiveDelay = std::max(0.0f, emissiveDelay - timeStep);
    // The clamp above yields exactly 0, so the comparison is reliable.
    if (emissiveDelay == 0.0f)
        emissive = std::max(0.0f, emissive - timeStep * emissiveFadeRate);
}

void SDecalState::ReleaseTextures(IDecalTextureSource& source)
{
    // Taken by reference so that the slot itself is cleared; a second call then finds only nulls.
    for (CTextureRes*& texture : textures)
    {
        source.Release(texture);
        texture = nullptr;
    }
}

// A member-wise copy duplicates the pointers without counting them, so this must run on the copy
// before either state releases.
void SDecalState::AddTextureReferences(IDecalTextureSource& source)
{
    for (CTextureRes* texture : textures)
        source.AddReference(texture);
}

int32_t SDecalState::Command(const String& name, float value)
{
    if (std::string(name.GetText()) != "PauseAnimation")
        return -1;
    paused = value > 0.0f ? 1 : 0;
    return 1;
}
