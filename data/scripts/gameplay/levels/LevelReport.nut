// What the level's kinds did in this run, one line per kind, for the
// engine's report (CORV_REPORT: "report: level: KIND: TEXT"): each level
// script that puts a kind to work sets its line (Set) whenever its counts
// change, so the line always says what ran up to now. The lines stay from
// level to level: they describe the run, not one load.

if (!("q_LevelReport" in getroottable()))
{
q_LevelReport <- {
    // kind -> text
    Lines = {}

    Set = function(kind, text)
    {
        Lines[kind] <- text
    }
}
}
