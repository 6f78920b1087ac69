#pragma once

// Paths of this build that tests and benchmarks need: where the game program,
// its tools and its sample data were built, and source folders they read.
//
// Each program defines the ones it uses in one small generated unit
// (corv_build_paths in cmake/Corv.cmake) rather than as compile definitions:
// its other units then carry no absolute path and compile alike in every
// checkout, so the compiler cache serves them all. Using one a program does
// not define is a link error naming it.
namespace build_paths
{
extern const char kTestSourceFolder[];    // the test program's own source folder (every test program)
extern const char kProgramFolder[];       // the folder of the built program, with its shipped data
extern const char kBuildFolder[];         // the build folder itself, whatever its name (build, build-asan, ...)
extern const char kDataRoot[];            // a folder laid out as the program folder whose data/ holds the
                                          // sample data as loose files (the program folder itself when the
                                          // build keeps the loose layout, CORV_LOOSE_DATA)
extern const char kCorvProgram[];         // the built game program
extern const char kLauncherProgram[];     // the built launcher
extern const char kStubGameProgram[];     // the launcher tests' stand-in game
extern const char kSoundplayProgram[];    // tools/soundplay
extern const char kSoundbankProgram[];    // tools/soundbank
extern const char kUidataProgram[];       // tools/uidata
extern const char kUiSpritesFile[];       // tools/uidata/ui.sprites, the UI atlas's description
extern const char kFoliagetoolProgram[];  // tools/foliage
extern const char kSqShellProgram[];      // the script language's shell
extern const char kFakeNvapiLibrary[];    // the fake display-driver library the device tests load
extern const char kFakeLightfxLibrary[];  // the fake lighting-device library the input tests load
extern const char kGoldenFolder[];        // the committed golden pictures
extern const char kScriptsSourceFolder[]; // data/scripts in the source tree
extern const char kShaderSourcesFolder[]; // data/shaders in the source tree
extern const char kSoundSourcesFolder[];  // data/soundsrc in the source tree
extern const char kSqWorkloadsFolder[];   // the script benchmark's workloads
} // namespace build_paths
