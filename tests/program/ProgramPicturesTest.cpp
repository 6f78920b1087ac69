// The program's icon and arrow cursor: read from data/ui/ through the file
// system, made by the window layer, the arrow chosen by viewport height with
// black transparent; a missing picture is reported and left out.
#include "SystemFixture.h"

#include "support/RecordingMessageSink.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramPictures.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{

class Viewport : public IRendererService
{
public:
    int height = 768;
    int GetRenderHeight() override { return height; }
};

void WritePicture(const std::filesystem::path& path, int side, uint32_t fill)
{
    win::SBitmapPixels pixels;
    pixels.width = pixels.height = side;
    pixels.rgba.assign(size_t(side) * size_t(side), fill);
    pixels.rgba[0] = 0xFF000000u; // black: transparent in a cursor
    const std::vector<uint8_t> bytes = win::WriteBitmapFile(pixels);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST_F(SystemFixture, ProgramPicturesGiveTheIconAndTheArrowForTheViewport)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data/ui");
    WritePicture(root / "data/ui/icon.bmp", 32, 0xFF804020u);
    for (int i = 0; i < 3; ++i) // arrow_3 is missing
        WritePicture(root / "data/ui" / ("arrow_" + std::to_string(i) + ".bmp"), 16 + 4 * i, 0xFFFFFFFFu);
    CRecordingMessageSink messages;
    {
        CFileSystem fileSystem(String(root.string().c_str()));
        Viewport viewport;
        CProgramPictures pictures(fileSystem, system, viewport);
        pictures.Load();
        ASSERT_NE(pictures.GetIcon(), nullptr);
        EXPECT_EQ(system.GetIcon(), pictures.GetIcon()) << "the window class takes the program's icon";
        ASSERT_EQ(messages.lines.size(), 1u);
        EXPECT_NE(messages.lines[0].find("/data/ui/arrow_3.bmp\" is not used: missing"), std::string::npos)
            << messages.lines[0];

        for (int height : {600, 768, 1100})
        {
            viewport.height = height;
            pictures.UpdateDefaultCursor();
            ASSERT_NE(pictures.GetCursor(), nullptr);
            EXPECT_EQ(system.GetCurrentCursor(), pictures.GetCursor());
            const int arrow = pictures.GetCursorArrow();
            EXPECT_EQ(arrow, height < 768 ? 0 : height < 1024 ? 1 : 2);
            EXPECT_EQ(pictures.GetArrow(arrow).width, 16 + 4 * arrow);
            EXPECT_EQ(pictures.GetArrow(arrow).rgba[0], 0u) << "black is transparent";
            EXPECT_EQ(pictures.GetArrow(arrow).rgba[1], 0xFFFFFFFFu);
        }
        viewport.height = 1200;
        const win::HCURSOR before = pictures.GetCursor();
        pictures.UpdateDefaultCursor();
        EXPECT_EQ(pictures.GetCursor(), before) << "no picture for that height: the arrow stays";
    }
    EXPECT_EQ(system.GetIcon(), nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
