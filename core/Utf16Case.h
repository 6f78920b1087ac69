#pragma once

// Lower-casing of single UTF-16 units by the simple (one to one) mappings of
// the scripts a translation may use: Latin (with Latin-1, Extended-A and B,
// Extended Additional), Greek, Cyrillic, Armenian, Georgian and the
// full-width Latin letters. Everything else, surrogates included, comes
// back unchanged. The same answer on every platform, unlike towlower,
// whose table follows the C library's locale. Pure; any thread.

char16_t LowerCaseUtf16(char16_t c);
