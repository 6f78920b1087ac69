/* Squirrel standard library: the math functions of the C runtime. */
#ifndef SQSTDMATH_H
#define SQSTDMATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers abs, fabs, sqrt, sin, cos, tan, asin, acos, atan, atan2, log,
   log10, exp, pow, floor, ceil, rand, srand, PI and RAND_MAX in the table on
   top of the stack (left there). rand is the C library's rand. */
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
