#pragma once

// Lens-flare definitions: a layout texture divided into a grid of images,
// an axis length and a list of elements, each drawing one image either along
// the line from the light to the screen centre (CLensFlareElement) or at a
// fixed screen offset (CLensFlareElementStatic). A definition is a node
// graph whose blocks are its elements. Users hold a reference while they use
// a definition (which loads its textures) and each frame ask it to queue the
// flare into the frame's lens-flare records.
//
// Threads: read on the Init thread at start-up; afterwards used only on the
// main thread. No locks.

#include "core/Vec3.h"
#include "render/LensFlareLibrary.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

#include <cstdint>

class CTextureRes;
struct SRenderFlareSprite;

// Where definitions get their textures: Acquire gives a texture with one
// reference held for the caller (the default texture when the name fails;
// never null for a name that is not empty), Release gives it back.
class ILensFlareTextures
{
public:
    virtual ~ILensFlareTextures() = default;
    virtual CTextureRes* Acquire(const String& name) = 0;
    virtual void Release(CTextureRes* texture) = 0;
    // The texture's 16-bit render handle.
    virtual uint16_t GetHandle(const CTextureRes* texture) const = 0;
};

// The world's active camera position, which fading elements measure from.
class ILensFlareCamera
{
public:
    virtual ~ILensFlareCamera() = default;
    virtual Vec3 GetCameraPosition() const = 0;
};

// Not owned; either may be null (no textures load; the camera is at the
// origin).
struct SLensFlareServices
{
    ILensFlareTextures* textures = nullptr;
    const ILensFlareCamera* camera = nullptr;
};

// The bare name a texture is fetched by: backslashes as slashes, the part
// after the last slash, cut at its last dot.
String GetLensFlareTextureName(const String& path);

class CLensFlareGraph;

class CLensFlareElementBase : public CGraphBlock
{
    CORV_REFLECTED_CLASS(CLensFlareElementBase)
public:
    ~CLensFlareElementBase() override;

    uint32_t GetColor() const override { return 0xFF7F7F7F; }
    bool CanDelete() const override { return true; }
    void SetGraph(CGraph* graph) override;
    void OnPropertyChanged(const void* field) override;

    // Copies the settings and the texture (one more reference); the owner
    // becomes null; position and selection stay.
    virtual void CopyFrom(const CLensFlareElementBase& other);
    // 4 with a texture of its own, plus the subclasses' bits.
    virtual uint32_t GetSpriteFlags() const;
    // Fills the sprite record; a plain element sits on the axis at 0.
    virtual void FillSprite(SRenderFlareSprite& sprite, const Vec3& point, uint16_t defaultTexture) const;
    virtual bool IsVisibleAt(const Vec3& point) const { (void)point; return true; }

    void LoadTexture();
    void UnloadTexture();
    CLensFlareGraph* GetOwner() const { return m_owner; }
    const CTextureRes* GetTexture() const { return m_texture; }

    String m_customTexture;
    uint32_t m_imageIndex = 0;
    float m_size = 0.1f;
    Vec3 m_color{1.0f, 1.0f, 1.0f};
    uint8_t m_glowSource = 0;
    uint8_t m_useGlow = 0;
    float m_glowStrength = 1.0f;

protected:
    static void DeclareBaseProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                      const CLensFlareElementBase& probe);
    // The image part of a caption: the index, or the texture's bare name.
    String ImageText() const;

    CTextureRes* m_texture = nullptr;  // one reference held
    CLensFlareGraph* m_owner = nullptr;
    // Where m_texture came from and goes back to (the owner's, or the copied
    // element's).
    const SLensFlareServices* m_services = nullptr;
};

class CLensFlareElement : public CLensFlareElementBase
{
    CORV_REFLECTED_CLASS(CLensFlareElement)
public:
    String GetCaption() const override;
    void CopyFrom(const CLensFlareElementBase& other) override;
    uint32_t GetSpriteFlags() const override;
    void FillSprite(SRenderFlareSprite& sprite, const Vec3& point, uint16_t defaultTexture) const override;
    bool IsVisibleAt(const Vec3& point) const override;
    // 1 up to flareFadeOutBegin from the camera, 0 from flareFadeOutEnd on;
    // equal bounds give a step at the begin distance.
    float GetFadeFactor(const Vec3& point) const;

    float m_position = 0.1f;
    uint8_t m_rotate = 0;
    uint8_t m_useFlareFadeOut = 0;
    float m_flareFadeOutBegin = 5.0f;
    float m_flareFadeOutEnd = 7.0f;
};

class CLensFlareElementStatic : public CLensFlareElementBase
{
    CORV_REFLECTED_CLASS(CLensFlareElementStatic)
public:
    String GetCaption() const override;
    void CopyFrom(const CLensFlareElementBase& other) override;
    uint32_t GetSpriteFlags() const override;
    void FillSprite(SRenderFlareSprite& sprite, const Vec3& point, uint16_t defaultTexture) const override;

    Vec2 m_position;
    uint8_t m_useFlarePositionModifier = 0;
    Vec2 m_refFlarePosition;
    float m_flareDistance = 1.0f;
};

class CLensFlareGraph : public CGraph, public ILensFlareDefinition
{
    CORV_REFLECTED_CLASS(CLensFlareGraph)
public:
    CLensFlareGraph() = default;
    // Releases the textures when still held, then deletes the elements.
    ~CLensFlareGraph() override;

    void AddRef() override;
    void Release() override;
    bool HasVisibleElement(const Vec3& point) override;
    int32_t Draw(SRenderFrameData& frame, const String& name, const Vec3& point, float intensity,
                 uint32_t kind) override;
    void OnPropertyChanged(const void* field) override;
    void AppendTextureNames(std::vector<String>& names) const override;

    void LoadTextures();
    void UnloadTextures();
    int32_t GetReferenceCount() const { return m_references; }
    // Flares queued by Draw so far.
    uint32_t GetDrawCount() const { return m_drawCount; }
    const CTextureRes* GetTexture() const { return m_textureRes; }

    // Not owned; must outlive the definition.
    void SetServices(const SLensFlareServices* services) { m_services = services; }
    const SLensFlareServices* GetServices() const { return m_services; }

    String m_texture;
    int32_t m_layoutWidth = 4;
    int32_t m_layoutHeight = 1;
    float m_length = 1.0f;

private:
    void LoadTexture();

    CTextureRes* m_textureRes = nullptr;  // one reference held
    int32_t m_references = 0;
    uint32_t m_drawCount = 0;
    const SLensFlareServices* m_services = nullptr;
};
