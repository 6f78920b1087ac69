// "sqrun tweak_probe": values in the "Squirrel tweakables" window. A float
// whose callback keeps what the window sets in q_TweakProbe, a bounded
// float, an int tweaked twice (its row is replaced) and a vector; the int
// row is then taken away again. Prints each answer; the window stays open
// with the other rows for the user to edit.

local function Say(what, value)
{
    print("tweak_probe: " + what + " " + value + "\n")
}

::q_TweakProbe <- { speed = 1.5, changes = 0, offset = [0.0, 0.0, 0.0] }

Debug.TweakFloat("probe speed", 1.5, function(value) {
    ::q_TweakProbe.speed = value
    ::q_TweakProbe.changes++
    print("tweak_probe: speed set " + value + ", changes " + ::q_TweakProbe.changes + "\n")
})
Debug.TweakFloatBoundings("probe blend", 0.25, 0.0, 1.0, function(value) {
    print("tweak_probe: blend set " + value + "\n")
})
Debug.TweakInt("probe count", 3, function(value) {})
Debug.TweakInt("probe count", 4, function(value) {})
Debug.TweakVec("probe offset", 1.0, 2.0, 3.0, function(x, y, z) {
    ::q_TweakProbe.offset = [x, y, z]
    print("tweak_probe: offset set " + x + " " + y + " " + z + "\n")
})
Say("speed read back", Debug.GetTweakFloat("probe speed"))
Say("count read back", Debug.GetTweakInt("probe count"))
Debug.StopTweaking("probe count")
Say("count after stopping", Debug.GetTweakInt("probe count"))
Say("nothing by that name", Debug.GetTweakFloat("no such value"))
