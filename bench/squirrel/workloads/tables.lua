-- Tables of integer keys at scale, beside tables.nut (the same functions in
-- Squirrel, giving the same results). Keys are i * step for i = 1 .. n: with
-- step 1 Lua keeps them in its array part, with step -1 in its hash part.

-- n keys made, then read back once: the sum of the values read
function buildread(n, step)
  local t, s = {}, 0
  for i = 1, n do t[i * step] = i end
  for i = 1, n do s = s + t[i * step] end
  return s
end

-- The table that reads() reads: n keys
T = nil
function fill(n, step)
  local t, c = {}, 0
  for i = 1, n do t[i * step] = i end
  T = t
  for _ in pairs(t) do c = c + 1 end
  return c
end

-- reps passes over T's n keys in order, each key read once a pass; loops()
-- is the same without the reads
function reads(n, step, reps)
  local t, x = T, 0
  for r = 1, reps do
    for i = 1, n do x = t[i * step] end
  end
  return x
end
function loops(n, step, reps)
  local t, x = T, 0
  for r = 1, reps do
    for i = 1, n do x = i * step end
  end
  return x < 0 and -x or x
end
