// Arbitrary words through the settings files' quoting: a quoted word, as
// the value of a command line, reads back through Tokenise as the same
// word, alone on its line or followed by another word; a word that cannot
// be quoted is refused, never written half.
#include "console/CCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
void Check(const String& word, bool last)
{
    std::string quoted = "name ";
    if (!CCommands::QuoteWord(word, last, quoted))
    {
        // Only these words are refused, and nothing of them is written.
        if (quoted != "name ")
            __builtin_trap();
        const char* text = word.GetText();
        const bool multiline = std::strpbrk(text, "\r\n") != nullptr;
        const bool openEnd = !last && word.Length() > 0 && text[word.Length() - 1] == '\\';
        if (!multiline && !openEnd && word.Length() * 2 <= CCommands::kMaxWordLength)
            __builtin_trap();
        return;
    }
    if (!last)
        quoted += " \"0\"";
    const String line(quoted.c_str());
    CCommands::CParsedLine parsed;
    CCommands::Tokenise(line, parsed);
    if (parsed.commands.Count() != 1 || parsed.overlongCommand >= 0)
        __builtin_trap();
    const TDynArray<String>& words = parsed.commands.Find(0)->value;
    if (words.Count() != (last ? 2u : 3u) || !(words[1] == word))
        __builtin_trap();
    if (!last && !(words[2] == String("0")))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // String texts end at their first zero byte, as every setting's text.
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    const String word(reinterpret_cast<const char*>(data), int32_t(length));
    Check(word, true);
    Check(word, false);
    return 0;
}
