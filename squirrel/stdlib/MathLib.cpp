// The math library: the C runtime's math functions on script numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "sqstdmath.h"
#include "squirrel/stdlib/Registration.h"

namespace sqstd {

namespace {

// Integers are accepted and converted; the result stays 0 if the conversion fails. Index 1 holds
// this, so script arguments start at 2.
SQFloat floatArg(HSQUIRRELVM v, SQInteger idx) {
  SQFloat f = 0;
  sq_getfloat(v, idx, &f);
  return f;
}

template <double (*F)(double)>
SQInteger unary(HSQUIRRELVM v) {
  // The work is done in double and then cast to SQFloat, which may be narrower. A domain error
  // gives whatever the C runtime returns, such as NaN for sqrt(-1), and raises no script error.
  sq_pushfloat(v, static_cast<SQFloat>(F(floatArg(v, 2))));
  return 1;
}

template <double (*F)(double, double)>
SQInteger binary(HSQUIRRELVM v) {
  sq_pushfloat(v, static_cast<SQFloat>(F(floatArg(v, 2), floatArg(v, 3))));
  return 1;
}

// The std functions are overloaded; each wrapper gives the templates above one function with a
// fixed double signature.
double sqrtD(double x) { return std::sqrt(x); }
double sinD(double x) { return std::sin(x); }
double cosD(double x) { return std::cos(x); }
double tanD(double x) { return std::tan(x); }
double asinD(double x) { return std::asin(x); }
double acosD(double x) { return std::acos(x); }
double atanD(double x) { return std::atan(x); }
double logD(double x) { return std::log(x); }
double log10D(double x) { return std::log10(x); }
double expD(double x) { return std::exp(x); }
double fabsD(double x) { return std::fabs(x); }
double floorD(double x) { return std::floor(x); }
double ceilD(double x) { return std::ceil(x); }
double atan2D(double y, double x) { return std::atan2(y, x); }
double powD(double x, double y) { return std::pow(x, y); }

// Works on integers, so a float is truncated first: abs(-2.7) gives 2, whereas fabs(-2.7) keeps
// the fraction.
SQInteger mathAbs(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  // The most negative integer has no positive counterpart; it stays as it is.
  sq_pushinteger(v, n < 0 && n != INT64_MIN ? -n : n);
  return 1;
}

SQInteger mathSrand(HSQUIRRELVM v) {
  SQInteger seed = 0;
  sq_getinteger(v, 2, &seed);
  // The C generator has one state for the process, so seeding it from one VM also changes the
  // numbers another VM draws.
  std::srand(static_cast<unsigned>(seed));
  return 0;
}

SQInteger mathRand(HSQUIRRELVM v) {
  sq_pushinteger(v, std::rand());
  return 1;
}

// The count includes this: 2 with ".n" means one numeric argument, 3 with ".nn" means two. The
// null row ends the table.
const SQRegFunction kMathFunctions[] = {
    {"sqrt", unary<sqrtD>, 2, ".n"},
    {"sin", unary<sinD>, 2, ".n"},
    {"cos", unary<cosD>, 2, ".n"},
    {"asin", unary<asinD>, 2, ".n"},
    {"acos", unary<acosD>, 2, ".n"},
    {"log", unary<logD>, 2, ".n"},
    {"log10", unary<log10D>, 2, ".n"},
    {"tan", unary<tanD>, 2, ".n"},
    {"atan", unary<atanD>, 2, ".n"},
    {"atan2", binary<atan2D>, 3, ".nn"},
    {"pow", binary<powD>, 3, ".nn"},
    {"floor", unary<floorD>, 2, ".n"},
    {"ceil", unary<ceilD>, 2, ".n"},
    {"exp", unary<expD>, 2, ".n"},
    {"fabs", unary<fabsD>, 2, ".n"},
    {"abs", mathAbs, 2, ".n"},
    {"srand", mathSrand, 2, ".n"},
    {"rand", mathRand, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

extern "C" SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
  // The table to fill is expected on top of the stack; its index is kept because pushed values
  // move the top.
  SQInteger top = sq_gettop(v);
  if (top < 1 || sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, "table expected");
  sqstd::registerFunctions(v, top, sqstd::kMathFunctions);
  sq_pushinteger(v, RAND_MAX);
  sqstd::setSlot(v, top, "RAND_MAX");
  sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
  sqstd::setSlot(v, top, "PI");
  sq_settop(v, top);
  return SQ_OK;
}
