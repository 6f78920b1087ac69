#pragma once

// Text conversion at the window layer's edge: SDL and Linux speak UTF-8, the
// engine's wide text is UTF-16. Broken input never stops a conversion: each
// malformed UTF-8 sequence and each unpaired surrogate becomes U+FFFD.

#include <string>
#include <string_view>

namespace win
{

class Utf16Text
{
public:
    static std::u16string FromUtf8(std::string_view utf8);
    static std::string ToUtf8(std::u16string_view utf16);
    // Appends the UTF-16 units of one code point (two for code points above
    // U+FFFF); a surrogate or a value above U+10FFFF gives U+FFFD.
    static void AppendCodePoint(char32_t codePoint, std::u16string& out);
};

} // namespace win
