// Expressions: precedence climbing from assignment down to factors.
#include "sqcompiler.h"
#include "sqarray.h"
#include "sqcompiler_impl.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

#include <cstring>

namespace sqcompiler {

// Every operand but the last has its value dropped before the next one is parsed, so `a, b, c`
// yields c and holds no registers for a and b.
Exp Compiler::CommaExpr() {
  Exp e = Expression();
  while (_tok == ',') {
    Lex();
    DiscardExp(e);
    e = Expression();
  }
  return e;
}

// The left side is parsed first as an ordinary operand and comes back as a descriptor, so an
// assignment operator can still turn it into a store. The right side recurses into this method,
// which makes `a = b = 1` group as `a = (b = 1)`.
Exp Compiler::Expression() {
  Nest nest(*this);
  Exp e = LogicalOrExp();
  switch (_tok) {
  case '=':
  case TK_NEWSLOT:
  case TK_MINUSEQ:
  case TK_PLUSEQ:
  case TK_MULEQ:
  case TK_DIVEQ:
  case TK_MODEQ: {
    SQInteger op = _tok;
    // A named constant gets the same message as an outer variable. A plain literal such as `5 = x`
    // falls through to the next check.
    if (e.k == E_OUTER || (e.k == E_CONST && e.named)) Error("free variables cannot be modified");
    if (e.k == E_VALUE || e.k == E_CONST || e.k == E_VARGV) Error("can't assign expression");
    Lex();
    Exp rhs = Expression();
    return Assign(e, op, rhs);
  }
  case '?': {
    Lex();
    SQInteger c = ToAnyReg(e);
    if (IsTemp(c)) _fs->PopTarget();
    SQInteger jz = EmitJumpIfFalse(c);
    // Allocating and releasing at once only learns which register the next temporary will get.
    // Both branches must leave their value there, because the code after the expression reads the
    // single register t whichever path ran.
    SQInteger t = NewTemp();
    _fs->PopTarget();
    Exp a = Expression();
    SQInteger ra = ToTemp(a);
    if (ra != t) Error("internal compiler error");
    _fs->PopTarget();
    SQInteger jmp = Emit(_OP_JMP, 0, 0);
    Expect(':');
    // The false jump is patched after the JMP has been emitted, so it lands on the first
    // instruction of the second branch and not on the jump that skips it.
    _fs->PatchJump(jz, _fs->Pos());
    Exp b = Expression();
    ToTemp(b);
    _fs->PatchJump(jmp, _fs->Pos());
    // Two paths meet here, so the last instruction belongs to the second branch alone. Recording
    // the position stops LastWrites from letting Assign redirect that instruction, which would
    // leave the first branch's value in t.
    _lastjumptarget = _fs->Pos();
    return ValueIn(t);
  }
  }
  return e;
}

// Takes both the plain and the compound token. Whatever is not listed becomes MOD, so callers must
// pass arithmetic tokens only; `%` and `%=` rely on the default.
SQInteger Compiler::ArithOp(SQInteger tok) {
  switch (tok) {
  case TK_PLUSEQ: case '+': return _OP_ADD;
  case TK_MINUSEQ: case '-': return _OP_SUB;
  case TK_MULEQ: case '*': return _OP_MUL;
  case TK_DIVEQ: case '/': return _OP_DIV;
  default: return _OP_MOD;
  }
}

// The right side has already been parsed, so a compound assignment to a slot reads the old value
// after any calls on the right have run. The returned descriptor tells where the assigned value
// can be read, which lets assignments be chained.
Exp Compiler::Assign(Exp lhs, SQInteger op, Exp rhs) {
  switch (lhs.k) {
  case E_LOCAL: {
    if (op == TK_NEWSLOT) Error("can't 'create' a local slot");
    if (op == '=') {
      // When the last instruction computed the value into the top temporary, its destination is
      // changed to the local instead of adding a MOVE. With a in register 1, `a = b + c` first
      // emits ADD into, say, temporary 4, and the ADD is then rewritten to target 1.
      if (rhs.k == E_VALUE && IsTemp(rhs.reg) && !_fs->_instructions.empty() &&
          rhs.reg == _fs->TopTarget() && LastWrites(rhs.reg)) {
        _fs->_instructions.back()._arg0 = (unsigned char)lhs.reg;
        FreeExp(rhs);
      } else if (rhs.k == E_VALUE || rhs.k == E_LOCAL) {
        Emit(_OP_MOVE, lhs.reg, rhs.reg);
        FreeExp(rhs);
      } else {
        // What remains, such as a constant or a pending slot read, has not been loaded yet. Its
        // temporaries are given back and the value is fetched straight into the local.
        FreeExp(rhs);
        Fetch(rhs, lhs.reg);
      }
    } else {
      SQInteger r = ToAnyReg(rhs);
      Emit(ArithOp(op), lhs.reg, lhs.reg, r);
      FreeExp(ValueIn(r));
    }
    return lhs;
  }
  // The name is a slot looked up through the environment. The value is forced into a temporary of
  // its own because r is also the target of the store and carries the result.
  case E_ENV: {
    SQInteger r = ToTemp(rhs);
    if (op == TK_NEWSLOT) {
      SQInteger o = NewTemp();
      // Register 0 holds `this`, so `x <- v` on a bare name creates the slot in the current
      // `this`.
      Emit(_OP_MOVE, o, 0);
      SQInteger k = NewTemp();
      Emit(_OP_LOAD, k, lhs.lit);
      Emit(_OP_NEWSLOT, r, o, k, r);
      _fs->PopTarget();
      _fs->PopTarget();
    } else {
      if (op != '=') {
        SQInteger t = NewTemp();
        Emit(_OP_GETENV, t, lhs.lit);
        // The old value must be the left operand: with x at 10, `x -= 3` has 10 in t and 3 in r
        // and leaves 7 in r.
        Emit(ArithOp(op), r, t, r);
        _fs->PopTarget();
      }
      Emit(_OP_SETENV, r, lhs.lit, r);
    }
    return ValueIn(r);
  }
  case E_OBJECT: {
    SQInteger r = ToAnyReg(rhs);
    SQInteger rhsreg = r;
    SQInteger key = lhs.key;
    // A negative key register means that the key is a literal. The store takes its key from a
    // register, so the literal is loaded first.
    if (key < 0) {
      key = NewTemp();
      Emit(_OP_LOAD, key, lhs.lit);
    }
    if (op != '=' && op != TK_NEWSLOT) {
      SQInteger t = NewTemp();
      if (lhs.key < 0) Emit(_OP_GETK, t, lhs.lit, lhs.reg);
      else Emit(_OP_GET, t, lhs.reg, key);
      Emit(ArithOp(op), t, t, r);
      r = t;
    }
    // the result goes to the lowest temporary this expression holds
    SQInteger target = -1;
    for (SQInteger cand : {lhs.reg, key, rhsreg})
      if (IsTemp(cand) && (target < 0 || cand < target)) target = cand;
    if (target < 0) target = NewTemp();
    Emit(op == TK_NEWSLOT ? _OP_NEWSLOT : _OP_SET, target, lhs.reg, key, r);
    _fs->_top = target + 1;
    return ValueIn(target);
  }
  default: Error("can't assign expression");
  }
}

// Tells whether the last instruction can be given another destination in place of reg. The listed
// opcodes are those treated as having their destination in _arg0; an opcode left out merely costs
// Assign an extra MOVE, while one listed wrongly would corrupt an operand. The instruction list
// must not be empty, which Assign checks beforehand.
bool Compiler::LastWrites(SQInteger reg) {
  const SQInstruction &i = _fs->_instructions.back();
  switch (i.op) {
  case _OP_ADDK: case _OP_SUBK: case _OP_MULK: case _OP_CMPK: case _OP_EQK: case _OP_NEK:
  case _OP_LOAD: case _OP_LOADINT: case _OP_LOADFLOAT: case _OP_LOADBOOL: case _OP_GET: case _OP_GETK: case _OP_GETI: case _OP_GETROOT:
  case _OP_GETENV: case _OP_GETOUTER: case _OP_ADD: case _OP_SUB: case _OP_MUL: case _OP_DIV: case _OP_MOD:
  case _OP_BITW: case _OP_CMP: case _OP_EQ: case _OP_NE: case _OP_NOT: case _OP_NEG: case _OP_BWNOT:
  case _OP_TYPEOF: case _OP_CLONE: case _OP_CLOSURE: case _OP_NEWTABLE: case _OP_NEWARRAY:
  case _OP_INSTANCEOF: case _OP_IN: case _OP_VARGC: case _OP_GETVARGV: case _OP_CALL: case _OP_MOVE:
  case _OP_RESUME:
    // A jump landing right after the last instruction means another path may have filled the
    // register, so the answer is then no.
    return i._arg0 == reg && _lastjumptarget != _fs->Pos();
  default: return false;
  }
}

Exp Compiler::LogicalOrExp() {
  Exp e = LogicalAndExp();
  while (_tok == TK_OR) {
    Lex();
    // Both operands are forced into the same temporary: it is released after the test so that the
    // right side is built in it again. When the jump skips the right side, the left value is
    // already in place as the result.
    SQInteger t = ToTemp(e);
    SQInteger j = Emit(_OP_OR, 0, 0, t);
    _fs->PopTarget();
    Exp r = LogicalAndExp();
    SQInteger t2 = ToTemp(r);
    if (t2 != t) Error("internal compiler error");
    _fs->PatchJump(j, _fs->Pos());
    _lastjumptarget = _fs->Pos();
    e = ValueIn(t);
  }
  return e;
}

// The right side of `&&` recurses into this method, so `a && b && c` groups as `a && (b && c)`.
// `in` shares the loop but takes a bitwise-or operand on its right, so `a && b in c` means `a &&
// (b in c)`.
Exp Compiler::LogicalAndExp() {
  Exp e = BitwiseOrExp();
  for (;;) {
    if (_tok == TK_AND) {
      Lex();
      SQInteger t = ToTemp(e);
      SQInteger j = Emit(_OP_AND, 0, 0, t);
      _fs->PopTarget();
      Exp r = LogicalAndExp();
      SQInteger t2 = ToTemp(r);
      if (t2 != t) Error("internal compiler error");
      _fs->PatchJump(j, _fs->Pos());
      _lastjumptarget = _fs->Pos();
      e = ValueIn(t);
    } else if (_tok == TK_IN) {
      Lex();
      e = BinaryOp(e, _OP_IN, 0, &Compiler::BitwiseOrExp);
    } else {
      return e;
    }
  }
}

// Emits one binary operator, called with the operator token already consumed. The left operand is
// put in a register before the right one is parsed, so its code comes first. next parses the next
// tighter level, and the callers' loops then give left grouping: `10 - 4 - 3` is `(10 - 4) - 3`.
Exp Compiler::BinaryOp(const Exp &l, SQInteger op, SQInteger sub, Exp (Compiler::*next)()) {
  SQInteger r1 = ToAnyReg(l);
  Exp re = (this->*next)();
  // a small integer constant on the right goes into the instruction itself
  if (re.k == E_CONST && sqtype(re.cval) == OT_INTEGER && _integer(re.cval) == (SQInt32)_integer(re.cval)) {
    SQInteger kop = -1;
    switch (op) {
    case _OP_ADD: kop = _OP_ADDK; break;
    case _OP_SUB: kop = _OP_SUBK; break;
    case _OP_MUL: kop = _OP_MULK; break;
    case _OP_CMP: kop = _OP_CMPK; break;
    case _OP_EQ: kop = _OP_EQK; break;
    case _OP_NE: kop = _OP_NEK; break;
    }
    if (kop >= 0) {
      if (IsTemp(r1)) _fs->PopTarget();
      SQInteger t = NewTemp();
      Emit(kop, t, _integer(re.cval), r1, sub);
      return ValueIn(t);
    }
  }
  SQInteger r2 = ToAnyReg(re);
  // Temporaries are released from the top down, right operand first. With operands in temporaries
  // 3 and 4, both are freed and NewTemp hands out 3 for the result, so a long chain does not use
  // up registers.
  if (IsTemp(r2)) _fs->PopTarget();
  if (IsTemp(r1)) _fs->PopTarget();
  SQInteger t = NewTemp();
  Emit(op, t, r1, r2, sub);
  return ValueIn(t);
}

Exp Compiler::BitwiseOrExp() {
  Exp e = BitwiseXorExp();
  while (_tok == '|') {
    Lex();
    e = BinaryOp(e, _OP_BITW, BW_OR, &Compiler::BitwiseXorExp);
  }
  return e;
}

Exp Compiler::BitwiseXorExp() {
  Exp e = BitwiseAndExp();
  while (_tok == '^') {
    Lex();
    e = BinaryOp(e, _OP_BITW, BW_XOR, &Compiler::BitwiseAndExp);
  }
  return e;
}

// Equality and comparison bind tighter than `&`, as in C, so `a & b == c` means `a & (b == c)`.
Exp Compiler::BitwiseAndExp() {
  Exp e = EqExp();
  while (_tok == '&') {
    Lex();
    e = BinaryOp(e, _OP_BITW, BW_AND, &Compiler::EqExp);
  }
  return e;
}

Exp Compiler::EqExp() {
  Exp e = CompExp();
  for (;;) {
    if (_tok == TK_EQ) {
      Lex();
      e = BinaryOp(e, _OP_EQ, 0, &Compiler::CompExp);
    } else if (_tok == TK_NE) {
      Lex();
      e = BinaryOp(e, _OP_NE, 0, &Compiler::CompExp);
    } else {
      return e;
    }
  }
}

// The four orderings share one opcode and differ only in the sub-operation passed along. Chains
// group to the left, so `a < b < c` compares the result of `a < b` with c.
Exp Compiler::CompExp() {
  Exp e = ShiftExp();
  for (;;) {
    switch (_tok) {
    case '>': Lex(); e = BinaryOp(e, _OP_CMP, CMP_G, &Compiler::ShiftExp); break;
    case '<': Lex(); e = BinaryOp(e, _OP_CMP, CMP_L, &Compiler::ShiftExp); break;
    case TK_GE: Lex(); e = BinaryOp(e, _OP_CMP, CMP_GE, &Compiler::ShiftExp); break;
    case TK_LE: Lex(); e = BinaryOp(e, _OP_CMP, CMP_LE, &Compiler::ShiftExp); break;
    case TK_INSTANCEOF: Lex(); e = BinaryOp(e, _OP_INSTANCEOF, 0, &Compiler::ShiftExp); break;
    default: return e;
    }
  }
}

// Addition binds tighter than shifting, so `1 << 2 + 3` shifts by 5.
Exp Compiler::ShiftExp() {
  Exp e = PlusExp();
  for (;;) {
    switch (_tok) {
    case TK_USHIFTR: Lex(); e = BinaryOp(e, _OP_BITW, BW_USHIFTR, &Compiler::PlusExp); break;
    case TK_SHIFTL: Lex(); e = BinaryOp(e, _OP_BITW, BW_SHIFTL, &Compiler::PlusExp); break;
    case TK_SHIFTR: Lex(); e = BinaryOp(e, _OP_BITW, BW_SHIFTR, &Compiler::PlusExp); break;
    default: return e;
    }
  }
}

Exp Compiler::PlusExp() {
  Exp e = MultExp();
  for (;;) {
    switch (_tok) {
    case '+':
    case '-': {
      // The opcode is taken from the token before Lex replaces it.
      SQInteger op = ArithOp(_tok);
      Lex();
      e = BinaryOp(e, op, 0, &Compiler::MultExp);
      break;
    }
    default: return e;
    }
  }
}

Exp Compiler::MultExp() {
  Exp e = PrefixedExp();
  for (;;) {
    switch (_tok) {
    case '*':
    case '/':
    case '%': {
      SQInteger op = ArithOp(_tok);
      Lex();
      e = BinaryOp(e, op, 0, &Compiler::PrefixedExp);
      break;
    }
    default: return e;
    }
  }
}

// The operand is a whole prefixed expression, so `-a.b` negates the slot's value and prefix
// operators can be stacked.
Exp Compiler::Unary(SQInteger op) {
  Lex();
  Exp e = PrefixedExp();
  // Negated numeric constants are folded and remain constants, so `x + -1` can still use the
  // immediate form in BinaryOp. Other operators load the constant and work on it at run time.
  if (op == _OP_NEG && e.k == E_CONST) {
    if (sqtype(e.cval) == OT_INTEGER) {
      e.cval = SQObjectPtr(-_integer(e.cval));
      return e;
    }
    if (sqtype(e.cval) == OT_FLOAT) {
      e.cval = SQObjectPtr(-_float(e.cval));
      return e;
    }
  }
  SQInteger r = ToAnyReg(e);
  if (IsTemp(r)) _fs->PopTarget();
  SQInteger t = NewTemp();
  Emit(op, t, r);
  return ValueIn(t);
}

// A prefix operator yields the new value and a postfix one the old. After the two checks only
// locals, environment names and object slots remain, and each kind is handled separately below.
Exp Compiler::IncDec(Exp e, SQInteger delta, bool postfix) {
  if (e.k == E_OUTER || (e.k == E_CONST && e.named)) Error("free variables cannot be modified");
  if (e.k == E_VALUE || e.k == E_CONST || e.k == E_VARGV) Error("can't assign expression");
  if (e.k == E_LOCAL) {
    if (postfix) {
      SQInteger t = NewTemp();
      // The old value is copied before the local changes: with x at 5, `x++` leaves 5 in t and 6
      // in x.
      Emit(_OP_MOVE, t, e.reg);
      Emit(_OP_INCL, e.reg, delta);
      return ValueIn(t);
    }
    Emit(_OP_INCL, e.reg, delta);
    return e;
  }
  Exp one;
  one.k = E_CONST;
  one.cval = SQObjectPtr(delta);
  // A prefix step on a slot is compiled as `+=` with 1 or -1, so `--t.n` becomes `t.n += -1`.
  if (!postfix) return Assign(e, TK_PLUSEQ, one);
  // postfix on a slot: old value stays in a temp below the assignment
  SQInteger old = -1;
  if (e.k == E_OBJECT) {
    SQInteger key = e.key;
    if (key < 0) {
      key = NewTemp();
      Emit(_OP_LOAD, key, e.lit);
    }
    old = NewTemp();
    Emit(_OP_GET, old, e.reg, key);
    SQInteger nv = NewTemp();
    // The increment works on a copy, since old must survive as the result. The SET discards its
    // own result for the same reason.
    Emit(_OP_MOVE, nv, old);
    Emit(_OP_INCL, nv, delta);
    Emit(_OP_SET, NO_TARGET, e.reg, key, nv);
    // The result moves down to the lowest temporary in use so that the rest can be released
    // together. With object 3, key 4, old 5 and nv 6, the old value is moved to 3 and the top
    // becomes 4.
    SQInteger target = IsTemp(e.reg) ? e.reg : (IsTemp(key) ? key : old);
    if (target != old) Emit(_OP_MOVE, target, old);
    _fs->_top = target + 1;
    return ValueIn(target);
  }
  old = NewTemp();
  Fetch(e, old);
  SQInteger nv = NewTemp();
  Emit(_OP_MOVE, nv, old);
  Emit(_OP_INCL, nv, delta);
  Emit(_OP_SETENV, NO_TARGET, e.lit, nv);
  _fs->PopTarget();
  return ValueIn(old);
}

Exp Compiler::PrefixedExp() {
  Nest nest(*this);
  switch (_tok) {
  case '-': return Unary(_OP_NEG);
  case '!': return Unary(_OP_NOT);
  case '~': return Unary(_OP_BWNOT);
  case TK_TYPEOF: return Unary(_OP_TYPEOF);
  case TK_RESUME: return Unary(_OP_RESUME);
  case TK_CLONE: return Unary(_OP_CLONE);
  case TK_PLUSPLUS:
  case TK_MINUSMINUS: {
    SQInteger d = _tok == TK_PLUSPLUS ? 1 : -1;
    Lex();
    // The operand includes its own postfix operators, so `++x++` is rejected: the inner step
    // returns a plain value, which IncDec refuses.
    Exp e = PrefixedExp();
    return IncDec(e, d, false);
  }
  }
  Exp e = Postfix(Factor(), true);
  if (_tok == TK_PLUSPLUS || _tok == TK_MINUSMINUS) {
    if (_lex._prevtoken == '\n') return e; // a new statement starts here
    SQInteger d = _tok == TK_PLUSPLUS ? 1 : -1;
    Lex();
    return IncDec(e, d, true);
  }
  return e;
}

// A local is used where it stands; anything else is brought into a temporary. Call depends on
// this, as it reuses an object's temporary for the function but must leave a local untouched.
SQInteger Compiler::ObjectReg(const Exp &e) {
  if (e.k == E_LOCAL) return e.reg;
  return ToTemp(e);
}

// The last access is returned as a pending E_OBJECT, not yet read, so the caller can still read,
// assign, call or delete it. A following `.` or `[` forces the read: in `a.b.c = 1`, a.b is
// fetched and .c stays pending. With allowcalls false, a `(` is left for the caller.
Exp Compiler::Postfix(Exp e, bool allowcalls) {
  for (;;) {
    switch (_tok) {
    case '.': {
      Lex();
      if (_tok == TK_PARENT) {
        Lex();
        SQInteger o = ToAnyReg(e);
        if (IsTemp(o)) _fs->PopTarget();
        SQInteger t = NewTemp();
        Emit(_OP_GETPARENT, t, o);
        e = ValueIn(t);
        break;
      }
      SQObjectPtr id = Expect(TK_IDENTIFIER);
      if (e.k == E_CONST && sqtype(e.cval) == OT_TABLE) {
        // an enum: its members are constants, known now
        SQObjectPtr v;
        if (!_table(e.cval)->Get(id, v)) Error(std::string("unknown enum member '") + _stringval(id) + "'");
        // The descriptor stays a named constant, so assigning to an enum member is still refused.
        e.cval = v;
        break;
      }
      SQInteger o = ObjectReg(e);
      Exp ne;
      ne.k = E_OBJECT;
      ne.reg = o;
      ne.lit = _fs->GetLiteral(id);
      e = ne;
      break;
    }
    case '[': {
      if (_lex._prevtoken == '\n') return e; // '[' on a new line starts an array
      Lex();
      SQInteger o = ObjectReg(e);
      Exp k = CommaExpr();
      Expect(']');
      Exp ne;
      ne.k = E_OBJECT;
      ne.reg = o;
      // A constant string key is kept as a literal, so `t["x"]` compiles like `t.x` and needs no
      // key register.
      if (k.k == E_CONST && sqtype(k.cval) == OT_STRING) {
        ne.lit = _fs->GetLiteral(k.cval);
      } else {
        ne.key = ToAnyReg(k);
        if (k.k == E_CONST && sqtype(k.cval) == OT_INTEGER && _integer(k.cval) == (SQInt32)_integer(k.cval))
          ne.intkeyat = _fs->Pos() - 1;
      }
      e = ne;
      break;
    }
    case '(': {
      if (!allowcalls) return e;
      e = Call(e);
      break;
    }
    default: return e;
    }
  }
}

// Lays out consecutive registers: the function in f, `this` in f + 1 and the arguments from f + 2.
// The result replaces the function in f. The current token must still be the opening parenthesis.
Exp Compiler::Call(const Exp &callee) {
  SQInteger f;
  if (callee.k == E_OBJECT) {
    SQInteger keyreg = callee.key;
    // function into the object's place, 'this' right above
    if (IsTemp(callee.reg)) {
      // With the object in temporary 3 and a key in 4, the function goes to 3 and `this` to 4. If
      // the key holds no temporary, 4 has to be reserved so that the first argument lands in 5.
      f = callee.reg;
      if (keyreg >= 0 && IsTemp(keyreg)) {
        // key temp sits at f+1 and becomes the 'this' slot
      } else {
        NewTemp();
      }
    } else {
      if (keyreg >= 0 && IsTemp(keyreg)) {
        // key in a temp above a local object: keep the key, put f below it
        f = keyreg;
        // With the key in temporary 3, the function needs that register, so the key is copied to
        // 4. This also reserves 4 as the `this` slot, and the first argument goes to 5.
        SQInteger k2 = NewTemp();
        Emit(_OP_MOVE, k2, keyreg);
        Emit(_OP_PREPCALL, f, k2, callee.reg, f + 1);
        goto args;
      }
      f = NewTemp();
      NewTemp();
    }
    if (keyreg >= 0) Emit(_OP_PREPCALL, f, keyreg, callee.reg, f + 1);
    else if (!FuseRootCall(callee, f)) Emit(_OP_PREPCALLK, f, callee.lit, callee.reg, f + 1);
  } else {
    f = ToTemp(callee);
    SQInteger th = NewTemp();
    // A callee that is not an object slot receives the caller's own `this`, copied from register
    // 0.
    if (!FuseEnvCall(callee, f)) Emit(_OP_MOVE, th, 0);
  }
args:
  Lex();
  // The count includes `this`, so `f(a, b)` passes 3.
  SQInteger nargs = 1;
  while (_tok != ')') {
    if (_tok == 0) Error("expression expected");
    Exp a = Expression();
    // Even a local is copied to a temporary, because the arguments must sit in consecutive
    // registers above `this`.
    ToTemp(a);
    nargs++;
    if (_tok == ',') {
      Lex();
      if (_tok == ')') Error("expression expected, found ')'");
    } else if (_tok != ')') {
      Error(_tok == 0 ? "expression expected" : "expected ')' or ','");
    }
  }
  Lex();
  Emit(_OP_CALL, f, f, f + 1, nargs);
  // Releases `this` and the arguments in one step and keeps only the result.
  _fs->_top = f + 1;
  return ValueIn(f);
}

// The search order sets the shadowing rules: a local hides an outer variable, which hides a
// compile-time constant. A name found in none of them becomes an environment lookup at run time,
// so an unknown name is no compile error here.
Exp Compiler::Identifier(const SQObjectPtr &id) {
  Exp e;
  SQInteger reg = _fs->GetLocalVariable(id);
  if (reg >= 0) {
    e.k = E_LOCAL;
    e.reg = reg;
    return e;
  }
  SQInteger o = _fs->GetOuterVariable(id);
  if (o >= 0) {
    e.k = E_OUTER;
    e.reg = o;
    return e;
  }
  SQObjectPtr cv;
  if (sqtype(_shared->_consts) == OT_TABLE && _table(_shared->_consts)->Get(id, cv)) {
    e.k = E_CONST;
    e.cval = cv;
    e.named = true;
    return e;
  }
  e.k = E_ENV;
  e.lit = _fs->GetLiteral(id);
  return e;
}

Exp Compiler::Const(const SQObjectPtr &v) {
  Exp e;
  e.k = E_CONST;
  e.cval = v;
  return e;
}

Exp Compiler::Factor() {
  switch (_tok) {
  case TK_STRING_LITERAL: return Const(Expect(TK_STRING_LITERAL));
  case TK_INTEGER: return Const(Expect(TK_INTEGER));
  case TK_FLOAT: return Const(Expect(TK_FLOAT));
  case TK_NULL: Lex(); return Const(SQObjectPtr());
  case TK_TRUE: Lex(); return Const(SQObjectPtr(true));
  case TK_FALSE: Lex(); return Const(SQObjectPtr(false));
  case TK___LINE__: {
    // The line is read before Lex moves on, as the next token may be on a later line.
    SQInteger l = _lex._currentline;
    Lex();
    return Const(SQObjectPtr(l));
  }
  case TK___FILE__: Lex(); return Const(_source);
  case TK_IDENTIFIER:
  case TK_CONSTRUCTOR: {
    SQObjectPtr id = Expect(TK_IDENTIFIER);
    return Identifier(id);
  }
  case TK_THIS: {
    Lex();
    Exp e;
    e.k = E_LOCAL;
    e.reg = 0;
    return e;
  }
  case TK_DOUBLE_COLON: {
    Lex();
    // The root table goes into a temporary and the name stays pending as a slot, so `::x` can be
    // read, assigned or called like `t.x`.
    SQInteger t = NewTemp();
    Emit(_OP_LOADROOT, t);
    Exp e;
    e.k = E_OBJECT;
    e.reg = t;
    e.lit = _fs->GetLiteral(Expect(TK_IDENTIFIER));
    return e;
  }
  case TK_PARENT: Error("expression expected");
  case '(': {
    Lex();
    Exp e = CommaExpr();
    Expect(')');
    // A constant stays foldable inside parentheses. Anything else becomes a plain value, so `(a) =
    // 1` is refused, and `(t.f)()` no longer carries t along as `this`.
    if (e.k == E_CONST) return e;
    SQInteger r = ToTemp(e);
    return ValueIn(r);
  }
  case '[': {
    Lex();
    SQInteger t = NewTemp();
    // The array is created before its length is known. The instruction's index is kept, and the
    // element count is written into it after the closing bracket.
    SQInteger at = Emit(_OP_NEWARRAY, t, 0);
    SQInteger n = 0;
    while (_tok != ']') {
      Exp v = Expression();
      SQInteger r = ToAnyReg(v);
      Emit(_OP_APPENDARRAY, t, r);
      // Each element's temporary is freed once appended, so a long literal needs no more registers
      // than a short one. The comma is optional, and a trailing one is accepted.
      if (IsTemp(r)) _fs->PopTarget();
      n++;
      if (_tok == ',') Lex();
    }
    Lex();
    _fs->_instructions[at]._arg1 = (SQInt32)n;
    return ValueIn(t);
  }
  case '{': {
    Lex();
    SQInteger t = NewTemp();
    Emit(_OP_NEWTABLE, t, 0);
    ParseTableSlots(t, '}');
    return ValueIn(t);
  }
  case TK_FUNCTION: {
    Lex();
    SQInteger t = NewTemp();
    CreateFunction(SQObjectPtr(), t); // anonymous: stack infos name it "unknown"
    _fs->_top = t + 1;
    return ValueIn(t);
  }
  case TK_CLASS: {
    Lex();
    SQInteger t = NewTemp();
    ClassExp(t);
    _fs->_top = t + 1;
    return ValueIn(t);
  }
  case TK_DELEGATE: {
    Lex();
    Exp p = Expression();
    SQInteger pr = ToAnyReg(p);
    Expect(':');
    Exp c = Expression();
    SQInteger cr = ToAnyReg(c);
    // The operands are released in reverse order of allocation, so the result can take the lowest
    // register they held.
    if (IsTemp(cr)) _fs->PopTarget();
    if (IsTemp(pr)) _fs->PopTarget();
    SQInteger t = NewTemp();
    Emit(_OP_DELEGATE, t, pr, cr);
    return ValueIn(t);
  }
  case TK_DELETE: {
    Lex();
    // Postfix leaves the last access unread, which gives DELETE the container and the key instead
    // of the slot's value.
    Exp e = Postfix(Factor(), true);
    if (e.k == E_LOCAL || e.k == E_OUTER) Error("cannot delete a local");
    if (e.k == E_ENV) {
      SQInteger o = NewTemp();
      // A bare name is deleted from the current `this`. The copy in o serves as the container and
      // is then overwritten by the result, so register 0 stays intact.
      Emit(_OP_MOVE, o, 0);
      SQInteger k = NewTemp();
      Emit(_OP_LOAD, k, e.lit);
      Emit(_OP_DELETE, o, o, k);
      _fs->PopTarget();
      return ValueIn(o);
    }
    if (e.k != E_OBJECT) Error("can't delete an expression");
    SQInteger key = e.key;
    if (key < 0) {
      key = NewTemp();
      Emit(_OP_LOAD, key, e.lit);
    }
    SQInteger target = IsTemp(e.reg) ? e.reg : (IsTemp(key) ? key : NewTemp());
    Emit(_OP_DELETE, target, e.reg, key);
    _fs->_top = target + 1;
    return ValueIn(target);
  }
  case TK_VARGC: {
    Lex();
    SQInteger t = NewTemp();
    Emit(_OP_VARGC, t);
    return ValueIn(t);
  }
  case TK_VARGV: {
    Lex();
    Expect('[');
    Exp i = Expression();
    Expect(']');
    // Only the index is computed here; the argument itself is fetched when the descriptor is used.
    // The separate kind also lets Expression and IncDec refuse to modify it.
    SQInteger r = ToTemp(i);
    Exp e;
    e.k = E_VARGV;
    e.reg = r;
    return e;
  }
  case '-': return Unary(_OP_NEG);
  default: Error("expression expected");
  }
}

} // namespace sqcompiler
