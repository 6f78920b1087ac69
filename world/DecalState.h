#pragma once
// What every decal carries: CDecalInfo, the scripts' description of a decal
// (a plain record with the scripts' defaults; the script API binds it), and
// SDecalState, the texture set, texture transform, animation, emissive fade
// and visibility that world decals (EntityDecal.h) and skinned decals
// (DecalManager.h) hold and the decal renderer reads.
//
// Threads: a state is initialised on the main thread; its owner updates it
// (world decals in their post-tick job, skinned decals in the manager's
// update on the main thread).

#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>

class CTextureRes;
template <class T>
class CResourceManager;

enum EDecalType : int32_t
{
    EDT_Standard = 0,
    EDT_AnimatedAlphaTest = 1,
    EDT_UVScroll = 2,
};

struct CDecalInfo
{
    // Base texture name; the textures are name + "_d", "_s", "_e", "_x"/"_n".
    String name;
    // Cube texture name; empty for none.
    String envMapName;
    float m_sizeX = 0.1f;
    float m_sizeY = 0.1f;
    float m_imageSizeX = 0.1f;
    float m_imageSizeY = 0.1f;
    float m_centerX = 0.5f;
    float m_centerY = 0.5f;
    float m_alphaTestRefVal = 0.04f;
    float m_envMapMultiplier = 1.0f;
    int64_t m_envMapSource = 0;
    float m_emissiveMultiplier = 1.0f;
    float m_emissiveBlendOutTime = 2.5f;
    float m_emissiveBlendOutDelay = 0.0f;
    float m_animationTime = 1.0f;
    float m_animationExponent = 1.0f;
    float m_upX = 0.0f;
    float m_upY = 0.0f;
    float m_upZ = 1.0f;
    int64_t m_type = EDT_Standard;
    bool m_randomizeRotation = true;
    bool m_useNormal = true;
    bool m_ignoreEmissive = false;
    bool m_randomHorizontalFlip = false;
    bool m_useAngleFadeOut = true;
    bool m_DecalGenerateBloodFootsteps = false;

    // The scripts' "SetDirection": a fixed up direction.
    void SetDirection(const Vec3& up)
    {
        m_upX = up.x;
        m_upY = up.y;
        m_upZ = up.z;
        m_randomizeRotation = false;
    }
};

// Where the decal textures come from (any thread that builds decals; the
// program's is CDecalTextureSource over the texture manager).
class IDecalTextureSource
{
public:
    virtual ~IDecalTextureSource() = default;
    // The texture of that name with one reference for the caller; null when
    // it is missing (the texture manager would answer its default).
    virtual CTextureRes* Find(const String& name) = 0;
    // The renderer's default cube texture with one reference; null for none.
    virtual CTextureRes* GetDefaultCube() = 0;
    virtual void AddReference(CTextureRes* texture) = 0;
    virtual void Release(CTextureRes* texture) = 0;
};

// The texture manager's textures (null manager: none at all) and the
// renderer's default cube (null: none).
class CDecalTextureSource : public IDecalTextureSource
{
public:
    CDecalTextureSource(CResourceManager<CTextureRes>* textures, CTextureRes* defaultCube)
        : m_textures(textures), m_defaultCube(defaultCube)
    {
    }
    CTextureRes* Find(const String& name) override;
    CTextureRes* GetDefaultCube() override;
    void AddReference(CTextureRes* texture) override;
    void Release(CTextureRes* texture) override;

private:
    CResourceManager<CTextureRes>* m_textures;
    CTextureRes* m_defaultCube;
};

enum EDecalTexture : uint32_t
{
    DT_DIFFUSE,
    DT_SPECULAR,
    DT_EMISSIVE,
    DT_NORMAL,
    DT_ENVIRONMENT,
    DT_COUNT
};

struct SDecalState
{
    Vec2 uvScale{0.0f, 0.0f};
    Vec2 uvOffset{0.0f, 0.0f};
    Vec2 scrollStart{0.0f, 0.0f};
    Vec2 scrollEnd{0.0f, 0.0f};
    // One reference each (null: none).
    CTextureRes* textures[DT_COUNT] = {};
    int32_t envSource = 0;
    float emissiveFadeRate = 0.0f;
    float emissiveDelay = 0.0f;
    float emissive = 1.0f;
    // 1 fully visible, 0 gone; the renderer scales the decal by it.
    float visibility = 1.0f;
    float alphaTestRef = 0.04f;
    float envMultiplier = 1.0f;
    float animationTime = 0.0f;
    float animationExponent = 0.0f;
    float animationSpeed = 0.0f;
    float animationProgress = 0.0f;
    uint8_t paused = 0;
    // The normal texture is the combined normal-and-height one.
    uint8_t displacement = 0;
    int32_t type = EDT_Standard;

    // Sets the state from the description and the surface normal at the
    // hit (a scroll runs at the speed of the normal's horizontal length),
    // then loads the textures.
    void Init(const CDecalInfo& info, const Vec3& normal, IDecalTextureSource& source);
    // The five textures with their fallbacks ("blank_d", "blank_s",
    // "blank_e", "blank_n", "black_cube").
    void LoadTextures(const CDecalInfo& info, IDecalTextureSource& source);
    // Advances the animation (unless paused) and the emissive fade by the
    // game time step.
    void Update(float timeStep);
    // Drops the five references.
    void ReleaseTextures(IDecalTextureSource& source);
    // One more reference to each texture (a copied decal).
    void AddTextureReferences(IDecalTextureSource& source);
    // "PauseAnimation" sets paused to value > 0 and answers 1; any other
    // name answers -1.
    int32_t Command(const String& name, float value);
};
