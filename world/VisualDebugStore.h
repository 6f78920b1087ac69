#pragma once
// CVisualDebugStore: the scripts' named debug shapes (QVisualDebug). Only
// its clearing is connected (QVisualDebug.Clear, and the world's shutdown):
// the scripts' add and remove methods accept their arguments and change
// nothing, and no frame step ages or draws the store, so it stays empty and
// Clear empties an empty store. FindOrAdd and Remove keep the store's shape
// for a later drawing pass.
//
// The program owns one store; tests create their own. Threads: main thread.

#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/String.h"

#include <cstdint>

struct SVisualDebugItem
{
    // Rows 0-2 the basis, row 3 the position; a line's two end points in
    // the x, y, z of rows 0 and 1.
    Matrix44 transform;
    float size[3] = {0.0f, 0.0f, 0.0f};
    String name;
    String text;
    // The world entity the item follows; 0 for world space.
    uint32_t entityIndex = 0;
    uint32_t colour = 0;
    // Seconds; negative never expires.
    float lifetime = 0.0f;
};

enum EVisualDebugList : uint32_t
{
    VDL_LINES,
    VDL_SPHERES,
    VDL_BOXES,
    VDL_CONES,
    VDL_TEXTS,
    VDL_COUNT
};

class CVisualDebugStore
{
public:
    // Empties the five lists.
    void Clear();
    // The Clear calls since construction.
    uint32_t GetClearCount() const { return m_clears; }
    // The first item of the list with that name and entity, or a new empty
    // one appended.
    SVisualDebugItem& FindOrAdd(EVisualDebugList list, const String& name, uint32_t entityIndex);
    // Removes the first matching item keeping the order; false when none.
    bool Remove(EVisualDebugList list, const String& name, uint32_t entityIndex);
    const TDynArray<SVisualDebugItem>& GetList(EVisualDebugList list) const { return m_lists[list]; }
    uint32_t GetItemCount() const;

private:
    TDynArray<SVisualDebugItem> m_lists[VDL_COUNT];
    uint32_t m_clears = 0;
};
