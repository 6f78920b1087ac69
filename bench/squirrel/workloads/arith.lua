-- An arithmetic loop over integers and floats.
function run()
  local s, f = 0, 0.0
  for i = 0, 2999999 do
    s = s + i * 3 % 7 - (i & 5)
    f = f + i * 0.5
  end
  return s + math.floor(f)
end
