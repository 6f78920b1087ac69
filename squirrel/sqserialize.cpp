// Compiled streams: not yet written; both directions refuse cleanly.
#include "sqvm.h"

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC, SQUserPointer) {
  return sq_throwerror(v, "compiled streams are not supported");
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC, SQUserPointer) {
  return sq_throwerror(v, "invalid stream");
}
