#pragma once

// Where each data file ships and how it is stored: rules on the file's path,
// so that a file someone adds lands in its archive without a list to edit.
//
// Archives, by the file's place under data/:
//   data/levels/NAME/...     "pc_arch_NAME.bin", one archive per level
//                            folder, named in "data/playgo_levels.txt"
//   data/scriptsbin64/...    "pc_arch_scripts.bin", the compiled scripts
//                            (the compiled-script folder the script host
//                            reads; the archive is s_scripts_compiled_file's)
//   anything else            "pc_arch_level2.bin"
// Loose beside the archives: data/ui/, the program's own icon and cursor
// pictures, which the program entry reads before it registers any archive
// (they stand for resources of the program file).
// Not shipped: the build's sources of other data (data/scripts/, compiled
// into data/scriptsbin64/; data/soundsrc/, built into data/sound/) and the
// notes for people (*.md), which nothing at run time reads; and the caches
// the program writes for itself when they are missing (the light-volume
// meshes of data/meshes/, the area physics caches *.mopp), which a run on
// the loose folder may have left there: the archives hold what the build
// made, whoever ran what before.
//
// Stored or deflated, per entry, as a shipped game packs:
//   stored    media already compressed by their format: PNG pictures
//             (.png), JPEG pictures (.jpg, .jpeg, .jpgimage), H.264 movies
//             (.avi) and Ogg Vorbis sound (.ogg); inflating them would cost
//             time for no bytes saved
//   deflated  everything else: text (scripts, configuration, language
//             tables, shaders), meshes, textures, animations, physics,
//             navigation and sound banks (their PCM samples shrink about
//             fourfold); except that an entry deflate shrinks by less than a
//             sixteenth is stored after all, since reading it whole is then
//             cheaper than inflating it.

#include <cstdint>
#include <string>
#include <string_view>

namespace packdata
{

inline constexpr const char* kBaseArchive = "pc_arch_level2.bin";
inline constexpr const char* kScriptsArchive = "pc_arch_scripts.bin";
inline constexpr const char* kLevelList = "data/playgo_levels.txt";

struct SPlacement
{
    enum class EKind
    {
        Archive,
        Loose,
        NotShipped,
    };
    EKind kind = EKind::NotShipped;
    // The archive's file name, for EKind::Archive.
    std::string archive;
};

// Where the file ships, from its path below data/ ("/"-separated, as on
// disk: "levels/sample/floor.qnm").
SPlacement PlacementOf(std::string_view relative);
// The level whose archive holds the file, or empty when it is no level's.
std::string LevelOf(std::string_view relative);
// "pc_arch_" + level + ".bin".
std::string LevelArchive(std::string_view level);
// True for the media stored whatever deflate would make of them.
bool IsCompressedMedia(std::string_view relative);
// Whether an entry of size bytes that deflates to deflated bytes ships
// deflated (the media above never reach this question).
bool DeflateSavesEnough(uint64_t size, uint64_t deflated);

} // namespace packdata
