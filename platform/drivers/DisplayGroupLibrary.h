#pragma once

// AMD's display library as the renderer uses it: whether the primary
// display belongs to a display group (several monitors driven as one large
// surface) and each monitor's place in it. The library is loaded at run
// time by name (dlopen) with its eight entry points resolved by name; it
// counts as loaded only when all of them resolve. No library is shipped:
// without one the renderer sees no display group. The records below are
// this layer's own layout of the few fields the renderer reads.
//
// Threads: the main thread (the renderer's display changes).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kAdlOk = 0;

struct SAdlAdapterInfo
{
    int32_t adapterIndex = 0;
    char displayName[64] = {};   // the display device the adapter drives
};

struct SAdlDisplayTarget
{
    int32_t adapterIndex = 0;
    int32_t displayIndex = 0;
};

struct SAdlGroupMap
{
    int32_t columns = 0;
    int32_t rows = 0;
};

// A target's cell in the group's grid.
struct SAdlGroupTarget
{
    SAdlDisplayTarget target;
    int32_t column = 0;
    int32_t row = 0;
};

struct SAdlMode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t orientation = 0;   // degrees: 0, 90, 180, 270
};

// The visible part of one target in one bezel-compensated mode.
struct SAdlBezelOffset
{
    SAdlDisplayTarget target;
    int32_t bezelMode = 0;   // index into the bezel modes
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The arrays a call returns are allocated through the callback given to
// create; the caller frees them.
using AdlAllocate = void* (*)(int32_t size);

struct SDisplayGroupEntries
{
    // connectedOnly 1: only adapters that drive a display.
    int32_t (*create)(AdlAllocate allocate, int32_t connectedOnly) = nullptr;
    int32_t (*destroy)() = nullptr;
    int32_t (*numberOfAdapters)(int32_t* count) = nullptr;
    // infos: room for bytes / sizeof(SAdlAdapterInfo) records.
    int32_t (*adapterInfo)(SAdlAdapterInfo* infos, int32_t bytes) = nullptr;
    int32_t (*groupIndex)(int32_t adapter, int32_t targetCount, const SAdlDisplayTarget* targets,
                          int32_t* index) = nullptr;
    int32_t (*groupConfig)(int32_t adapter, int32_t index, SAdlGroupMap* map, int32_t* targetCount,
                           SAdlGroupTarget** targets, int32_t* modeCount, SAdlMode** modes, int32_t* bezelModeCount,
                           SAdlMode** bezelModes, int32_t* offsetCount, SAdlBezelOffset** offsets) = nullptr;
    int32_t (*displayModes)(int32_t adapter, int32_t display, int32_t* count, SAdlMode** modes) = nullptr;
    int32_t (*displayMapConfig)(int32_t adapter, int32_t* targetCount, SAdlDisplayTarget** targets) = nullptr;
};

class CDisplayGroupLibrary
{
public:
    // The entry-point names, in the order of SDisplayGroupEntries.
    static const std::array<const char*, 8> kEntryNames;

    CDisplayGroupLibrary() = default;
    ~CDisplayGroupLibrary();
    CDisplayGroupLibrary(const CDisplayGroupLibrary&) = delete;
    CDisplayGroupLibrary& operator=(const CDisplayGroupLibrary&) = delete;

    // Opens the first of names that loads (paths or names the loader
    // searches) and resolves every entry point; false, with nothing loaded,
    // when none loads or an entry point is missing.
    bool Load(const std::vector<std::string>& names);
    // A library already in the process (tests): every entry must be set.
    bool Use(const SDisplayGroupEntries& entries);
    void Unload();
    bool IsLoaded() const { return m_loaded; }
    const SDisplayGroupEntries& Entries() const { return m_entries; }

private:
    void* m_handle = nullptr;
    bool m_loaded = false;
    SDisplayGroupEntries m_entries;
};
