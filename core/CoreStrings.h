#pragma once

// The core string constants every subsystem may use: single letters and
// digits, punctuation, runs of blanks, line ends and a few words, as 8-bit
// Strings (CoreStrings) and some as wide UniStrings (CoreUniStrings).
// FixedSpace is a blank that is not an ordinary blank: text measuring shows
// it as a space and text layout pads with it; the 8-bit member is the byte
// 0xFE, the wide member U+00AC.
//
// The members exist between their group's Build and Release, which the
// program's start-up list runs right after the shared empty string of their
// kind (globals/). The texts (GetText) are constant data and always
// readable.
//
// Also here: the steps that make the two intern tables and their shared
// empty strings exist, for the start-up list's first rows. Each table
// registers its exit-time shutdown at its first use, so the shutdown runs
// after every holder of a string of its kind has let go.

#include "core/ConstantGroup.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

enum class ECoreString : uint16_t
{
#define CORV_CORE_STRING(id, text) id,
#include "core/CoreStringsList.inc"
#undef CORV_CORE_STRING
    Count
};

enum class ECoreUniString : uint16_t
{
#define CORV_CORE_UNI_STRING(id, text) id,
#include "core/CoreUniStringsList.inc"
#undef CORV_CORE_UNI_STRING
    Count
};

extern TConstantGroup<ECoreString, String, char> CoreStrings;
extern TConstantGroup<ECoreUniString, UniString, char16_t> CoreUniStrings;

// Start-up rows: the intern table of each kind with its shared empty string
// (made on first use; these make sure they exist).
void EnsureStringTable();
void EnsureUniStringTable();
