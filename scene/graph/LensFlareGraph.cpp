/*
 * Implements a lens-flare definition, a graph whose blocks are the flare's elements, and turns it
 * into render data. Textures follow a count of users: the first AddRef loads the graph's texture
 * and the elements' custom ones, the last Release gives them back, and a texture property edited
 * in between is reloaded at once. Draw adds one flare to the frame, then asks each visible element
 * to fill a sprite that refers to that flare by index. An element without a loaded texture of its
 * own uses the graph's. Each Acquire is paired with a Release through the same services, which
 * therefore must outlive the graph and its elements.
 */
#include "scene/graph/LensFlareGraph.h"

#include "render/RenderFrameData.h"

#include <cmath>

// Textures are requested by bare name: "fx/flares/Ring.dds" gives "Ring". Files of the same name
// in different folders therefore give the same texture name.
String GetLensFlareTextureName(const String& path)
{
    return path.GetFileName().StripExtension();
}

// ---- Elements

CLensFlareElementBase::~CLensFlareElementBase()
{
    UnloadTexture();
}

// A graph of another kind leaves m_owner null. While a texture is held the services stay as they
// are, because it has to be released through the ones it was acquired from.
void CLensFlareElementBase::SetGraph(CGraph* graph)
{
    m_owner = dynamic_cast<CLensFlareGraph*>(graph);
    if (m_owner != nullptr && m_texture == nullptr)
        m_services = m_owner->GetServices();
}

void CLensFlareElementBase::LoadTexture()
{
    // The old texture goes back through the old services before m_services is taken anew from the
    // owner. With no custom texture the element then simply stays without one.
    UnloadTexture();
    if (m_owner != nullptr)
        m_services = m_owner->GetServices();
    if (m_customTexture.IsEmpty() || m_services == nullptr || m_services->textures == nullptr)
        return;
    m_texture = m_services->textures->Acquire(GetLensFlareTextureName(m_customTexture));
}

// Clearing the pointer makes a second call harmless, so the graph may unload an element that its
// destructor unloads again.
void CLensFlareElementBase::UnloadTexture()
{
    if (m_texture != nullptr && m_services != nullptr && m_services->textures != nullptr)
        m_services->textures->Release(m_texture);
    m_texture = nullptr;
}

// The changed property is recognised by its address. With no user of the graph nothing is loaded
// now; the first AddRef will load the new name.
void CLensFlareElementBase::OnPropertyChanged(const void* field)
{
    if (field == &m_customTexture && m_owner != nullptr && m_owner->GetReferenceCount() > 0)
        LoadTexture();
}

// Self-copy must return early, or it would drop the element's own texture. The copy belongs to no
// graph until SetGraph is called, but it takes over the services so that it can hold a texture
// meanwhile. The canvas position and the selection are not copied.
void CLensFlareElementBase::CopyFrom(const CLensFlareElementBase& other)
{
    if (&other == this)
        return;
    UnloadTexture();
    m_customTexture = other.m_customTexture;
    m_imageIndex = other.m_imageIndex;
    m_size = other.m_size;
    m_color = other.m_color;
    m_glowSource = other.m_glowSource;
    m_useGlow = other.m_useGlow;
    m_glowStrength = other.m_glowStrength;
    m_owner = nullptr;
    m_services = other.m_services;
    // Acquired again instead of copying the pointer, so that each element releases a reference of
    // its own. A source that has nothing loaded leaves the copy unloaded too.
    if (other.m_texture != nullptr && m_services != nullptr && m_services->textures != nullptr)
        m_texture = m_services->textures->Acquire(GetLensFlareTextureName(m_customTexture));
}

// Bit 4 marks a sprite with its own texture. The overrides add bit 1 for rotation or bit 2 for the
// position modifier, so a rotating element with its own texture gives 5.
uint32_t CLensFlareElementBase::GetSpriteFlags() const
{
    return m_texture != nullptr ? 4u : 0u;
}

