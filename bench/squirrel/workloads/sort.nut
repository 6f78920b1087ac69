// Sorting 50000 numbers with a compare function written in the script.
function run() {
  local a = array(50000), x = 12345;
  for (local i = 0; i < a.len(); i++) {
    x = (x * 1103515245 + 12345) % 2147483648;
    a[i] = x;
  }
  a.sort(function(p, q) { return p < q ? -1 : p > q ? 1 : 0; });
  return a[0];
}
