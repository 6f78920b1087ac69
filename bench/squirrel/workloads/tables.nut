// Tables of integer keys at scale, beside tables.lua (the same functions in
// Lua 5.4, giving the same results). Keys are i * step for i = 1 .. n: with
// step 1 Lua keeps them in its array part, with step -1 in its hash part.

// n keys made, then read back once: the sum of the values read
function buildread(n, step) {
  local t = {}, s = 0;
  for (local i = 1; i <= n; i++) t[i * step] <- i;
  for (local i = 1; i <= n; i++) s += t[i * step];
  return s;
}

// The table that reads() reads: n keys
T <- null;
function fill(n, step) {
  local t = {};
  for (local i = 1; i <= n; i++) t[i * step] <- i;
  T = t;
  return t.len();
}

// reps passes over T's n keys in order, each key read once a pass; loops()
// is the same without the reads
function reads(n, step, reps) {
  local t = T, x = 0;
  for (local r = 0; r < reps; r++)
    for (local i = 1; i <= n; i++) x = t[i * step];
  return x;
}
function loops(n, step, reps) {
  local t = T, x = 0;
  for (local r = 0; r < reps; r++)
    for (local i = 1; i <= n; i++) x = i * step;
  return x < 0 ? -x : x;
}
