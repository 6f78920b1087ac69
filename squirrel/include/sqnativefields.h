/*
 * Native fields: an extension of this implementation to the Squirrel 2.2 C
 * API (the reference has no such call). Kept out of squirrel.h so that the
 * documented API stays as the manual gives it.
 */
#ifndef SQNATIVEFIELDS_H
#define SQNATIVEFIELDS_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares that, on instances of the class at idx, reading the
 * member `name` through the class's _get metamethod only reads a value of
 * `kind` from the instance's own memory, `offset` bytes past its user
 * pointer. The VM then reads it itself instead of calling _get, as long as
 *   - the class's _get is still the native closure of `getter` it is now,
 *   - the instance's member `guard` still holds the value the class gives it
 *     now (the record the getter looks the name up by), and
 *   - the instance has a user pointer;
 * every other read, and every name that is a member of the class or of the
 * instances' default delegate, goes through _get as before, so scripts see
 * the same values and errors either way. Classes made from this one later
 * inherit the declaration; declaring a name again replaces it, and kind
 * SQ_NATIVEFIELD_NONE removes it (guard and getter unused). Fails when the
 * class's _get is no closure of `getter`, `name` is a member or a default
 * delegate entry, `guard` is no member, or kind is unknown. */
#define SQ_NATIVEFIELD_NONE (-1)
#define SQ_NATIVEFIELD_INT32 0
#define SQ_NATIVEFIELD_INT64 1
#define SQ_NATIVEFIELD_FLOAT 2
#define SQ_NATIVEFIELD_BOOL 3
SQUIRREL_API SQRESULT sq_setnativefield(HSQUIRRELVM v, SQInteger idx, const SQChar *name, SQInteger kind,
                                        SQUnsignedInteger offset, const SQChar *guard, SQFUNCTION getter);

#ifdef __cplusplus
}
#endif

#endif
