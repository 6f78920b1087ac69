// moviegen FOLDER: writes the sample data's start-up movie into FOLDER (the
// program folder's data/cs/): "intro.avi" (320 x 180, 25 frames per second,
// 3 s of a moving gradient with the frame number as a band), its segment list
// "intro.lst" and its information file "intro.info". Exit code 1 on failure.
#include "tools/moviegen/AviWriter.h"
#include "tools/moviegen/MovieEncoder.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
constexpr uint32_t kFrames = 75;

bool SaveText(const std::string& path, const std::string& text)
{
    return moviegen::SaveFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: moviegen FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);

    moviegen::SEncoderSettings settings;
    std::vector<std::vector<uint8_t>> chunks;
    std::string error;
    if (!moviegen::EncodeGradientClip(settings, kFrames, chunks, nullptr, error))
    {
        std::fprintf(stderr, "moviegen: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> avi = moviegen::WriteAvi(chunks, settings.width, settings.height, {});
    // The list names its segments as data paths; the information file's
    // volume is read by the player and kept for later use.
    if (!moviegen::SaveFile(folder + "/intro.avi", avi) ||
        !SaveText(folder + "/intro.lst", "[Main]\nFiles=\"data/cs/intro\"\n") ||
        !SaveText(folder + "/intro.info", "[Main]\nVolume=1.0\n"))
    {
        std::fprintf(stderr, "moviegen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
