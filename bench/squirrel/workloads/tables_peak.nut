// Run by the shell as tables_peak.nut TABLES_NUT N STEP: the peak resident
// memory of this process, in kB, after fill(N, STEP) of tables.nut (none
// when N is 0).
dofile(ARGS[0]);
local n = ARGS[1].tointeger(), step = ARGS[2].tointeger();
if (n > 0 && fill(n, step) != n) throw "fill failed";
local status = file("/proc/self/status", "r").readblob(65536), text = "";
for (local i = 0; i < status.len(); i++) text += status[i].tochar();
local at = text.find("VmHWM:");
print(split(text.slice(at + 6, text.find("\n", at)), " \t")[0]);
