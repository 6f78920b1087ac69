/*
 * Turns call records and handles into the short texts that a log line is made of.
 */
#include "platform/audio/CallLog.h"

#include "platform/audio/AudioHandles.h"

namespace audio
{

std::string CallRecord::Text() const
{
    std::string text = call + "(" + args + ") = " + std::to_string(int(result));
    if (!output.empty())
        text += " -> " + output;
    return text;
}

std::string HandleText(uint64_t value)
{
    static const char kLetters[] = "0eigpcahnsy?????";
    if (value == 0)
        return "0";
    // Kinds 11 to 15 print "?"; the serial is left out, so handles of two systems can read alike.
    std::string text(1, kLetters[uint32_t(HandleKindOf(value)) & 15]);
    text += std::to_string(HandleIndexOf(value)) + "." + std::to_string(HandleGenerationOf(value));
    return text;
}

} // namespace audio
