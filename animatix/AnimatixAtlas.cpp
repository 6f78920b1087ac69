// Reading of the ".tai" and ".hat" atlas descriptions.
#include "animatix/AnimatixAtlas.h"

#include "animatix/AnimatixKeywords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "animatix/AnimatixObject.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"

namespace
{
// A token of the description is at most 255 characters: the scans below
// read into 256-character buffers, and a longer token makes its line one
// that does not match.
constexpr size_t kMaxToken = 255;

// Counts the characters since the last blank or control character: a run of 255 passes, the 256th
// ends the scan. The cast matters where char is signed, since bytes from 128 up would otherwise be
// negative and count as blanks.
bool HasLongToken(std::string_view line)
{
    size_t run = 0;
    for (char c : line)
    {
        run = uint8_t(c) < 33 ? 0 : run + 1;
        if (run > kMaxToken)
            return true;
    }
    return false;
}

// Narrows the view without copying, so the result lives only as long as the text behind it. It
// also drops the carriage return that a CRLF line keeps after the split at the newline.
std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && uint8_t(line.front()) < 33)
        line.remove_prefix(1);
    while (!line.empty() && uint8_t(line.back()) < 33)
        line.remove_suffix(1);
    return line;
}
} // namespace

CAnimatixAtlas::~CAnimatixAtlas()
{
    // Gives back the one reference BindTexture acquired, so the texture provider must outlive the
    // atlas.
    if (m_texture != nullptr && m_textures != nullptr)
        m_textures->Release(m_texture);
    m_texture = nullptr;
}

bool CAnimatixAtlas::Load(const String& name, CFileSystem* files, IAnimatixTextures* textures)
{
    // The name is stored before anything is read, so a failed load is not tried again under the
    // same name. False here means only that nothing was done; the atlas may be fully loaded.
    if (name == m_name)
        return false;
    m_name = name;
    if (files == nullptr)
        return false;
    const String path = files->GetDataFolder() + "\\textures\\" + name;
    const String text = files->ReadTextFile(path);
    if (text.IsEmpty() && files->FileExists(path))
    {
        ReportRefusedFile("Atlas", path.GetText(), "the file is empty");
        return false;
    }
    return LoadText(name, text, textures, path);
}

// The first call fixes the atlas's texture; later calls only compare against it. The title is
// stored before the texture is acquired, so after a failed acquire later calls take the comparing
// path and return false instead of asking again.
bool CAnimatixAtlas::BindTexture(const String& fullName, const Vec2& statedSize)
{
    if (m_textureName.IsEmpty())
    {
        m_textureName = AnimatixFileTitle(fullName);
        m_boundFullName = fullName;
        m_texture = m_textures != nullptr ? m_textures->Acquire(m_textureName) : nullptr;
        if (m_texture == nullptr)
            return false;
        // A texture still loading has no size yet: the size a ".hat" texture
        // line states stands in, or texel rectangles would become texture
        // coordinates hundreds of times too large (the picture tiled into
        // noise). Without either, a size of 1 still gives finite coordinates.
        Vec2 size = m_textures->GetSize(m_texture);
        if (!(size.x > 0.0f && size.y > 0.0f) && statedSize.x > 0.0f && statedSize.y > 0.0f)
            size = statedSize;
        m_textureSize = Vec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f));
        return true;
    }
    // Compares the full name, not the title, so two paths that share a title still count as
    // different textures. Callers tell the two reasons for false apart by whether m_texture is
    // null.
    return m_texture != nullptr && fullName == m_boundFullName;
}

