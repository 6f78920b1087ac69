local t = { a = 1, b = 2, [3] = "c" };
local f = function(x, y = 2) { return x + y; };
local h = function(...) { return vargc + (vargc > 0 ? vargv[0] : 0); };
local g = function(a) { return a * a; };
local s = "text" + 1.5e3 + 0x1F + 'c';
switch (s.len()) { case 1: break; default: s = null; }
while (false) { continue; }
do { } while (false);
local w = delete t.a;
return f(1) && g(2) || !t.b ? typeof t : clone t;
