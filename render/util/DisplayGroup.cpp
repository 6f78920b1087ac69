/*
 * Finds the monitor group that the primary display belongs to and works out the monitors'
 * rectangles at the given output size. QueryDisplayGroup opens a library session, picks the
 * adapters by display name, reads the group's grid, modes and bezel offsets, and fills records
 * indexed by display target. Arrays the library hands out go to a local owner that frees them on
 * return. Once the session is open, a failure sets result to 0 and still reaches the shared
 * destroy call before fail runs.
 */
#include "render/util/DisplayGroup.h"

#include "core/Memory.h"
#include "platform/drivers/DisplayGroupLibrary.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{

constexpr int32_t kDisplayMemoryTag = 29;

// Passed to the library's create call, so the arrays it returns can be released with MemFree. The
// sign is tested before the cast because a negative size would become a huge size_t.
void* AllocateForLibrary(int32_t size)
{
    return size > 0 ? MemAllocTagged(size_t(size), kDisplayMemoryTag) : nullptr;
}

// Arrays the library allocated, freed when the query ends.
struct SLibraryArrays
{
    std::vector<void*> blocks;
    ~SLibraryArrays()
    {
        for (void* block : blocks)
            MemFree(block);
    }
    template <typename T>
    T* Keep(T* block)
    {
        if (block != nullptr)
            blocks.push_back(block);
        return block;
    }
};

// index is written on a hit and left alone on a miss; a null list counts as empty.
bool HasMode(const SAdlMode* modes, int32_t count, int32_t width, int32_t height, int32_t* index = nullptr)
{
    for (int32_t i = 0; modes != nullptr && i < count; ++i)
        if (modes[i].width == width && modes[i].height == height)
        {
            if (index != nullptr)
                *index = i;
            return true;
        }
    return false;
}

bool SameTarget(const SAdlDisplayTarget& a, const SAdlDisplayTarget& b)
{
    return a.adapterIndex == b.adapterIndex && a.displayIndex == b.displayIndex;
}

} // namespace

int32_t PreferredDisplayColumn(int32_t columns)
{
    // An even grid takes the left of its two middle columns: 4 columns give 1, 6 give 2.
    if (columns == 3 || columns == 4)
        return 1;
    if (columns == 5 || columns == 6)
        return 2;
    return 0;
}