// The extension picks the line format; each line is then scanned, bound to the texture and stored.
// A line that does not scan is counted and skipped, while a different texture ends the load.
// Entries stored before such a stop stay usable.
bool CAnimatixAtlas::LoadText(const String& name, const String& text, IAnimatixTextures* textures,
                              const String& sourcePath)
{
    const char* shown = sourcePath.IsEmpty() ? name.GetText() : sourcePath.GetText();
    uint32_t lineNumber = 0;
    uint32_t leftOut = 0;
    uint32_t firstLeftOut = 0;
    // What a damaged description costs is said in one line: the lines that
    // are no entry of the format, the line the load stops at, or both.
    auto sayLeftOut = [&]() {
        if (leftOut > 0)
            ReportDamagedFile("Atlas", shown, "lines that are no entry of its format are left out (%u, the first line %u)",
                              leftOut, firstLeftOut);
    };
    // Returns false so that a caller can report and leave in one expression. It includes the
    // left-out count itself, so sayLeftOut must not run as well.
    auto stop = [&](const char* why) {
        if (leftOut > 0)
            ReportDamagedFile("Atlas", shown,
                              "the load stops at line %u: %s (lines before it that are no entry of its format: %u, "
                              "the first line %u)",
                              lineNumber, why, leftOut, firstLeftOut);
        else
            ReportDamagedFile("Atlas", shown, "the load stops at line %u: %s", lineNumber, why);
        return false;
    };
    m_name = name;
    m_textures = textures;
    const std::string_view nameText(name.GetText(), size_t(name.Length()));
    // Only the text after the last dot counts, so "a.b.tai" gives "tai"; a name without a dot
    // gives an empty extension.
    const size_t dot = nameText.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : nameText.substr(dot + 1);
    const bool tai = extension == AnimatixAtlasKinds.GetText(EAnimatixAtlasKind::Tai);
    const bool hat = extension == AnimatixAtlasKinds.GetText(EAnimatixAtlasKind::Hat);
    if (!tai && !hat)
        return false;

    std::string_view rest(text.GetText(), size_t(text.Length()));
    while (!rest.empty())
    {
        const size_t end = rest.find('\n');
        // The copy into a std::string supplies the terminating null that sscanf needs and a view
        // into the text lacks.
        const std::string line(Trimmed(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Counted before blank and comment lines are skipped, so the reported numbers match the
        // lines of the file.
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        auto leaveOut = [&]() {
            if (leftOut++ == 0)
                firstLeftOut = lineNumber;
        };
        // Has to come before the scans: sscanf would cut a long token at 255 characters and read
        // its remainder as the next field.
        if (HasLongToken(line))
        {
            leaveOut();
            continue;
        }

        char entryToken[kMaxToken + 1] = {};
        char textureToken[kMaxToken + 1] = {};
        char kindToken[kMaxToken + 1] = {};
        int index = 0;
        String entryName;
        String textureName;
        Vec2 uvMin;
        Vec2 uvSize;
        bool texel = false;
        if (tai)
        {
            float depth = 0.0f;
            // %s stops only at a blank, so the texture and kind tokens take their commas with
            // them, and a blank must follow each. In "a.tga sheet.dds, 0, 2D, 0.5, 0.25, 0, 0.125,
            // 0.125" the texture token is "sheet.dds,". Index, kind and depth are scanned to check
            // the format but not stored.
            if (std::sscanf(line.c_str(), "%255s %255s%i,%255s%f,%f,%f,%f,%f", entryToken, textureToken, &index,
                            kindToken, &uvMin.x, &uvMin.y, &depth, &uvSize.x, &uvSize.y) != 9)
            {
                leaveOut();
                continue;
            }
            // The texture token ends in a comma, whatever it is.
            textureToken[std::strlen(textureToken) - 1] = 0;
            entryName = String(entryToken);
            textureName = String(textureToken);
        }
        else
        {
            int x = 0, y = 0, w = 0, h = 0;
            // All eight fields are required, on a "Texture" line too, though its last token is
            // then unused. %i takes the base from the prefix, so 010 reads as 8 and 0x10 as 16.
            if (std::sscanf(line.c_str(), "%255s %i %255s %i %i %i %i %255s", entryToken, &index, kindToken, &x, &y,
                            &w, &h, textureToken) != 8)
            {
                leaveOut();
                continue;
            }
            const bool textureLine = std::strcmp(kindToken, "Texture") == 0;
            // A "Texture" line names the texture in its first token, other lines in their last.
            // Both get the same underscore, so "sheet" in either place compares equal as "_sheet".
            textureName = String((std::string("_") + (textureLine ? entryToken : textureToken)).c_str());
            // Binding comes before the division below, which needs the texture's size. When no
            // texture came, the load ends without a message from here.
            if (!BindTexture(textureName, textureLine ? Vec2(float(w), float(h)) : Vec2()))
                return m_texture == nullptr ? false : stop("it names another texture than the first line");
            if (!textureLine)
            {
                entryName = String(entryToken);
                // Insets the rectangle by half a texel on each side, so that linear filtering does
                // not blend in neighbouring pictures. With x 32, w 16 and a texture 256 wide, it
                // runs from 32.5/256 to 47.5/256, a size of 15/256.
                uvMin = Vec2((float(x) + 0.5f) / m_textureSize.x, (float(y) + 0.5f) / m_textureSize.y);
                // In floating point: a damaged line can hold any int, INT_MIN too.
                uvSize = Vec2((float(w) - 1.0f) / m_textureSize.x, (float(h) - 1.0f) / m_textureSize.y);
                texel = true;
            }
        }
        // A ".tai" rectangle needs no size to be read, but the zero-size fallback and the texel
        // size below do, so the texture is bound before the entry is stored.
        if (tai && !BindTexture(textureName))
            return m_texture == nullptr ? false : stop("it names another texture than the first line");
        if (texel)
            m_texelEntries = true;
        // All three fields are assigned after the insert, so the node it returns ends up with this
        // line's values.
        CAtlasEntry& entry = m_entries.Insert(AnimatixFileTitle(entryName)).value->value;
        entry.m_uvMin = uvMin;
        // A size of exactly 0 becomes one texel: a ".hat" width of 1 gives (1 - 1)/256 = 0 and is
        // stored as 1/256.
        entry.m_uvSize = Vec2(uvSize.x != 0.0f ? uvSize.x : 1.0f / m_textureSize.x,
                              uvSize.y != 0.0f ? uvSize.y : 1.0f / m_textureSize.y);
        // Follows the inset size, so a ".hat" picture stated as 16 texels wide is stored as 15.
        entry.m_size = Vec2(m_textureSize.x * entry.m_uvSize.x, m_textureSize.y * entry.m_uvSize.y);
    }
    sayLeftOut();
    return leftOut == 0;
}

// The name must already be a file title, since it is not shortened here as the keys were on
// loading. On a miss, out is left untouched.
bool CAnimatixAtlas::FindEntry(const String& name, CTextureRect& out) const
{
    const auto* found = m_entries.Find(name);
    if (found == nullptr)
        return false;
    const CAtlasEntry& entry = found->value;
    // LoadText stores entries only after a texture was bound. The pointer is lent without a
    // reference, so the rectangle must not be used after the atlas is gone.
    out.texture = m_texture;
    out.uvMin = entry.m_uvMin;
    out.uvMax = Vec2(entry.m_uvMin.x + entry.m_uvSize.x, entry.m_uvMin.y + entry.m_uvSize.y);
    out.width = entry.m_size.x;
    out.height = entry.m_size.y;
    out.notOwned = true;
    return true;
}

// Appends to names without clearing what the caller already has in it.
void CAnimatixAtlas::GetEntryNames(TDynArray<String>& names) const
{
    for (const auto& [name, entry] : m_entries)
        names.PushBack(name);
}
