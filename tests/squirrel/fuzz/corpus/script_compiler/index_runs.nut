function g(x, y, z, w) { return x + y + z + w; }
local s = [[1, 2, 3, 4], [5, 6, 7], null];
local n = 0;
foreach (p in s) try { n += g(p[0], p[1], p[2], p[3]); } catch (e) n -= 1;
local c = true;
return g(c ? s[0][0] : s[0][1], s[0][2], s[0][3], 1) + n;