void CLensFlareElementBase::FillSprite(SRenderFlareSprite& sprite, const Vec3& point, uint16_t defaultTexture) const
{
    (void)point;
    const uint16_t texture = m_texture != nullptr && m_services != nullptr && m_services->textures != nullptr
                                 ? m_services->textures->GetHandle(m_texture)
                                 : defaultTexture;
    // Fields the kinds below do not set stay zero: a plain element is drawn
    // on the axis at position 0.
    const uint32_t flare = sprite.flare;
    // The reset also clears the flare index that Draw put in, hence the saved copy written back
    // below.
    sprite = SRenderFlareSprite();
    sprite.flare = flare;
    sprite.texture = texture;
    sprite.image = m_imageIndex;
    sprite.size = m_size;
    // The strength counts only while useGlow is set: a colour part of 0.5 at strength 4 becomes 2,
    // otherwise it stays 0.5. Nothing limits the result to 1.
    const float glow = m_useGlow != 0 ? m_glowStrength : 1.0f;
    sprite.colour[0] = m_color.x * glow;
    sprite.colour[1] = m_color.y * glow;
    sprite.colour[2] = m_color.z * glow;
    // A virtual call, so the bits of the derived element are included.
    sprite.flags = GetSpriteFlags();
}

// The image index, or the texture's name when the element has a custom one, for use in the
// captions.
String CLensFlareElementBase::ImageText() const
{
    if (m_customTexture.IsEmpty())
        return String::Format("%u", m_imageIndex);
    return GetLensFlareTextureName(m_customTexture);
}

String CLensFlareElement::GetCaption() const
{
    return String::Format("Pos %.2f Image %s", double(m_position), ImageText().GetText());
}

// The shared fields are copied from any kind of element, the rest only if the source is of this
// kind too; otherwise they keep their present values.
void CLensFlareElement::CopyFrom(const CLensFlareElementBase& other)
{
    CLensFlareElementBase::CopyFrom(other);
    if (const auto* element = dynamic_cast<const CLensFlareElement*>(&other))
    {
        m_position = element->m_position;
        m_rotate = element->m_rotate;
        m_useFlareFadeOut = element->m_useFlareFadeOut;
        m_flareFadeOutBegin = element->m_flareFadeOutBegin;
        m_flareFadeOutEnd = element->m_flareFadeOutEnd;
    }
}

uint32_t CLensFlareElement::GetSpriteFlags() const
{
    return CLensFlareElementBase::GetSpriteFlags() | (m_rotate != 0 ? 1u : 0u);
}

// Fades linearly with the distance from camera to point: with begin 10 and end 20, distance 10
// gives 1, 15 gives 0.5 and 25 gives -0.5, clamped to 0. With the bounds swapped the element fades
// in instead: begin 20 and end 10 give 0 at distance 10 and 1 at 20. Without a camera the distance
// is measured from the origin.
float CLensFlareElement::GetFadeFactor(const Vec3& point) const
{
    const SLensFlareServices* services = m_owner != nullptr ? m_owner->GetServices() : m_services;
    const Vec3 camera = services != nullptr && services->camera != nullptr ? services->camera->GetCameraPosition()
                                                                           : Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 d = point - camera;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float span = m_flareFadeOutEnd - m_flareFadeOutBegin;
    // Equal bounds would divide by zero: a step at the begin distance.
    if (span == 0.0f)
        return distance <= m_flareFadeOutBegin ? 1.0f : 0.0f;
    const float f = 1.0f - (distance - m_flareFadeOutBegin) / span;
    // Written as a negated test so that a NaN also ends as 0 and does not reach the sprite's
    // colour.
    if (!(f >= 0.0f))
        return 0.0f;
    return f >= 1.0f ? 1.0f : f;
}

// An element faded out completely gets no sprite at all, since Draw asks this first. Without the
// fade option distance plays no part.
bool CLensFlareElement::IsVisibleAt(const Vec3& point) const
{
    return m_useFlareFadeOut == 0 || GetFadeFactor(point) != 0.0f;
}

