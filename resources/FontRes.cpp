/*
 * Ties a font's glyph data to its reference count. The first reference resolves the file path
 * through the remap table, parses the file into the glyph table and requests one texture per page;
 * the last release empties both again. A file that cannot be read or parsed leaves the font
 * referenced but without glyphs or pages.
 */
#include "resources/FontRes.h"

#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/TextureRes.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"

const CFontRemapTable& CFontRes::GetRemapTable()
{
    static const CFontRemapTable table;
    return table;
}

// Only the last path component is looked up, but a match replaces the whole path: tobrin_jp_21
// gives data/fonts_unicode/tobrin_jp_30.fnt with scale 0.7. Other names keep their full path and
// scale 1.
String CFontRes::GetFontFilePath()
{
    uint32_t count = GetPath().GetCount();
    String last = count > 0 ? GetPath()[count - 1] : String();
    const CFontRemapTable::SRemapEntry* entry = GetRemapTable().Find(last);
    m_remapped = entry != nullptr;
    m_scale = entry ? entry->scale : 1.0f;
    String name = entry ? entry->target : GetPathText();
    return String::Format("data/%s/%s%s", kFontFolder, name.GetText(), ".fnt");
}

bool CFontRes::Load()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    return fileSystem && fileSystem->FileExists(GetFontFilePath());
}

uint32_t CFontRes::AddRef(bool restoreDependencies)
{
    CTransitionScope scope(*this);
    uint32_t count = CEngineRes::AddRef(restoreDependencies);
    if (count == 1)
    {
        LoadFontData();
        // Set even when reading failed, so this flag does not prove that there are glyphs.
        m_loaded = true;
    }
    return count;
}

uint32_t CFontRes::ReleaseFont()
{
    CTransitionScope scope(*this);
    uint32_t count = CEngineRes::Release();
    if (count == 0)
    {
        // The page textures went with the dependency list.
        m_glyphs.Clear();
        m_pages.Clear();
        m_loaded = false;
    }
    return count;
}

bool CFontRes::LoadFontImage(const uint8_t* data, size_t size, std::string* why)
{
    SBitmapFontFile file;
    if (!ReadBitmapFontFile(data, size, file, why))
    {
        // Drops glyphs of an earlier image, so a failed parse never leaves old ones showing.
        m_glyphs.Clear();
        return false;
    }
    m_glyphs.Build(file);
    return true;
}

void CFontRes::LoadFontData()
{
    m_glyphs.Clear();
    m_pages.Clear();
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    TDynArray<uint8_t> bytes;
    const String path = GetFontFilePath();
    if (!fileSystem)
        return;
    if (!fileSystem->ReadFileToArray(path, bytes) || bytes.Count() == 0)
    {
        // A missing file is passed over silently; only one that exists but gave no bytes is
        // reported.
        if (fileSystem->FileExists(path))
            ReportRefusedFile("Font", path.GetText(), "%s",
                              fileSystem->GetFileSize(path) == 0 ? "the file is empty" : "the file cannot be read");
        return;
    }
    // The array ends with a terminating zero of its own.
    std::string why;
    if (!LoadFontImage(bytes.Data(), bytes.Count() - 1, &why))
    {
        // The texts drawn in it show nothing; said once per file.
        ReportRefusedFile("Font", path.GetText(), "%s", why.c_str());
        return;
    }
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    for (const String& name : m_glyphs.GetPageTextureNames())
    {
        CTextureRes* texture = textures ? textures->GetByName(name) : nullptr;
        // A null is stored too, so that an index in m_pages stays equal to the font's page number.
        m_pages.PushBack(texture);
        if (texture)
            AddDependency(texture);
    }
}
