// The regular-expression C API of the string library.
#include <cstdint>
#include <cstring>

#include "sqstdstring.h"
#include "squirrel/stdlib/RexHandle.h"

// The caller owns the returned handle and releases it with sqstd_rex_free. error is written on
// failure only, and its text is static, so it stays valid after the delete.
extern "C" SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error) {
  SQRex *rex = new SQRex;
  if (!pattern || !rex->regex.compile(pattern)) {
    if (error) *error = pattern ? rex->regex.error() : "no pattern";
    delete rex;
    return nullptr;
  }
  return rex;
}

extern "C" void sqstd_rex_free(SQRex *exp) { delete exp; }

extern "C" SQBool sqstd_rex_match(SQRex *exp, const SQChar *text) {
  if (!exp || !text) return SQFalse;
  // The pointer is kept, not the characters: the text must stay alive while sub expressions are
  // read.
  exp->text = text;
  return exp->regex.matchAll(text, text + std::strlen(text)) ? SQTrue : SQFalse;
}

extern "C" SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                                        const SQChar **out_begin, const SQChar **out_end) {
  if (!exp || !text_begin || !text_end) return SQFalse;
  // Captures are offsets from the start of the range, so that start is the base to keep.
  exp->text = text_begin;
  return exp->regex.search(text_begin, text_end, out_begin, out_end) ? SQTrue : SQFalse;
}

extern "C" SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin,
                                   const SQChar **out_end) {
  if (!text) return SQFalse;
  return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

extern "C" SQInteger sqstd_rex_getsubexpcount(SQRex *exp) { return exp ? exp->regex.captureCount() : 0; }

extern "C" SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp) {
  int64_t b, e;
  // A null text means nothing has been run yet. The upper bound keeps the cast to int from
  // changing n.
  if (!exp || !subexp || !exp->text || n < 0 || n > INT32_MAX || !exp->regex.capture(static_cast<int>(n), &b, &e))
    return SQFalse;
  // A group that took no part still succeeds, with a null begin and length 0.
  if (b < 0) {
    subexp->begin = nullptr;
    subexp->len = 0;
  } else {
    subexp->begin = exp->text + b;
    subexp->len = e - b;
  }
  return SQTrue;
}
