-- Building strings from parts: 10000 lines, each of 40 numbers and separators
-- appended one by one.
function run()
  local total = 0
  for n = 0, 9999 do
    local s = "line " .. n .. ":"
    for i = 0, 39 do s = s .. " " .. (n + i) .. "," end
    total = total + #s
  end
  return total
end
