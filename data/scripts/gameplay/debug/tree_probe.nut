// "sqrun tree_probe": a developer tree window over live script objects. The
// level's records of the root table (q_Level, q_LevelEntities, ...) become
// top-level items, their slots sub-items and the entries of a slot that is
// an array sub-items of that slot. Then the window is hidden, shown again by
// a new top-level item, an item that names nothing is refused and the
// q_Level record is removed with everything below it. Prints each answer.
// The window stays open in q_TreeProbe (the report counts its items).

local function Say(what, value)
{
    print("tree_probe: " + what + " " + value + "\n")
}

// At most this many sub-items per item: the records can be long.
local kShown = 8

// A value's caption: plain values as they print, others by their type.
local function Caption(value)
{
    local kind = typeof value
    if (kind == "string" || kind == "integer" || kind == "float" || kind == "bool")
        return value.tostring()
    return kind
}

local function SortedKeys(container)
{
    local keys = []
    foreach (key, value in container)
        keys.append(key.tostring())
    keys.sort()
    return keys
}

local window = ::CSquirrelTreeWindow("Level records")
::q_TreeProbe <- window
Say("visible at start", window.IsVisible())

local records = []
foreach (name in SortedKeys(getroottable()))
    if (name.find("q_Level") == 0)
        records.append(name)

local items = 0
local levelItem = -1
local levelItems = 0
foreach (name in records)
{
    local record = getroottable()[name]
    local item = window.AddRootItem(name + " (" + typeof record + ")")
    items++
    local below = 0
    if (typeof record == "table")
    {
        local keys = SortedKeys(record)
        for (local i = 0; i < keys.len() && i < kShown; i++)
        {
            local value = record[keys[i]]
            local slot = window.AddSubItem(keys[i] + ": " + typeof value, item)
            below++
            if (typeof value == "array")
                for (local j = 0; j < value.len() && j < kShown; j++)
                {
                    window.AddSubItem(Caption(value[j]), slot)
                    below++
                }
        }
    }
    items += below
    if (name == "q_Level")
    {
        levelItem = item
        levelItems = below + 1
    }
}
Say("records", records.len() + ", items " + items)
Say("q_Level item", levelItem + ", with its sub-items " + levelItems)

Say("expanded", levelItem >= 0 ? window.IsItemOpen(levelItem) : "no q_Level")
window.Toggle()
Say("toggled, visible", window.IsVisible())
local probe = window.AddRootItem("tree_probe")
items++
Say("a top-level item shows it, visible", window.IsVisible())
Say("under an item that names nothing", window.AddSubItem("nothing", probe + 100))
window.SetCaption("tree_probe (renamed)", probe)

if (levelItem >= 0)
{
    window.RemoveItem(levelItem)
    items -= levelItems
    Say("q_Level removed, expanded", window.IsItemOpen(levelItem))
    Say("under the removed item", window.AddSubItem("late", levelItem))
}
Say("items left", items)
