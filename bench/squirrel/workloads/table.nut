// A table with string keys: 20000 keys made, filled, read back and iterated.
function run() {
  local t = {};
  for (local i = 0; i < 20000; i++) t["key" + i] <- i;
  local sum = 0;
  for (local r = 0; r < 5; r++)
    for (local i = 0; i < 20000; i++) sum += t["key" + i];
  foreach (k, v in t) sum += v;
  return sum;
}
