// The generator: its description reader refuses a bad line with the line
// and the reason, the program stops the build on one, two runs write the
// same bytes, the texture reader takes the atlas texture it writes, and the
// front end's data stay within their budget.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "platform/image/ImageFile.h"
#include "support/BuildPaths.h"
#include "support/RunCommand.h"
#include "tools/uidata/AtlasBuild.h"
#include "tools/uidata/AtlasSource.h"
#include "tools/uidata/SpritePainter.h"

#include <gtest/gtest.h>

namespace
{
// What the build's own run of the generator wrote. The tests only read it; their own runs write to
// temporary folders.
const std::filesystem::path kData = std::filesystem::path(build_paths::kDataRoot) / "data";

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are for the comparisons. A file that cannot be opened
    // reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below folder, by its path relative to folder.
std::vector<std::string> ListFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    // The directory iterator gives no fixed order, so two equal folders compare equal only once
    // sorted.
    std::sort(files.begin(), files.end());
    return files;
}

SCommandRun RunUidata(const std::filesystem::path& data, const std::string& source)
{
    // The program takes the folder to write to, then the sprite description. The single quotes
    // keep a path with spaces in one piece; a path must not hold such a quote itself.
    return RunCommand(std::string("'") + build_paths::kUidataProgram + "' '" + data.string() + "' '" + source + "'");
}

uintmax_t FolderBytes(const std::filesystem::path& folder)
{
    uintmax_t bytes = 0;
    // The iterator throws on a missing folder, so a wrong path fails the budget test instead of
    // counting as 0 bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}
} // namespace

