// The lens-flare definitions, read once at start-up: each key names a
// definition (a flare graph), its elements listed under "Blocks" in drawing
// order. "sun" is the sample level's sun flare; its layout texture
// flare_sun holds four images in a row: 0 glow, 1 ring, 2 disc, 3 star.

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
    sun = {
        className = "CLensFlareGraph"
        texture = "textures\\flares\\flare_sun.dds"
        layoutWidth = 4
        layoutHeight = 1
        length = 1.0
        Blocks = [
            { className = "CLensFlareElement", imageIndex = 0, size = 0.6, position = 0.0,
              color = V(1.0, 0.95, 0.8), glowSource = true }
            { className = "CLensFlareElement", imageIndex = 3, size = 0.35, position = 0.0, rotate = true,
              color = V(1.0, 0.9, 0.7), useGlow = true, glowStrength = 1.5 }
            { className = "CLensFlareElement", imageIndex = 2, size = 0.08, position = 0.45,
              color = V(0.5, 0.7, 1.0) }
            { className = "CLensFlareElement", imageIndex = 1, size = 0.2, position = 0.8,
              color = V(0.6, 1.0, 0.6) }
            { className = "CLensFlareElement", imageIndex = 2, size = 0.12, position = 1.3,
              color = V(1.0, 0.6, 0.4) }
            { className = "CLensFlareElementStatic", imageIndex = 0, size = 0.9, position = V(0.0, 0.0),
              color = V(0.3, 0.3, 0.35), useFlarePositionModifier = true, refFlarePosition = V(0.0, 0.0),
              flareDistance = 1.2 }
        ]
    }
}
