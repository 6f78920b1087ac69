/*
 * Maps a position in a function's bytecode back to its source line, and to the name and value of a
 * local live there.
 */
#include "sqfuncproto.h"
#include "sqvm.h"

SQInteger SQFunctionProto::GetLine(const SQInstruction *curr) {
  SQInteger op = (SQInteger)(curr - _instructions.data());
  SQInteger line = _lineinfos.size() ? _lineinfos[0]._line : 0;
  for (SQUnsignedInteger i = 0; i < _lineinfos.size(); i++) {
    if (_lineinfos[i]._op > op) break;
    line = _lineinfos[i]._line;
  }
  return line;
}

const SQChar *SQFunctionProto::GetLocal(SQVM *vm, SQUnsignedInteger stackbase, SQUnsignedInteger nseq,
                                        SQUnsignedInteger nop) {
  SQUnsignedInteger nvars = _localvarinfos.size();
  const SQChar *res = nullptr;
  // live locals, the last declared first ('this', declared first, comes last)
  if (nvars >= nseq) {
    for (SQUnsignedInteger j = nvars; j-- > 0;) {
      SQUnsignedInteger i = j;
      if (_localvarinfos[i]._start_op <= nop && _localvarinfos[i]._end_op >= nop) {
        // Only a match pushes a value; a null result leaves the stack untouched.
        if (nseq == 0) {
          vm->Push(vm->_stack[stackbase + _localvarinfos[i]._pos]);
          res = _stringval(_localvarinfos[i]._name);
          break;
        }
        nseq--;
      }
    }
  }
  return res;
}
