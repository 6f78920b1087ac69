/*
 * Frame reads: an extension of this implementation to the Squirrel 2.2 C
 * API (the reference has no such call), for binders that read many number
 * arguments per call. Kept out of squirrel.h so that the documented API
 * stays as the manual gives it.
 *
 * sq_getframe gives the running native's stack slots at once: slots[i - 1]
 * is what stack index i (1 .. *count) names and *count is sq_gettop(v).
 * The view is only valid until the stack next changes: anything that
 * pushes, pops, calls or may run a script (so may grow the stack) ends it.
 *
 * The readers below convert one slot exactly as sq_getinteger, sq_getfloat
 * and sq_getbool convert the value at an index (those calls use them), and
 * like them leave *out alone and fail for a value of another kind.
 */
#ifndef SQFRAME_H
#define SQFRAME_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API void sq_getframe(HSQUIRRELVM v, const SQObject **slots, SQInteger *count);

/* The user data value o holds and its type tag, as sq_getuserdata gives
 * them for a stack slot; SQ_ERROR (outputs untouched, no error raised) for
 * any other value. */
SQUIRREL_API SQRESULT sq_objgetuserdata(const SQObject *o, SQUserPointer *p, SQUserPointer *typetag);

/* Float to integer without undefined behaviour: values past the integer
 * range saturate, NaN gives 0, everything else truncates toward zero. */
static inline SQInteger sq_float2int(double f) {
  if (f != f) return 0;
  if (f >= 9223372036854775807.0) return INT64_MAX;
  if (f <= -9223372036854775808.0) return INT64_MIN;
  return (SQInteger)f;
}

/* An integer as itself, a float truncated (saturating); else SQ_ERROR. */
static inline SQRESULT sq_objgetinteger(const SQObject *o, SQInteger *out) {
  if (o->_type == OT_INTEGER) *out = o->_unVal.nInteger;
  else if (o->_type == OT_FLOAT) *out = sq_float2int(o->_unVal.fFloat);
  else return SQ_ERROR;
  return SQ_OK;
}

/* A float as itself, an integer converted; else SQ_ERROR. */
static inline SQRESULT sq_objgetfloat(const SQObject *o, SQFloat *out) {
  if (o->_type == OT_FLOAT) *out = o->_unVal.fFloat;
  else if (o->_type == OT_INTEGER) *out = (SQFloat)o->_unVal.nInteger;
  else return SQ_ERROR;
  return SQ_OK;
}

/* A bool only (numbers are no bools); else SQ_ERROR. */
static inline SQRESULT sq_objgetbool(const SQObject *o, SQBool *out) {
  if (o->_type != OT_BOOL) return SQ_ERROR;
  *out = o->_unVal.nInteger ? SQTrue : SQFalse;
  return SQ_OK;
}

#ifdef __cplusplus
}
#endif

#endif
