/*
 * Keeps the registers, locals, literals and instructions of one function while the compiler emits
 * it, then copies them into a prototype. _top is the next free register: PushTarget and PopTarget
 * move it, PushLocalVariable names the register just below it, and PopLocalsTo brings it back when
 * a scope ends. Emit appends code together with its line records, and BuildProto comes last, once
 * the jumps are patched.
 */
#include "sqfuncstate.h"

SQFuncState::SQFuncState(SQSharedState *ss, SQFuncState *parent) : _parent(parent) {
  _shared = ss;
  _literalmap = SQTable::Create(ss, 0);
  // The map is held by a raw pointer, so its reference is taken here by hand and given back in the
  // destructor.
  _literalmap->_uiRef++;
}

SQFuncState::~SQFuncState() {
  if (--_literalmap->_uiRef == 0) sq_releaseobject(_literalmap);
}

SQInteger SQFuncState::GetLiteral(const SQObject &o) {
  SQObjectPtr idx;
  // A literal seen before keeps its first index, so equal literals share one slot.
  if (_literalmap->Get(o, idx)) return _integer(idx);
  SQInteger n = (SQInteger)_literals.size();
  _literals.push_back(o);
  _literalmap->NewSlot(o, SQObjectPtr(n));
  return n;
}

SQInteger SQFuncState::PushTarget() {
  SQInteger r = _top++;
  // _stacksize is the highest _top reached; pops don't lower it, since the frame must fit the
  // deepest point.
  if (_top > _stacksize) _stacksize = _top;
  return r;
}

void SQFuncState::PopTarget() { _top--; }

SQInteger SQFuncState::GetLocalVariable(const SQObject &name) {
  // Searched from the newest, so an inner declaration hides an outer one of the same name.
  for (SQInteger i = (SQInteger)_locals.size() - 1; i >= 0; i--) {
    if (sqtype(_locals[i].name) == OT_STRING && _string(_locals[i].name) == _string(name)) return _locals[i].reg;
  }
  return -1;
}

SQInteger SQFuncState::GetOuterVariable(const SQObject &name) {
  // only the names of the function's own free-variable list: locals of an
  // enclosing function are not seen otherwise
  for (SQUnsignedInteger i = 0; i < _outervalues.size(); i++) {
    if (_string(_outervalues[i]._name) == _string(name)) return (SQInteger)i;
  }
  return -1;
}

void SQFuncState::PushLocalVariable(const SQObject &name) {
  // The local takes over the top register, so its value must already have been pushed there.
  SQInteger reg = _top - 1;
  SQLocalVarInfo info;
  info._name = name;
  info._start_op = (SQUnsignedInteger)Pos();
  info._pos = (SQUnsignedInteger)reg;
  _localvarinfos.push_back(info);
  _locals.push_back(Local{SQObjectPtr(name), reg, (SQInteger)_localvarinfos.size() - 1});
}

void SQFuncState::PopLocalsTo(SQInteger n) {
  while ((SQInteger)_locals.size() > n) {
    _localvarinfos[_locals.back().infoidx]._end_op = (SQUnsignedInteger)Pos();
    _locals.pop_back();
  }
  // Temporaries above the last remaining local go too: if that local is in register 1, _top
  // becomes 2.
  _top = _locals.empty() ? _nparameters : _locals.back().reg + 1;
  if (_top < _nparameters) _top = _nparameters;
}

SQInteger SQFuncState::Emit(SQInteger op, SQInteger a0, SQInteger a1, SQInteger a2, SQInteger a3) {
  if (_line != _lastline) {
    if (_shared->_debuginfo) {
      SQInstruction li;
      li.op = _OP_LINE;
      li._arg0 = li._arg2 = li._arg3 = 0;
      li._arg1 = (SQInt32)_line;
      _instructions.push_back(li);
    }
    SQLineInfo li;
    li._line = _line;
    // Taken after any _OP_LINE was added, so the record points at the real instruction, whose
    // index is also what Emit returns.
    li._op = Pos();
    _lineinfos.push_back(li);
    _lastline = _line;
  }
  SQInstruction i;
  i.op = (unsigned char)op;
  i._arg0 = (unsigned char)a0;
  i._arg1 = (SQInt32)a1;
  i._arg2 = (unsigned char)a2;
  i._arg3 = (unsigned char)a3;
  _instructions.push_back(i);
  return Pos() - 1;
}

void SQFuncState::ReturnInPlaceOfJumps() {
  const SQInteger n = Pos();
  // This pass runs first because a jump turned into a return may follow a move, which the second
  // pass can then merge.
  for (SQInteger i = 0; i < n; i++) {
    SQInstruction &j = _instructions[(size_t)i];
    if (j.op != _OP_JMP) continue;
    const SQInteger to = i + 1 + j._arg1;
    if (to > i && to < n && _instructions[(size_t)to].op == _OP_RETURN) j = _instructions[(size_t)to];
  }
  for (SQInteger i = 0; i + 1 < n; i++) {
    SQInstruction &m = _instructions[(size_t)i];
    const SQInstruction &r = _instructions[(size_t)i + 1];
    if (r.op != _OP_RETURN || !r._arg0 || r._arg1 != m._arg0) continue;
    if (m.op == _OP_MOVE) {
      // Saved before m is overwritten: MOVE 5 from 1, then RETURN 5, becomes RETURN 1. The old
      // return stays, as other jumps may land on it.
      const SQInt32 from = m._arg1;
      m = r;
      m._arg1 = from;
    } else if (m.op == _OP_LOADINT) {
      m.op = _OP_RETURNI;
      m._arg0 = m._arg2 = m._arg3 = 0;
    }
  }
}

SQFunctionProto *SQFuncState::BuildProto() {
  ReturnInPlaceOfJumps();
  SQFunctionProto *f = SQFunctionProto::Create();
  f->_name = _name;
  f->_sourcename = _sourcename;
  f->_literals = _literals;
  f->_functions = _functions;
  f->_outervalues = _outervalues;
  // An end of 0 marks a local whose scope was never popped; it lives to the end of the code.
  for (SQUnsignedInteger i = 0; i < _localvarinfos.size(); i++)
    if (_localvarinfos[i]._end_op == 0) _localvarinfos[i]._end_op = (SQUnsignedInteger)Pos();
  f->_localvarinfos = _localvarinfos;
  f->_lineinfos = _lineinfos;
  f->_instructions.resize(_instructions.size());
  for (size_t i = 0; i < _instructions.size(); i++) f->_instructions[i] = _instructions[i];
  f->_nparameters = _nparameters;
  f->_ndefaultparams = _ndefaultparams;
  f->_stacksize = _stacksize;
  f->_varparams = _varparams;
  f->_bgenerator = _bgenerator;
  return f;
}
