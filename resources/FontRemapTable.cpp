/*
 * Expands a list of size pairs into a map from font name to substitute name and scale, which
 * lookups then read.
 */
#include "resources/FontRemapTable.h"

namespace
{
struct SRemapSize
{
    uint8_t source;
    uint8_t target;
};

// The largest target is 59: there is no file for size 60.
constexpr SRemapSize kRemapSizes[] = {
    {21, 30}, {22, 30}, {23, 30}, {24, 30}, {25, 30}, {26, 30}, {27, 30}, {28, 30}, {29, 30},
    {31, 40}, {32, 40}, {33, 40}, {34, 40}, {35, 40}, {36, 40}, {37, 40}, {38, 40}, {39, 40},
    {41, 50}, {42, 50}, {43, 50}, {44, 50}, {45, 50}, {46, 50}, {47, 50}, {48, 50}, {49, 50},
    {51, 59}, {52, 59}, {53, 59}, {54, 59}, {55, 59}, {56, 59}, {57, 59}, {58, 59},
};
// Ties the list to the count in the header, so adding or dropping a size without changing
// kEntryCount fails to compile.
static_assert(sizeof(kRemapSizes) / sizeof(kRemapSizes[0]) == CFontRemapTable::kEntryCount);

String FamilyName(uint32_t size)
{
    return String::Format("tobrin_jp_%u", size);
}
}

CFontRemapTable::CFontRemapTable()
{
    for (const SRemapSize& size : kRemapSizes)
    {
        SRemapEntry& entry = m_entries.Insert(FamilyName(size.source))->value;
        entry.target = FamilyName(size.target);
        // Size 21 maps to 30, giving 21/30 = 0.7; the casts keep the integer division from
        // yielding 0.
        entry.scale = static_cast<float>(size.source) / static_cast<float>(size.target);
    }
}

const CFontRemapTable::SRemapEntry* CFontRemapTable::Find(const String& source) const
{
    auto* found = m_entries.Find(source);
    // Points into the map itself, so the result must not outlive the table.
    return found ? &found->value : nullptr;
}

void CFontRemapTable::GetSourceNames(TDynArray<String>& out) const
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        out.PushBack(it->key);
}
