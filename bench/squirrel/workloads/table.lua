-- A table with string keys: 20000 keys made, filled, read back and iterated.
function run()
  local t = {}
  for i = 0, 19999 do t["key" .. i] = i end
  local sum = 0
  for r = 1, 5 do
    for i = 0, 19999 do sum = sum + t["key" .. i] end
  end
  for k, v in pairs(t) do sum = sum + v end
  return sum
end
