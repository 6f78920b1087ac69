// uidata: writes the front end's generated data into a program's data
// folder: the UI atlas (texture and ".hat" description, below "textures")
// from its sprite description, the 2D animation trees (below "animatix")
// and the sample artbook's pictures (below "textures/ui/artbook"). The build
// runs it; every run writes the same bytes.
//
//     uidata DATA_FOLDER ATLAS_DESCRIPTION

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/uidata/ArtbookPictures.h"
#include "tools/uidata/AtlasBuild.h"
#include "tools/uidata/AtlasSource.h"
#include "tools/uidata/UiTrees.h"

namespace
{
// Whole file or nothing: the bytes go to a temporary beside the target,
// which then replaces it.
bool WriteFile(const std::filesystem::path& path, const void* bytes, size_t size)
{
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        if (!out.good())
        {
            std::fprintf(stderr, "uidata: %s cannot be written\n", temporary.string().c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, failure);
    if (failure)
        std::fprintf(stderr, "uidata: %s cannot be written: %s\n", path.string().c_str(), failure.message().c_str());
    return !failure;
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    return WriteFile(path, text.data(), text.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: uidata DATA_FOLDER ATLAS_DESCRIPTION\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    const std::string sourceName = argv[2];
    std::ifstream in(sourceName, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "uidata: %s cannot be read\n", sourceName.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    SAtlasSource source;
    SBuiltAtlas atlas;
    std::string error;
    if (!ReadAtlasSource(text, sourceName, source, error) || !BuildAtlas(source, sourceName, atlas, error))
    {
        std::fprintf(stderr, "uidata: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path atlasFolder = data / "textures" / "ui" / "atlas";
    const std::vector<uint8_t> png = AtlasPngBytes(atlas);
    bool written = !png.empty() && WriteFile(atlasFolder / ("_" + source.texture + ".png"), png.data(), png.size()) &&
                   WriteText(atlasFolder / "ui.hat", AtlasDescriptionText(source, atlas));

    for (const SUiTree& tree : BuildUiTrees())
    {
        written = written && WriteText(data / "animatix" / tree.path, tree.root->WriteText());
        tree.root->Clear();
    }
    for (const SArtbookPicture& picture : BuildArtbookPictures())
        written = written && !picture.jpeg.empty() &&
                  WriteFile(data / "textures" / "ui" / "artbook" / picture.name, picture.jpeg.data(), picture.jpeg.size());
    return written ? 0 : 1;
}
