#pragma once

// Key/value and ini texts: the line formats of the small settings files.
//
// Both are 8-bit text split at "\n". Each line is trimmed (bytes below 33 go
// from both ends, so a "\r" before the "\n" vanishes); empty lines and lines
// starting with '#' are skipped. A key line is split at its first '=': the
// trimmed left part is the key, the trimmed right part the value (either may
// be empty); a line without '=' is skipped silently. There is no quoting or
// escaping. A key met twice keeps its last value. The ini form adds section
// headers, a trimmed line "[name]" (the name taken as it stands); sections of
// the same name are not merged. Key lines before the first header of an ini
// text have no section and are skipped.
//
// The readers work on text already in memory; the file system reads the file
// and writes through IByteWriter.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/IByteWriter.h"
#include "core/Memory.h"
#include "core/String.h"

#include <cstdint>

using KeyValueMap = AVLtree<TConstKeyPair<String, String>, String, TaggedAllocator<MEMTAG_MAP>>;

struct SIniSection
{
    String name;
    KeyValueMap values;
    // The section's keys in the order of their first line (the map's own
    // order follows interned identities).
    TDynArray<String> keys;
};

// Adds or replaces the pairs of the size bytes at text in map. False, with the
// map untouched, when the text is empty (size 0 or a null text).
bool ReadKeyValueText(const char* text, uint32_t size, KeyValueMap& map);

// Appends the sections of the text to sections, after those already there;
// the array's capacity is first raised to 1024 sections. False, with the
// array untouched, when the text is empty.
bool ReadIniText(const char* text, uint32_t size, TDynArray<SIniSection>& sections);

// Writes every pair as "key = value\n" in map order. Returns false when the
// writer is not open; write errors are not reported.
bool WriteKeyValueText(IByteWriter& writer, const KeyValueMap& map);
