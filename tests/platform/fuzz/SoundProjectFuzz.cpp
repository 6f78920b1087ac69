// Arbitrary bytes as a sound project file. The reader must end with a
// verdict without reading outside the input; what it accepts must write back
// to the same bytes and read again.

#include "platform/audio/SoundFileFormat.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audio::SoundProjectData project;
    audio::MemorySoundFileInput input(data, size);
    std::string reason;
    if (!audio::ReadSoundProject(input, size, project, reason))
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written = audio::WriteSoundProject(project);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort();
    audio::SoundProjectData again;
    audio::MemorySoundFileInput second(written.data(), written.size());
    if (!audio::ReadSoundProject(second, written.size(), again, reason))
        std::abort();
    return 0;
}