int32_t QueryDisplayGroup(CDisplayGroupLibrary& library, const char* primaryDisplay, SDisplayGroupInfo& info,
                          int32_t& count, SDisplayGroupMember*& members, int32_t width, int32_t height)
{
    // Also frees an array the caller passed in, so that one must come from the allocator MemFree
    // belongs to.
    auto fail = [&]() {
        MemFree(members);
        members = nullptr;
        count = 0;
        info.active = 0;
        info.columns = 0;
        return 0;
    };
    if (!library.IsLoaded())
        return fail();
    const SDisplayGroupEntries& adl = library.Entries();
    if (adl.create(&AllocateForLibrary, 1) != kAdlOk)
        return fail();

    int32_t result = 1;
    SLibraryArrays arrays;
    int32_t adapters = 0;
    std::vector<SAdlAdapterInfo> infos;
    if (adl.numberOfAdapters(&adapters) != kAdlOk || adapters < 0)
        result = 0;
    else
    {
        infos.resize(size_t(adapters));
        if (adapters > 0 && adl.adapterInfo(infos.data(), int32_t(infos.size() * sizeof(SAdlAdapterInfo))) != kAdlOk)
            result = 0;
    }
    for (size_t a = 0; result == 1 && a < infos.size(); ++a)
    {
        const SAdlAdapterInfo& adapter = infos[a];
        // Bounded by the field's size, so a name that fills it without a zero is not read past its
        // end.
        if (std::strncmp(adapter.displayName, primaryDisplay, sizeof(adapter.displayName)) != 0)
            continue;
        int32_t targetCount = 0;
        SAdlDisplayTarget* targets = nullptr;
        // An array handed back with a failure is freed as well.
        const int32_t mapResult = adl.displayMapConfig(adapter.adapterIndex, &targetCount, &targets);
        arrays.Keep(targets);
        if (mapResult != kAdlOk)
        {
            result = 0;
            break;
        }
        if (targetCount <= 1 || targets == nullptr)
            continue;
        int32_t groupIndex = 0;
        if (adl.groupIndex(adapter.adapterIndex, targetCount, targets, &groupIndex) != kAdlOk)
            continue;
        // The library's own switch for groups of large monitors.
        setenv("ADL_4KWORKAROUND_CANCEL", "TRUE", 1);
        SAdlGroupMap map;
        int32_t groupTargetCount = 0, modeCount = 0, bezelModeCount = 0, offsetCount = 0;
        SAdlGroupTarget* groupTargets = nullptr;
        SAdlMode* modes = nullptr;
        SAdlMode* bezelModes = nullptr;
        SAdlBezelOffset* offsets = nullptr;
        const int32_t config =
            adl.groupConfig(adapter.adapterIndex, groupIndex, &map, &groupTargetCount, &groupTargets, &modeCount,
                            &modes, &bezelModeCount, &bezelModes, &offsetCount, &offsets);
        // Ownership is taken before the result is tested, so the failure branch below leaks none
        // of these arrays.
        arrays.Keep(groupTargets);
        arrays.Keep(modes);
        arrays.Keep(bezelModes);
        arrays.Keep(offsets);
        // The positive grid also protects the divisions by columns and rows further down.
        if (config != kAdlOk || map.columns <= 0 || map.rows <= 0 || groupTargetCount != map.columns * map.rows ||
            groupTargets == nullptr)
        {
            result = 0;
            break;
        }
        // A 3 x 2 grid prefers column 1, row 1: rectangle tops grow with the row, so the last row
        // is the bottom one.
        const int32_t preferredColumn = PreferredDisplayColumn(map.columns);
        const int32_t preferredRow = map.rows - 1;
        // A caller's array needs room for targetCount records, since entries are indexed by t.
        // Fresh memory is raw, so the records are constructed to get their zero defaults.
        if (members == nullptr)
        {
            members = static_cast<SDisplayGroupMember*>(
                MemAllocTagged(sizeof(SDisplayGroupMember) * size_t(targetCount), kDisplayMemoryTag));
            for (int32_t t = 0; t < targetCount; ++t)
                new (members + t) SDisplayGroupMember();
        }
        bool rotated = false;
        bool bezel = false;
        int32_t matched = 0;
        for (int32_t t = 0; t < targetCount && result == 1; ++t)
        {
            int32_t targetModeCount = 0;
            SAdlMode* targetModes = nullptr;
            const int32_t modesResult =
                adl.displayModes(adapter.adapterIndex, targets[t].displayIndex, &targetModeCount, &targetModes);
            arrays.Keep(targetModes);
            if (modesResult == kAdlOk)
            {
                // A single mode at an orientation other than 0 or 180 marks the group as rotated,
                // which later swaps the reported width and height.
                for (int32_t m = 0; targetModes != nullptr && m < targetModeCount; ++m)
                    rotated |= targetModes[m].orientation != 0 && targetModes[m].orientation != 180;
            }
            int32_t bezelMode = -1;
            // Native modes come first; the bezel list is searched when they lack the size, and
            // bezelMode then selects the offsets. With the size in neither list the target is
            // skipped and result stays 1.
            const bool native = HasMode(modes, modeCount, width, height);
            if (!native && !HasMode(bezelModes, bezelModeCount, width, height, &bezelMode))
                continue;
            bezel |= !native;
            const SAdlGroupTarget* cell = nullptr;
            for (int32_t g = 0; g < groupTargetCount && cell == nullptr; ++g)
                if (SameTarget(groupTargets[g].target, targets[t]))
                    cell = &groupTargets[g];
            // A target without a cell fails the query while nothing has matched; after a first
            // match it is skipped and its record stays as it was.
            if (cell == nullptr)
            {
                if (matched == 0)
                    result = 0;
                continue;
            }
            SDisplayGroupMember& member = members[t];
            member.column = cell->column;
            member.row = cell->row;
            // Integer division: 5760 x 1080 over 3 x 1 gives cells of 1920 x 1080, and column 1
            // starts at 1920.
            const int32_t w = width / map.columns;
            const int32_t h = height / map.rows;
            const int32_t rect[4] = {cell->column * w, cell->row * h, w, h};
            std::memcpy(member.rect, rect, sizeof(rect));
            std::memcpy(member.visible, rect, sizeof(rect));
            // visible stays the full cell unless an offset belongs to both the chosen bezel mode
            // and this target.
            for (int32_t o = 0; !native && offsets != nullptr && o < offsetCount; ++o)
                if (offsets[o].bezelMode == bezelMode && SameTarget(offsets[o].target, targets[t]))
                {
                    const int32_t visible[4] = {offsets[o].left, offsets[o].top, offsets[o].width, offsets[o].height};
                    std::memcpy(member.visible, visible, sizeof(visible));
                }
            member.preferred = cell->column == preferredColumn && cell->row == preferredRow ? 1 : 0;
            ++matched;
        }
        // count includes skipped targets, because members is indexed by target and not by match.
        if (matched > 0 && result == 1)
        {
            info.active = 1;
            info.columns = map.columns;
            info.rows = map.rows;
            info.width = rotated ? height : width;
            info.height = rotated ? width : height;
            info.bezelCompensated = bezel ? 1 : 0;
            count = targetCount;
        }
    }
    adl.destroy();
    return result == 1 ? 1 : fail();
}
