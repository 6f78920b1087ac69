// moviegen FOLDER: writes the sample data's movies into FOLDER (the program
// folder's data/cs/), each 320 x 180 at 25 frames per second, a moving
// gradient with the frame number as a band, in a colour of its own:
// - "intro.avi" (3 s), the start-up movie, with its segment list
//   "intro.lst" and its information file "intro.info";
// - the movies page's three fixed movies, "intro_kzt.avi" (the studio's
//   logo, 1.6 s), "plovar_logo_corv.avi" (the publisher's, 1.6 s) and
//   "intro_corv.avi" (the game's intro, 2 s).
// Exit code 1 on failure.
#include "tools/moviegen/AviWriter.h"
#include "tools/moviegen/MovieEncoder.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
struct SMovie
{
    const char* name;
    uint32_t frames;
    // The chroma shift of its colour.
    int32_t u;
    int32_t v;
};

const SMovie kMovies[] = {
    {"intro", 75, 0, 0},
    {"intro_kzt", 40, 40, -30},
    {"plovar_logo_corv", 40, -40, 40},
    {"intro_corv", 50, -20, -40},
};

bool SaveText(const std::string& path, const std::string& text)
{
    return moviegen::SaveFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool WriteMovie(const SMovie& movie, const std::string& folder, std::string& error)
{
    const moviegen::SEncoderSettings settings;
    std::vector<moviegen::SPlanarFrame> frames;
    for (uint32_t i = 0; i < movie.frames; ++i)
    {
        frames.push_back(moviegen::MakeGradientFrame(settings.width, settings.height, i));
        moviegen::TintFrame(frames.back(), movie.u, movie.v);
    }
    std::vector<moviegen::SEncodedPacket> packets;
    if (!moviegen::EncodeFrames(settings, frames, packets, error))
        return false;
    std::vector<std::vector<uint8_t>> chunks;
    for (moviegen::SEncodedPacket& packet : packets)
        chunks.push_back(std::move(packet.bytes));
    const std::string path = folder + "/" + movie.name + ".avi";
    if (!moviegen::SaveFile(path, moviegen::WriteAvi(chunks, settings.width, settings.height, {})))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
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

    std::string error;
    for (const SMovie& movie : kMovies)
        if (!WriteMovie(movie, folder, error))
        {
            std::fprintf(stderr, "moviegen: %s\n", error.c_str());
            return 1;
        }
    // The list names its segments as data paths; the information file's
    // volume is read by the player and kept for later use.
    if (!SaveText(folder + "/intro.lst", "[Main]\nFiles=\"data/cs/intro\"\n") ||
        !SaveText(folder + "/intro.info", "[Main]\nVolume=1.0\n"))
    {
        std::fprintf(stderr, "moviegen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
