function g(x) { return x + 1; }
function f(a, b) {
  local r = 0;
  if (a < b && b < 10) r += g(a);
  if (a == b || a != 3) r -= 1;
  while (a < 5) a++;
  for (local i = 0; i < b; i++) r += i == 2 ? 1 : 0;
  switch (a) { case 5: r += 2; break; default: r = 0; }
  return a > 2.5 ? r : -r;
}
return f(1, 4) + f(3, 3);