void CLensFlareElement::FillSprite(SRenderFlareSprite& sprite, const Vec3& point, uint16_t defaultTexture) const
{
    // The base call must come first: it resets the whole sprite and would erase the fields set
    // below.
    CLensFlareElementBase::FillSprite(sprite, point, defaultTexture);
    sprite.kind = 0;
    sprite.position[0] = m_position;
    sprite.position[1] = 0.0f;
    if (m_useFlareFadeOut != 0)
    {
        // Multiplies the colour the base has already scaled by the glow, so both factors apply:
        // glow 2 at fade 0.5 leaves the colour unchanged.
        const float fade = GetFadeFactor(point);
        for (float& c : sprite.colour)
            c *= fade;
    }
}

String CLensFlareElementStatic::GetCaption() const
{
    return String::Format("Static [%.2f, %.2f] Image %s", double(m_position.x), double(m_position.y),
                          ImageText().GetText());
}

// As with the other element kind, a source of a different kind supplies only the shared fields.
void CLensFlareElementStatic::CopyFrom(const CLensFlareElementBase& other)
{
    CLensFlareElementBase::CopyFrom(other);
    if (const auto* element = dynamic_cast<const CLensFlareElementStatic*>(&other))
    {
        m_position = element->m_position;
        m_useFlarePositionModifier = element->m_useFlarePositionModifier;
        m_refFlarePosition = element->m_refFlarePosition;
        m_flareDistance = element->m_flareDistance;
    }
}

uint32_t CLensFlareElementStatic::GetSpriteFlags() const
{
    return CLensFlareElementBase::GetSpriteFlags() | (m_useFlarePositionModifier != 0 ? 2u : 0u);
}

void CLensFlareElementStatic::FillSprite(SRenderFlareSprite& sprite, const Vec3& point,
                                         uint16_t defaultTexture) const
{
    CLensFlareElementBase::FillSprite(sprite, point, defaultTexture);
    // Kind 1 marks a sprite placed by two coordinates, where kind 0 uses a single position along
    // the axis. The reference position and distance are filled in even when the modifier is off;
    // flag bit 2 tells whether it is on.
    sprite.kind = 1;
    sprite.position[0] = m_position.x;
    sprite.position[1] = m_position.y;
    sprite.reference[0] = m_refFlarePosition.x;
    sprite.reference[1] = m_refFlarePosition.y;
    sprite.distance = m_flareDistance;
}

// ---- The definition

CLensFlareGraph::~CLensFlareGraph()
{
    // Unloading walks the blocks, so it has to come before Clear deletes them. It is needed here
    // when users remain or the graph's texture is still held.
    if (m_references > 0 || m_textureRes != nullptr)
        UnloadTextures();
    Clear();
}

// The count governs the textures, not the object's life: only the step from 0 to 1 loads them, and
// further users share what is loaded.
void CLensFlareGraph::AddRef()
{
    if (m_references++ == 0)
        LoadTextures();
}

void CLensFlareGraph::Release()
{
    // A surplus call is ignored, so the count cannot go negative and make a later AddRef miss the
    // step from 0 to 1.
    if (m_references <= 0)
        return;
    if (--m_references == 0)
        UnloadTextures();
}

// Replaces only the graph's own texture; the elements keep theirs. An empty name leaves none, and
// Draw then passes handle 0 as the default.
void CLensFlareGraph::LoadTexture()
{
    if (m_textureRes != nullptr && m_services != nullptr && m_services->textures != nullptr)
        m_services->textures->Release(m_textureRes);
    m_textureRes = nullptr;
    if (!m_texture.IsEmpty() && m_services != nullptr && m_services->textures != nullptr)
        m_textureRes = m_services->textures->Acquire(GetLensFlareTextureName(m_texture));
}

