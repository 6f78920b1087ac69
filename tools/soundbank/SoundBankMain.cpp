// soundbank: builds sound projects and their banks from text descriptions
// (README.md). Usage: soundbank OUTPUT_FOLDER DESCRIPTION...
// Every description is read and built before anything is written; an error
// in any of them is reported as "file:line: message" and writes nothing.

#include "tools/soundbank/SoundBankBuild.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: soundbank OUTPUT_FOLDER DESCRIPTION...\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> paths(argv + 2, argv + argc);
    std::vector<soundbank::BuiltProject> projects;
    std::vector<soundbank::DescriptionError> errors;
    if (!soundbank::BuildSoundProjects(paths, projects, errors))
    {
        for (const soundbank::DescriptionError& error : errors)
            std::fprintf(stderr, "%s\n", error.Text().c_str());
        std::fprintf(stderr, "soundbank: nothing written\n");
        return 1;
    }
    std::string reason;
    if (!soundbank::WriteSoundProjects(projects, folder, reason))
    {
        std::fprintf(stderr, "soundbank: %s\n", reason.c_str());
        return 1;
    }
    size_t files = 0;
    size_t bytes = 0;
    for (const soundbank::BuiltProject& project : projects)
        for (const soundbank::BuiltFile& file : project.files)
        {
            ++files;
            bytes += file.bytes.size();
        }
    std::printf("soundbank: %zu projects, %zu files, %zu bytes in %s\n", projects.size(), files, bytes, folder.c_str());
    return 0;
}