TEST(UiDataTool, TheReaderRefusesABadLineWithItsNumberAndReason)
{
    const std::string head = "# the atlas\ntexture ui 64 64\n";
    struct SCase
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"a fill 4 4 colour=#FF000000\n", "t.sprites:1: the texture line must come first"},
        {"texture ui 8 8\n", "t.sprites:1: a texture line is"},
        {head + "texture ui 64 64\n", "t.sprites:3: the texture is named twice"},
        {head + "a blob 4 4\n", "t.sprites:3: unknown sprite kind \"blob\""},
        {head + "Big fill 4 4 colour=#FF000000\n", "t.sprites:3: \"Big\" is no sprite name"},
        {head + "a fill 4\n", "t.sprites:3: a sprite line is"},
        {head + "a fill 4 513 colour=#FF000000\n", "t.sprites:3: the size must be"},
        {head + "a fill 4 4 colour=red\n", "t.sprites:3: \"red\" is no valid colour"},
        {head + "a fill 4 4\n", "t.sprites:3: a fill needs \"colour\""},
        {head + "a fill 4 4 colour=#FF000000 colour=#FF000000\n", "t.sprites:3: \"colour\" is given twice"},
        {head + "a fill 4 4 ring=2 colour=#FF000000\n", "t.sprites:3: \"ring=2\" is no key=value a fill takes"},
        {head + "a arrow 4 4 colour=#FF000000 direction=horizontal\n", "t.sprites:3: \"horizontal\" is no valid direction"},
        {head + "a button 8 8 colour=#FF000000 ink=#FFFFFFFF label=ab\n", "t.sprites:3: \"ab\" is no valid label"},
        {head + "a button 8 8 colour=#FF000000 label=AB\n", "t.sprites:3: a button's label needs \"ink\""},
        {head + "a fill 4 4 colour=#FF000000\n\na fill 2 2 colour=#FF000000\n",
         "t.sprites:5: the sprite \"a\" is described twice"},
        {"# nothing\n", "t.sprites: no texture line"},
    };
    for (const SCase& c : cases)
    {
        SAtlasSource source;
        std::string error;
        EXPECT_FALSE(ReadAtlasSource(c.text, "t.sprites", source, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Comments, colours with and without alpha, defaults.
    SAtlasSource source;
    std::string error;
    // The same sign starts a colour and a comment, so the reader must tell them apart. The "edge
    // 2" lies inside the comment; the thickness of 2 checked below is the default.
    ASSERT_TRUE(ReadAtlasSource(head + "a frame 8 4 fill=#102030 border=#80FFFFFF # edge 2\n", "t.sprites", source,
                                error))
        << error;
    ASSERT_EQ(source.sprites.size(), 1u);
    // Six digits get full alpha, while eight digits carry their own in front.
    EXPECT_EQ(source.sprites[0].colour, 0xFF102030u);
    EXPECT_EQ(source.sprites[0].second, 0x80FFFFFFu);
    EXPECT_EQ(source.sprites[0].thickness, 2u);
    // The sprite keeps its line number because a later step, the placing in the atlas, must still
    // be able to name it.
    EXPECT_EQ(source.sprites[0].line, 3u);
}

TEST(UiDataTool, ASpriteTheTextureHasNoRoomForNamesItsLine)
{
    SAtlasSource source;
    std::string error;
    // Reading succeeds, as room is judged only when the atlas is built. The two sprites have
    // exactly the area of the texture, 2 x 16 x 8 = 16 x 16, and still the second must be refused,
    // so area alone does not decide the fit.
    ASSERT_TRUE(ReadAtlasSource("texture ui 16 16\na fill 16 8 colour=#FF000000\nb fill 16 8 colour=#FF000000\n",
                                "t.sprites", source, error));
    SBuiltAtlas atlas;
    EXPECT_FALSE(BuildAtlas(source, "t.sprites", atlas, error));
    EXPECT_EQ(error.rfind("t.sprites:3: the sprite \"b\" does not fit", 0), 0u) << error;
}

TEST(UiDataTool, ABrokenSourceLineStopsTheProgramWithItsLine)
{
    const CTempFolder temp;
    std::string source = ReadAll(build_paths::kUiSpritesFile);
    ASSERT_FALSE(source.empty());
    // Counting line ends gives the number of lines only if the source ends with one. Without it
    // the broken line would also be joined to the last line.
    const size_t lines = size_t(std::count(source.begin(), source.end(), '\n'));
    source += "broken_sprite fill 4 4 colour=#XYZ\n";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the program reads it.
    std::ofstream(temp / "broken.sprites", std::ios::binary) << source;
    const SCommandRun run = RunUidata(temp.Path() / "data", temp / "broken.sprites");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("broken.sprites:" + std::to_string(lines + 1) + ": \"#XYZ\" is no valid colour"),
              std::string::npos)
        << run.output;
    // The whole description must be read before the first file is written, or a failed build would
    // leave half its output behind.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "data" / "textures")) << "nothing is written";
}

TEST(UiDataTool, TwoRunsWriteTheBuildsBytes)
{
    const CTempFolder temp;
    for (const char* run : {"one", "two"})
    {
        const SCommandRun ran = RunUidata(temp.Path() / run, build_paths::kUiSpritesFile);
        ASSERT_EQ(ran.status, 0) << ran.output;
    }
    const std::vector<std::string> files = ListFiles(temp.Path() / "one");
    EXPECT_EQ(files, ListFiles(temp.Path() / "two"));
    // The two lists would still be equal if both runs lacked the same file, so the number is fixed
    // as well: 1 + 1 + 16 + 3. It must change with each file the generator gains or loses.
    EXPECT_EQ(files.size(), 21u) << "the texture, its description, sixteen trees and three artbook pictures";
    for (const std::string& file : files)
    {
        const std::string bytes = ReadAll(temp.Path() / "one" / file);
        EXPECT_EQ(bytes, ReadAll(temp.Path() / "two" / file)) << file;
        // Fails also when the data folder holds the output of an older generator. Only the names
        // from the fresh run are looked up, so other files in the data folder do not matter.
        EXPECT_EQ(bytes, ReadAll(kData / file)) << "the build's own run: " << file;
    }
}

TEST(UiDataTool, TheAtlasFilesNameTheirMakerAndTheTextureReaderTakesThem)
{
    const std::string description = ReadAll(kData / "textures/ui/atlas/ui.hat");
    EXPECT_EQ(description.rfind("# ", 0), 0u);
    EXPECT_NE(description.substr(0, description.find('\n')).find("tools/uidata"), std::string::npos);
    const std::string second = description.substr(description.find('\n') + 1);
    EXPECT_EQ(second.rfind("ui 0 Texture 0 0 1024 512 ui\n", 0), 0u) << "the texture line first";

    const std::string png = ReadAll(kData / "textures/ui/atlas/_ui.png");
    // A PNG text chunk holds its type, the keyword, a zero byte and the text. The zero is added as
    // a character because inside a literal it would end the string.
    EXPECT_NE(png.find(std::string("tEXtSoftware") + '\0' + "tools/uidata"), std::string::npos);
    image::SImage picture;
    std::string reason;
    EXPECT_EQ(image::DecodeImageFile(reinterpret_cast<const uint8_t*>(png.data()), uint32_t(png.size()), 0,
                                     image::SImageLimits(), picture, reason),
              image::EImageKind::Codec)
        << reason;
    EXPECT_EQ(picture.width, 1024u);
    EXPECT_EQ(picture.height, 512u);

    // The artbook's pictures: JPEG files with a comment naming the tool.
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData / "textures/ui/artbook"))
    {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.path().extension(), ".jpgimage");
        const std::string jpeg = ReadAll(entry.path());
        ASSERT_GT(jpeg.size(), 4u);
        // FF D8 starts a JPEG and FF FE marks a comment, so the comment must be the very first
        // segment.
        EXPECT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xFE");
        EXPECT_NE(jpeg.find("tools/uidata"), std::string::npos);
        EXPECT_EQ(image::DecodeImageFile(reinterpret_cast<const uint8_t*>(jpeg.data()), uint32_t(jpeg.size()), 0,
                                         image::SImageLimits(), picture, reason),
                  image::EImageKind::Codec)
            << reason;
        EXPECT_EQ(picture.width, 320u);
        EXPECT_EQ(picture.height, 180u);
        ++pictures;
    }
    // The checks in the loop would all pass on an empty folder; the count rules that out.
    EXPECT_EQ(pictures, 3u);
}