void CLensFlareGraph::LoadTextures()
{
    LoadTexture();
    for (CGraphItem* block : m_blocks)
    {
        // The cast is unchecked, here and in the other loops over the blocks: every block added to
        // this graph must be a CLensFlareElementBase.
        auto* element = static_cast<CLensFlareElementBase*>(block);
        if (!element->m_customTexture.IsEmpty())
            element->LoadTexture();
    }
}

void CLensFlareGraph::UnloadTextures()
{
    if (m_textureRes != nullptr && m_services != nullptr && m_services->textures != nullptr)
        m_services->textures->Release(m_textureRes);
    m_textureRes = nullptr;
    for (CGraphItem* block : m_blocks)
        static_cast<CLensFlareElementBase*>(block)->UnloadTexture();
}

// Elements need no notice of a new graph texture, because Draw looks up the default handle on each
// call.
void CLensFlareGraph::OnPropertyChanged(const void* field)
{
    if (field == &m_texture && m_references > 0)
        LoadTexture();
}

// Adds to whatever the list already holds and does not filter repeats: a texture used by two
// elements appears twice. It works from the property values, so nothing has to be loaded.
void CLensFlareGraph::AppendTextureNames(std::vector<String>& names) const
{
    if (!m_texture.IsEmpty())
        names.push_back(GetLensFlareTextureName(m_texture));
    for (const CGraphItem* block : m_blocks)
        if (const auto* element = static_cast<const CLensFlareElementBase*>(block); !element->m_customTexture.IsEmpty())
            names.push_back(GetLensFlareTextureName(element->m_customTexture));
}

// One element is enough, so the search stops at the first. A graph without elements gives false.
bool CLensFlareGraph::HasVisibleElement(const Vec3& point)
{
    for (const CGraphItem* block : m_blocks)
        if (static_cast<const CLensFlareElementBase*>(block)->IsVisibleAt(point))
            return true;
    return false;
}

int32_t CLensFlareGraph::Draw(SRenderFrameData& frame, const String& name, const Vec3& point, float intensity,
                              uint32_t kind)
{
    (void)name;
    // Taken before the flare is appended, so it is the new flare's own place: with 3 flares in the
    // frame it is 3. The sprites store it and the caller gets it back.
    const int32_t index = int32_t(frame.flares.Count());
    SRenderFlare flare{};
    flare.position[0] = point.x;
    flare.position[1] = point.y;
    flare.position[2] = point.z;
    flare.visibility = 1.0f;
    flare.intensity = intensity;
    flare.kind = kind;
    flare.length = m_length;
    // A size of zero or less becomes 1; a negative value cast directly would turn into a huge
    // unsigned one.
    flare.layoutWidth = uint32_t(m_layoutWidth > 0 ? m_layoutWidth : 1);
    flare.layoutHeight = uint32_t(m_layoutHeight > 0 ? m_layoutHeight : 1);
    frame.flares.PushBack(flare);
    ++m_drawCount;

    const uint16_t defaultTexture =
        m_textureRes != nullptr && m_services != nullptr && m_services->textures != nullptr
            ? m_services->textures->GetHandle(m_textureRes)
            : 0;
    for (const CGraphItem* block : m_blocks)
    {
        const auto* element = static_cast<const CLensFlareElementBase*>(block);
        if (!element->IsVisibleAt(point))
            continue;
        // Each sprite goes into exactly one list, and glowSource wins when useGlow is set as well.
        // Within a list the sprites keep the order of the blocks.
        const EFlareSpriteList list = element->m_glowSource != 0 ? FLARE_SPRITES_GLOW_SOURCE
                                      : element->m_useGlow != 0  ? FLARE_SPRITES_GLOW
                                                                 : FLARE_SPRITES_OVERLAY;
        SRenderFlareSprite sprite{};
        sprite.flare = uint32_t(index);
        element->FillSprite(sprite, point, defaultTexture);
        frame.flareSprites[list].PushBack(sprite);
    }
    return index;
}

// ---- Declarations

