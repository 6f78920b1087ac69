#pragma once
// The rows of the controls page: text key, press and release commands and
// the default key (empty: none). A row without a press command is a section
// header. The weapon-3 row is shown only when the scripts enable the katana.

#include <array>
#include <cstddef>

struct SControlsRow
{
    const char* textKey;
    const char* pressCommand;
    const char* releaseCommand;
    const char* defaultKey;
};

constexpr size_t CONTROLS_ROW_COUNT = 36;
constexpr size_t CONTROLS_KATANA_ROW = 7;
extern const std::array<SControlsRow, CONTROLS_ROW_COUNT> ControlsTable;
