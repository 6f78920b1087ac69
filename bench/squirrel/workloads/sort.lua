-- Sorting 50000 numbers with a compare function written in the script.
function run()
  local a, x = {}, 12345
  for i = 1, 50000 do
    x = (x * 1103515245 + 12345) % 2147483648
    a[i] = x
  end
  table.sort(a, function(p, q) return p < q end)
  return a[1]
end
