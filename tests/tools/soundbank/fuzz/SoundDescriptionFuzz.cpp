// Arbitrary bytes as a sound project's text description. The parser must
// end with a verdict: a project and no error, or errors that name a line of
// the text. It reads no file (sample files are read when a project is
// built, which this target does not do).

#include "tools/soundbank/SoundDescription.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    soundbank::SoundDescription description;
    std::vector<soundbank::DescriptionError> errors;
    const bool parsed = soundbank::ParseSoundDescription(text, "fuzz.sounds", description, errors);
    if (parsed != errors.empty() || (parsed && description.project.empty()))
        std::abort();
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const soundbank::DescriptionError& error : errors)
        if (error.place.line < 0 || error.place.line > lines || error.message.empty())
            std::abort();
    for (const soundbank::DescribedSample& sample : description.samples)
        if (sample.bank >= description.banks.size())
            std::abort();
    return 0;
}
