#pragma once

// Font names that stand for another font file drawn at a smaller scale: the
// sizes of the tobrin_jp family without a file of their own are drawn with
// the next larger size that has one (tobrin_jp_N -> tobrin_jp_M, scale N/M).
// Built once by program start-up and only read afterwards, from any thread.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/String.h"

class CFontRemapTable
{
public:
    struct SRemapEntry
    {
        String target;
        float scale = 1.0f;
    };

    static constexpr uint32_t kEntryCount = 35;

    CFontRemapTable();

    // The entry of a source font name, or null when the name is not remapped.
    const SRemapEntry* Find(const String& source) const;
    // Appends every source name in the map's order.
    void GetSourceNames(TDynArray<String>& out) const;
    uint32_t Count() const { return m_entries.Count(); }

private:
    TMap<String, SRemapEntry> m_entries;
};
