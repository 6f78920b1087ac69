// Per-function compile state: registers, locals, literals, outer values and
// the instructions being emitted. The compiler drives one per function body.
#pragma once
#include "sqfuncproto.h"
#include "sqstate.h"
#include "sqtable.h"

#include <vector>

struct SQFuncState {
  SQFuncState(SQSharedState *ss, SQFuncState *parent);
  ~SQFuncState();

  SQInteger GetLiteral(const SQObject &o);
  SQInteger PushTarget();      // a new temporary register on top
  void PopTarget();            // drops the top temporary
  SQInteger TopTarget() const { return _top - 1; }
  SQInteger GetLocalVariable(const SQObject &name);
  // Index of a name in the function's free-variable list; -1 if none.
  SQInteger GetOuterVariable(const SQObject &name);
  void PushLocalVariable(const SQObject &name);
  void PopLocalsTo(SQInteger n);
  SQInteger Emit(SQInteger op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0);
  SQInteger Pos() const { return (SQInteger)_instructions.size(); }
  void PatchJump(SQInteger at, SQInteger to) { _instructions[at]._arg1 = (SQInt32)(to - at - 1); }
  void SetLine(SQInteger line) { _line = line; }
  // The prototype of the code emitted; the code first gets the shortcuts of
  // ReturnInPlaceOfJumps.
  SQFunctionProto *BuildProto();
  // A forward jump to a return becomes that return, and a move or an
  // integer load into the register that the return after it gives becomes a
  // return of the move's source or of the integer (RETURNI): the branches of
  // 'return c ? a : b' return at once. Either way the code that runs gives
  // the same result; positions do not move.
  void ReturnInPlaceOfJumps();

  struct Local {
    SQObjectPtr name;
    SQInteger reg;
    SQInteger infoidx;
  };
  SQSharedState *_shared;
  SQFuncState *_parent;
  SQObjectPtr _name;
  SQObjectPtr _sourcename;
  SQTable *_literalmap;
  sqvector<SQObjectPtr> _literals;
  sqvector<SQObjectPtr> _functions;
  sqvector<SQOuterVar> _outervalues;
  sqvector<SQLocalVarInfo> _localvarinfos;
  sqvector<SQLineInfo> _lineinfos;
  std::vector<SQInstruction> _instructions;
  std::vector<Local> _locals;
  SQInteger _top = 0;
  SQInteger _stacksize = 0;
  SQInteger _nparameters = 0;
  SQInteger _ndefaultparams = 0;
  bool _varparams = false;
  bool _bgenerator = false;
  SQInteger _line = 0;
  SQInteger _lastline = -1;
  SQInteger _traps = 0;
};
