// The program's icon and arrow bitmaps: read from data/ui/ through the file
// system, the icon made by the window layer and the bitmaps kept as read
// (the UI makes the arrow); a missing picture is reported and left out.
#include "SystemFixture.h"

#include "support/RecordingMessageSink.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramPictures.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{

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

TEST_F(SystemFixture, ProgramPicturesGiveTheIconAndTheArrowBitmaps)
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
        CProgramPictures pictures(fileSystem, system);
        pictures.Load();
        ASSERT_NE(pictures.GetIcon(), nullptr);
        EXPECT_EQ(system.GetIcon(), pictures.GetIcon()) << "the window class takes the program's icon";
        ASSERT_EQ(messages.lines.size(), 1u);
        // Named as the user finds it below the program folder.
        EXPECT_EQ(messages.lines[0], "Picture \"data/ui/arrow_3.bmp\" is not used: missing");

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(pictures.GetArrow(i).width, 16 + 4 * i);
            EXPECT_EQ(pictures.GetArrow(i).rgba[0], 0xFF000000u) << "the key colour stays for the UI";
            EXPECT_EQ(pictures.GetArrow(i).rgba[1], 0xFFFFFFFFu);
        }
        EXPECT_TRUE(pictures.GetArrow(3).rgba.empty());
    }
    EXPECT_EQ(system.GetIcon(), nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
