class Base { x = 1; constructor(v) { x = v; } function Get() { return x; } static s = "st"; }
class Derived extends Base { function Get() { return base.Get() * 2; } </ attr = 3 /> y = null; }
local d = Derived(4);
enum E { A, B = 5, C }
const K = 3.5;
function gen() { for (local i = 0; i < 3; i++) yield i; }
foreach (i, v in [1, 2, 3]) print(i + v);
try { throw "x"; } catch (e) { ::print(e); }
return d.Get() + E.C + K;
