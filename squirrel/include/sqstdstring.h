/*
 * Squirrel standard library: string formatting, stripping, splitting and
 * regular expressions (the class "regexp"; syntax in the stdlib manual).
 */
#ifndef SQSTDSTRING_H
#define SQSTDSTRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int SQRexBool;
typedef struct SQRex SQRex;

typedef struct {
  const SQChar *begin; /* NULL when the sub expression took no part in the match */
  SQInteger len;
} SQRexMatch;

/* Compiles a NUL-terminated pattern. NULL on failure with *error (when error
   is not NULL) set to a static text naming the fault. Free with sqstd_rex_free. */
SQUIRREL_API SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error);
SQUIRREL_API void sqstd_rex_free(SQRex *exp);
/* SQTrue when the whole NUL-terminated text matches. */
SQUIRREL_API SQBool sqstd_rex_match(SQRex *exp, const SQChar *text);
/* First match in a NUL-terminated text; the bounds point into text. */
SQUIRREL_API SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin,
                                     const SQChar **out_end);
/* First match in [text_begin, text_end); '^' anchors at text_begin. */
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                                          const SQChar **out_begin, const SQChar **out_end);
/* Number of sub expressions including the whole match. */
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex *exp);
/* Sub expression n (0 = whole match) of the last successful match or search. */
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp);

/* Formats like format() with the format string at nformatstringidx and the
   arguments after it. The result lives in the VM's scratchpad until the next
   use of it. On failure the VM's last error is set. */
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen, SQChar **output);

/* Registers format, strip, lstrip, rstrip, split and regexp in the table on top
   of the stack (left there). */
SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