void CLensFlareElementBase::DeclareBaseProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                                  const CLensFlareElementBase& p)
{
    // Comes first so that editorPos leads the property list of every element kind; the derived
    // kinds add their own after these.
    DeclareItemProperties(description, registry, p);
    description.Declare(registry, "customTexture", FieldOffset(p, &p.m_customTexture), "String",
                        PROPERTY_FLAG_TEXTURE);
    description.Declare(registry, "imageIndex", FieldOffset(p, &p.m_imageIndex), "UInt");
    description.Declare(registry, "size", FieldOffset(p, &p.m_size), "Float", 0, MakeFloatRange(0.0f, 3.0f));
    description.Declare(registry, "color", FieldOffset(p, &p.m_color), "Vec3", PROPERTY_FLAG_COLOR);
    description.Declare(registry, "glowSource", FieldOffset(p, &p.m_glowSource), "Bool");
    description.Declare(registry, "useGlow", FieldOffset(p, &p.m_useGlow), "Bool");
    description.Declare(registry, "glowStrength", FieldOffset(p, &p.m_glowStrength), "Float", 0,
                        MakeFloatRange(0.0f, 10.0f));
}

void CLensFlareElementBase::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CLensFlareElementBase p;
    DeclareBaseProperties(description, registry, p);
}

void CLensFlareElement::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    // A default object from which the field offsets are measured. It has to be of the class being
    // described, since the base declarations measure on it too.
    const CLensFlareElement p;
    DeclareBaseProperties(description, registry, p);
    description.Declare(registry, "position", FieldOffset(p, &p.m_position), "Float", 0,
                        MakeFloatRange(-3.0f, 3.0f));
    description.Declare(registry, "rotate", FieldOffset(p, &p.m_rotate), "Bool");
    description.Declare(registry, "useFlareFadeOut", FieldOffset(p, &p.m_useFlareFadeOut), "Bool");
    description.Declare(registry, "flareFadeOutBegin", FieldOffset(p, &p.m_flareFadeOutBegin), "Float", 0,
                        MakeFloatRange(0.0f, 30.0f));
    description.Declare(registry, "flareFadeOutEnd", FieldOffset(p, &p.m_flareFadeOutEnd), "Float", 0,
                        MakeFloatRange(0.0f, 30.0f));
}

void CLensFlareElementStatic::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CLensFlareElementStatic p;
    DeclareBaseProperties(description, registry, p);
    // The same property name as in CLensFlareElement but of another type: a Vec2 here, a Float
    // there.
    description.Declare(registry, "position", FieldOffset(p, &p.m_position), "Vec2", 0,
                        MakeVec2Range(-1.5f, 1.5f));
    description.Declare(registry, "useFlarePositionModifier", FieldOffset(p, &p.m_useFlarePositionModifier),
                        "Bool");
    description.Declare(registry, "refFlarePosition", FieldOffset(p, &p.m_refFlarePosition), "Vec2", 0,
                        MakeVec2Range(-1.5f, 1.5f));
    description.Declare(registry, "flareDistance", FieldOffset(p, &p.m_flareDistance), "Float", 0,
                        MakeFloatRange(0.0f, 3.0f));
}

// The graph is not an item itself, so it declares no editorPos. The range of 1 to 5 for the layout
// matches the lower limit that Draw enforces.
void CLensFlareGraph::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CLensFlareGraph p;
    description.Declare(registry, "texture", FieldOffset(p, &p.m_texture), "String", PROPERTY_FLAG_TEXTURE);
    description.Declare(registry, "layoutWidth", FieldOffset(p, &p.m_layoutWidth), "Int", 0, MakeIntRange(1, 5));
    description.Declare(registry, "layoutHeight", FieldOffset(p, &p.m_layoutHeight), "Int", 0,
                        MakeIntRange(1, 5));
    description.Declare(registry, "length", FieldOffset(p, &p.m_length), "Float", 0, MakeFloatRange(0.0f, 5.0f));
}
