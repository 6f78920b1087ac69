// The lens-flare definitions, read once at start-up: each key names a
// definition (a flare graph), its elements listed under "Blocks" in drawing
// order. "lamp" is the flare of the sample level's hanging lamp, placed on
// the lamp and faded by how much of it is in view: a glow and a star on it,
// and a disc, a ring and a disc along the line through the screen centre.
// Its layout texture flare_sun holds four images in a row: 0 glow, 1 ring,
// 2 disc, 3 star.

// A vector value; a plain table with the same members while the script
// API has no "Vector" class.
local function V(x, y, z = 0.0)
{
    if (!("Vector" in getroottable()))
        return { X = x, Y = y, Z = z };
    local v = ::Vector();
    v.X = x;
    v.Y = y;
    v.Z = z;
    return v;
}

return {
    lamp = {
        className = "CLensFlareGraph"
        texture = "textures\\flares\\flare_sun.dds"
        layoutWidth = 4
        layoutHeight = 1
        length = 1.0
        Blocks = [
            { className = "CLensFlareElement", imageIndex = 0, size = 0.1, position = 0.0,
              color = V(1.0, 0.9, 0.7), glowSource = true }
            { className = "CLensFlareElement", imageIndex = 3, size = 0.14, position = 0.0, rotate = true,
              color = V(1.0, 0.85, 0.6), useGlow = true, glowStrength = 1.5 }
            { className = "CLensFlareElement", imageIndex = 2, size = 0.035, position = 0.5,
              color = V(0.35, 0.5, 0.8) }
            { className = "CLensFlareElement", imageIndex = 1, size = 0.07, position = 0.9,
              color = V(0.35, 0.6, 0.35) }
            { className = "CLensFlareElement", imageIndex = 2, size = 0.05, position = 1.4,
              color = V(0.6, 0.35, 0.25) }
        ]
    }
}
