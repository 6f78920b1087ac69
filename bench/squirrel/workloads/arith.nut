// An arithmetic loop over integers and floats.
function run() {
  local s = 0, f = 0.0;
  for (local i = 0; i < 3000000; i++) {
    s += i * 3 % 7 - (i & 5);
    f += i * 0.5;
  }
  return s + f.tointeger();
}
