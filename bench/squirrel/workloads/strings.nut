// Building strings from parts: 10000 lines, each of 40 numbers and separators
// appended one by one.
function run() {
  local total = 0;
  for (local n = 0; n < 10000; n++) {
    local s = "line " + n + ":";
    for (local i = 0; i < 40; i++) s += " " + (n + i) + ",";
    total += s.len();
  }
  return total;
}
