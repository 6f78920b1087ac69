/*
 * Translates between the engine's formats and the names DDS files give them, by linear search
 * through two constant tables. The header's lists are expanded into these tables, so both
 * directions of a translation read the same rows; the first match wins.
 */
#include "platform/image/DdsFormat.h"

namespace image
{

namespace
{

struct SDx10Row
{
    gpu::Format format;
    uint32_t number;
};

constexpr SDx10Row kDx10Rows[] = {
#define DDS_DX10_ROW(name, number) {gpu::Format::name, number},
    DDS_DX10_FORMATS(DDS_DX10_ROW)
#undef DDS_DX10_ROW
};
// Every storage format of the engine's 24 texture-format codes.
static_assert(sizeof(kDx10Rows) / sizeof(kDx10Rows[0]) == 24);

constexpr SLegacyPixelFormat kLegacyRows[] = {
#define DDS_LEGACY_ROW(name, fourCC, r, g, b, a) {gpu::Format::name, fourCC, r, g, b, a},
    DDS_LEGACY_FORMATS(DDS_LEGACY_ROW)
#undef DDS_LEGACY_ROW
};

} // namespace

uint32_t GetDx10Number(gpu::Format format)
{
    for (const SDx10Row& row : kDx10Rows)
        if (row.format == format)
            return row.number;
    // No row has the number 0, so it can stand for "none".
    return 0;
}

gpu::Format FromDx10Number(uint32_t number)
{
    for (const SDx10Row& row : kDx10Rows)
        if (row.number == number)
            return row.format;
    return gpu::Format::UNKNOWN;
}

// The result points into the constant table: it stays valid for the whole run and is not the
// caller's to free.
const SLegacyPixelFormat* FindLegacyFormat(gpu::Format format)
{
    for (const SLegacyPixelFormat& row : kLegacyRows)
        if (row.format == format)
            return &row;
    return nullptr;
}

gpu::Format FromLegacy(uint32_t fourCC, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
{
    for (const SLegacyPixelFormat& row : kLegacyRows)
    {
        // A FourCC decides alone. Without one, rows that have a FourCC must be ruled out, or four
        // zero masks would match BC1, whose masks are all 0.
        const bool match = fourCC != 0 ? row.fourCC == fourCC
                                       : row.fourCC == 0 && row.redMask == redMask && row.greenMask == greenMask &&
                                             row.blueMask == blueMask && row.alphaMask == alphaMask;
        if (match)
            return row.format;
    }
    return gpu::Format::UNKNOWN;
}

} // namespace image