TEST(UiDataTool, TheFrontEndsDataStayWithinTheirBudget)
{
    const uintmax_t generated = FolderBytes(kData / "animatix") + FolderBytes(kData / "textures/ui");
    // The limit is 3 x 1048576 bytes, over the trees and the UI textures together.
    EXPECT_LT(generated, uintmax_t(3) << 20) << "the generated front-end data stay under 3 MB";
    const std::filesystem::path fonts =
        std::filesystem::path(build_paths::kTestSourceFolder) / ".." / ".." / ".." / "data" / "fonts_unicode";
    EXPECT_LT(FolderBytes(fonts), uintmax_t(1) << 20) << "the committed fonts stay under 1 MB";
}

// The two pictures the options pages show: the gamma test's left disc
// barely above its background and the right one clearly; the pad's sticks
// and buttons in ink on a body in its colour, nothing around it.
TEST(UiDataTool, TheGammaTestAndThePadPaintTheirParts)
{
    SAtlasSource source;
    std::string error;
    // The texture line is there because the reader demands one. No atlas is built: the sprites are
    // painted straight from their descriptions, so the points below are counted from each
    // picture's own corner.
    ASSERT_TRUE(ReadAtlasSource("texture ui 512 512\n"
                                "g gamma 128 64 fill=#000000 faint=#080808 clear=#262626\n"
                                "p pad 192 128 colour=#70FFFFFF ink=#FFFFFFFF\n",
                                "t.sprites", source, error))
        << error;
    ASSERT_EQ(source.sprites.size(), 2u);
    const SRgbaPicture gamma = PaintSprite(source.sprites[0]);
    const SRgbaPicture pad = PaintSprite(source.sprites[1]);
    // The picture stores red, green, blue, alpha; the result has alpha on top, as the description
    // writes colours. In the gamma picture, 128 wide, the point 32, 32 starts at byte (32 x 128 +
    // 32) x 4 = 16512. The point must lie inside the picture, as nothing here checks it.
    const auto texel = [](const SRgbaPicture& picture, uint32_t x, uint32_t y) {
        const uint8_t* t = &picture.rgba[(size_t(y) * picture.width + x) * 4];
        return uint32_t(t[3]) << 24 | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
    };
    // Holds references, so both pictures must outlive the table. The gamma points are a corner,
    // the middle of each half and the gap between the discs; the pad points are one in ink, two on
    // the body and two outside it.
    struct SPoint
    {
        const SRgbaPicture& picture;
        uint32_t x, y, argb;
    } points[] = {
        {gamma, 2, 2, 0xFF000000u},    {gamma, 32, 32, 0xFF080808u},  {gamma, 96, 32, 0xFF262626u},
        {gamma, 64, 32, 0xFF000000u},  {pad, 58, 51, 0xFFFFFFFFu},    {pad, 50, 100, 0x70FFFFFFu},
        {pad, 96, 40, 0x70FFFFFFu},    {pad, 2, 2, 0u},               {pad, 96, 125, 0u},
    };
    // Where 0 is expected only the alpha is compared, because the colour of a fully transparent
    // texel does not show. Elsewhere all 32 bits must match, so the body's alpha of 0x70 is
    // checked too.
    for (const SPoint& p : points)
        EXPECT_EQ(texel(p.picture, p.x, p.y) & (p.argb == 0 ? 0xFF000000u : 0xFFFFFFFFu), p.argb)
            << p.x << ", " << p.y;
}
