#pragma once

// Entity escaping shared by the simple-XML reader and writers. The dialect
// knows five entities and nothing else: no character references, no others.

#include "core/String.h"

#include <cstdint>

// The text with '&', '"', '\'', '<' and '>' replaced by "&amp;", "&quot;",
// "&apos;", "&lt;" and "&gt;". '&' goes first so that the other entities are
// not escaped again.
String EscapeXML(const String& text);

// The five entities replaced by their characters, "&amp;" last, so that
// "&amp;lt;" reads as "&lt;" and not as '<'. Any other '&' stays as it is.
String UnescapeXML(const String& text);

// Appends length bytes of source (length -1: up to its terminator) to buffer
// at position, escaping the five special characters when escape is set. Fails
// (false) without writing when position + length >= size (the unescaped length
// is tested once), and with escaping, as soon as an entity or a character does
// not fit; what was written before the failure stays. Writes no terminator.
bool AppendEscapedText(char* buffer, uint32_t size, uint32_t& position, const char* source, int32_t length,
                       bool escape);
