#pragma once

// CAnimatixAtlas: one texture with named rectangles in it, read from a
// description below the data folder's "\textures\" folder. ".tai" lines give
// a rectangle in texture coordinates, ".hat" lines in texels (after a
// "Texture" line that names the texture and so its size). Entry keys and the
// texture name are file titles; look-ups are case-sensitive. Only the
// manager makes atlases (CAnimatixManager::GetAtlas), loads each once and
// caches it, also when the load failed. A description that cannot be read
// leaves a partly or wholly empty atlas, which users treat like a missing
// entry; lines left out and a load that stops early are said once per file
// through the core message sink.
//
// Threads: loaded under the manager's lock; afterwards only read.

#include <cstdint>

#include "core/AVLtree.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "resources/TextureRect.h"
#include "ui/UIServices.h"

class CFileSystem;
class CTextureRes;

// Where an atlas gets its texture: by file title, with one reference the
// atlas gives back; null when there is no texture at all (a texture that
// fails to load comes back as the default texture).
class IAnimatixTextures
{
public:
    virtual ~IAnimatixTextures() = default;
    virtual CTextureRes* Acquire(const String& name) = 0;
    // Width and height in texels.
    virtual Vec2 GetSize(CTextureRes* texture) = 0;
    virtual void Release(CTextureRes* texture) = 0;
    // The texture shown for a picture an atlas lacks (no reference); none
    // by default.
    virtual CTextureRes* GetPlaceholder() { return nullptr; }
};

class CAnimatixAtlas : public IUIAtlas
{
public:
    struct CAtlasEntry
    {
        // Top-left corner and size in texture coordinates (the size never
        // 0), and the size in texels.
        Vec2 m_uvMin;
        Vec2 m_uvSize;
        Vec2 m_size;
    };
    using EntryMap = AVLtree<TConstKeyPair<String, CAtlasEntry>, String, TaggedAllocator<11>>;

    CAnimatixAtlas() = default;
    ~CAnimatixAtlas() override;
    CAnimatixAtlas(const CAnimatixAtlas&) = delete;
    CAnimatixAtlas& operator=(const CAnimatixAtlas&) = delete;
    const char* GetClassName() const override { return "CAnimatixAtlas"; }

    // Reads the description name (relative to the textures folder, with its
    // extension) from files' data folder. Nothing when the atlas already
    // has that name, also after a failed load. Returns whether every line
    // was taken (the manager caches the atlas either way).
    bool Load(const String& name, CFileSystem* files, IAnimatixTextures* textures);
    // The same over a description text already read; sourcePath names the
    // file in the messages (name when empty).
    bool LoadText(const String& name, const String& text, IAnimatixTextures* textures,
                  const String& sourcePath = String());

    // On a hit fills out with the atlas texture (no reference; notOwned
    // set), the UV rectangle and the size in texels.
    bool FindEntry(const String& name, CTextureRect& out) const override;
    // In the entry map's order.
    void GetEntryNames(TDynArray<String>& names) const override;
    // The texture size the entries' coordinates were made for: (1, 1)
    // (coordinates in texels) when the texture's size was not known yet.
    Vec2 GetTextureSize() const { return m_textureSize; }

    String m_name;
    String m_textureName;
    CTextureRes* m_texture = nullptr;
    bool m_texelEntries = false;
    EntryMap m_entries;

private:
    // Binds the texture of the first line; false when the line names
    // another texture than the bound one or no texture comes. statedSize:
    // the size a ".hat" texture line gives (zero for other lines), taken
    // while the texture itself has none.
    bool BindTexture(const String& fullName, const Vec2& statedSize = Vec2());

    IAnimatixTextures* m_textures = nullptr;
    String m_boundFullName;
    Vec2 m_textureSize;
};
