#pragma once

// The credits text read into line records: one record per source line (the
// text split at every "\n"), saying what the credits page builds for it.
// A line may start with a tag up to its first "]" ("[H1", "[H2", "[H3",
// "[IMG", any letter case; other tags are ignored); a "#" anywhere splits the
// whole line, tag included, into a left and a right column. The text is
// translation data, so any text reads into well-formed records. Pure: no UI,
// no skin (fonts and colours are named by kind, the page resolves them).

#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

struct SCreditsLine
{
    enum EKind : uint8_t
    {
        // One label with the text.
        KIND_TEXT,
        // A row of two labels: left (in the font five sizes smaller than the
        // line's) and right.
        KIND_COLUMNS,
        // A picture of the skin style named by style.
        KIND_PICTURE,
    };
    enum EFont : uint8_t
    {
        // The page skin's font.
        FONT_SKIN,
        // Seven sizes larger than the skin's font.
        FONT_HEADING,
        // The skin's smaller font.
        FONT_SMALLER,
    };
    enum EColour : uint8_t
    {
        COLOUR_PRIMARY,
        COLOUR_READ_ONLY,
    };

    EKind kind = KIND_TEXT;
    EFont font = FONT_SKIN;
    // The colour of a text or picture line; a columns line has the primary
    // colour on the right and the read-only colour on the left.
    EColour colour = COLOUR_PRIMARY;
    // Trimmed (characters below 33 removed at both ends); the right column
    // of a columns line.
    UniString text;
    UniString left;
    // The picture's style name (trimmed).
    String style;
};

// The records of the text, one per source line: an empty text gives one
// empty line. The colour carries from line to line: a heading sets it for
// its own line (and a picture line right after takes it), an untagged line
// sets the primary colour again.
TDynArray<SCreditsLine> ParseCreditsText(const UniString& text);
