/*
 * Turns script source into function prototypes in one pass: parser methods read tokens and emit
 * register instructions at once, with no syntax tree. An expression is passed around as an Exp
 * that says where its value is found, and the read is often emitted only when ToTemp, ToAnyReg or
 * Fetch asks for it. Temporaries form a stack above the locals and are freed in reverse order.
 * Forward jumps are emitted with target 0 and patched later. Several methods rewrite the last
 * instruction, so what was emitted just before matters. Compile catches the errors thrown on the
 * way.
 */
#include "sqcompiler.h"
#include "sqarray.h"
#include "sqcompiler_impl.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

#include <cstring>

namespace sqcompiler {

namespace {

// GETI a0 + k, a1 + k, a2 for k = 1 .. n - 1 right after a GETI a0, a1, a2
// (the f(a[0], a[1], a[2]) argument pattern): the first becomes a GETIRUN of
// n, which does all the reads when they all read an array in place and skips
// the others, which stay where they are (a jump may land on one of them; it
// runs the rest one by one). A run stops where a new line starts (error
// positions and line events stay those of the separate reads) and before a
// read whose target would overwrite the array's register.
void MergeIndexReadRuns(SQFuncState &fs) {
  std::vector<SQInstruction> &code = fs._instructions;
  std::vector<bool> linestart(code.size() + 1, false);
  for (SQUnsignedInteger i = 0; i < fs._lineinfos.size(); i++) {
    const SQInteger op = fs._lineinfos[i]._op;
    if (op >= 0 && op < (SQInteger)linestart.size()) linestart[op] = true;
  }
  for (size_t i = 0; i < code.size(); i++) {
    const SQInstruction first = code[i];
    // A negative index starts no run, and neither does a read that overwrites its own array, as
    // later reads would then index something else.
    if (first.op != _OP_GETI || first._arg1 < 0 || first._arg0 == first._arg2) continue;
    size_t n = 1;
    while (i + n < code.size() && n < 255) {
      // With the array in r2, GETI r5 from index 0, r6 from 1 and r7 from 2 give n = 3. With the
      // array in r6, the second target would be its register and no run would form.
      const SQInstruction &next = code[i + n];
      const SQInteger target = (SQInteger)first._arg0 + (SQInteger)n;
      if (linestart[i + n] || next.op != _OP_GETI || next._arg2 != first._arg2 || next._arg0 != target ||
          (SQInteger)next._arg1 != (SQInteger)first._arg1 + (SQInteger)n || target == first._arg2 || next._arg3 != 0)
        break;
      n++;
    }
    if (n < 2) continue;
    code[i].op = _OP_GETIRUN;
    code[i]._arg3 = (unsigned char)n;
    i += n - 1;
  }
}

} // namespace

// The main script is compiled as a function whose one parameter is 'this', in register 0. The
// merging pass comes after the last Emit, when nothing will be moved or rewritten any more,
// because it depends on final positions and line entries.
SQObjectPtr Compiler::Run() {
  SQFuncState fs(_shared, nullptr);
  _fs = &fs;
  fs._name = SQSTR(_shared, "main");
  fs._sourcename = _source;
  fs.PushTarget();
  fs.PushLocalVariable(SQSTR(_shared, "this"));
  fs._nparameters = 1;
  Lex();
  while (_tok > 0) {
    Statement();
    if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
  }
  if (!_lex._error.empty()) throw CompileError{_lex._error};
  fs.SetLine(_lex._currentline);
  fs.Emit(_OP_RETURN, 0);
  MergeIndexReadRuns(fs);
  return SQObjectPtr(fs.BuildProto());
}

// _prevline is the line the lexer had reached before reading the new token, so it belongs to the
// code already consumed. Emit uses it; otherwise an instruction would be charged to the line of
// the token looked ahead at. Token 0 stands for the end of input and for a lexer error alike, so
// the error text decides.
void Compiler::Lex() {
  _prevline = _lex._currentline;
  _tok = _lex.Lex();
  if (_tok == 0 && !_lex._error.empty()) Error(_lex._error);
}

std::string Compiler::TokName(SQInteger t) {
  if (t == TK_IDENTIFIER) return "IDENTIFIER";
  if (t == TK_STRING_LITERAL) return "STRING_LITERAL";
  if (t == TK_INTEGER) return "INTEGER";
  if (t == TK_FLOAT) return "FLOAT";
  if (const char *s = _lex.Tok2Str(t)) return s;
  if (t > 0 && t < 256) return std::string(1, (char)t);
  return "token";
}

// Returns the value of an identifier, string or number token, and null for others. It is taken
// before Lex, which replaces the lexer's values with those of the next token.
SQObjectPtr Compiler::Expect(SQInteger tok) {
  if (_tok != tok) {
    if (tok == TK_IDENTIFIER && _tok == TK_CONSTRUCTOR) {
      // 'constructor' is allowed as a member name
    } else if (_tok == 0 && tok != 0) {
      Error("expected '" + TokName(tok) + "'");
    } else {
      Error("expected '" + TokName(tok) + "'");
    }
  }
  SQObjectPtr ret;
  switch (tok) {
  case TK_IDENTIFIER:
    ret = SQSTR(_shared, _tok == TK_CONSTRUCTOR ? "constructor" : _lex._svalue.c_str());
    break;
  case TK_STRING_LITERAL: ret = SQObjectPtr(SQString::Create(_shared, _lex._svalue.data(), _lex._svalue.size())); break;
  case TK_INTEGER: ret = SQObjectPtr(_lex._nvalue); break;
  case TK_FLOAT: ret = SQObjectPtr(_lex._fvalue); break;
  }
  Lex();
  return ret;
}

void Compiler::OptionalSemicolon() {
  if (_tok == ';') {
    Lex();
    return;
  }
  if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
}

SQInteger Compiler::Emit(SQInteger op, SQInteger a0, SQInteger a1, SQInteger a2, SQInteger a3) {
  _fs->SetLine(_prevline);
  return _fs->Emit(op, a0, a1, a2, a3);
}

// Registers are stored in one-byte operands, so a function can use them only up to number 249.
SQInteger Compiler::NewTemp() {
  SQInteger r = _fs->PushTarget();
  if (r >= 250) Error("too many local variables or temporaries");
  return r;
}

SQInteger Compiler::LocalsTop() {
  SQInteger n = _fs->_locals.empty() ? 0 : _fs->_locals.back().reg + 1;
  return n;
}

// PopTarget takes the top register only, so the key goes before the object, in reverse of the
// order they were made in. Locals are left alone, and the other kinds of Exp hold no temporary.
void Compiler::FreeExp(const Exp &e) {
  if (e.k == E_OBJECT) {
    if (e.key >= 0 && IsTemp(e.key)) _fs->PopTarget();
    if (IsTemp(e.reg)) _fs->PopTarget();
  } else if (e.k == E_VALUE || e.k == E_VARGV) {
    if (e.reg >= 0 && IsTemp(e.reg)) _fs->PopTarget();
  }
}

// These kinds stand for a read that is not emitted yet. It can raise an error, so it has to be in
// the code even though nobody uses the value.
void Compiler::DiscardExp(Exp e) {
  if (e.k == E_OBJECT || e.k == E_ENV || e.k == E_VARGV) e = ValueIn(ToTemp(e));
  DropPostfixCopy(e);
  FreeExp(e);
}

// A postfix increment of a local whose value nobody reads (i++ as a statement,
// a loop's step) needs no copy of the old value: the MOVE before the INCL
// goes, unless a jump lands between or after them (then the positions are
// fixed already) or the increment starts a line of its own.
void Compiler::DropPostfixCopy(const Exp &e) {
  std::vector<SQInstruction> &code = _fs->_instructions;
  const SQInteger n = _fs->Pos();
  // With the MOVE at 10 and the INCL at 11, n is 12. A jump to 10 still fits, as the INCL moves
  // there, but one to 11 or 12 would miss its mark once the code is one shorter.
  if (e.k != E_VALUE || !IsTemp(e.reg) || n < 2 || _lastjumptarget > n - 2) return;
  const SQInstruction &move = code[(size_t)n - 2], &inc = code[(size_t)n - 1];
  if (move.op != _OP_MOVE || move._arg0 != e.reg || inc.op != _OP_INCL || inc._arg0 != move._arg1) return;
  if (!_fs->_lineinfos.empty() && _fs->_lineinfos.back()._op == n - 1) return;
  code[(size_t)n - 2] = inc;
  code.pop_back();
}

void Compiler::LoadConst(SQInteger target, const SQObjectPtr &v) {
  switch (sqtype(v)) {
  case OT_NULL: Emit(_OP_LOADNULLS, target, 1); break;
  case OT_BOOL: Emit(_OP_LOADBOOL, target, _integer(v)); break;
  case OT_INTEGER:
    // Integers that fit the 32-bit operand travel in the instruction, others go through the
    // literal table: -1 is a LOADINT, 5000000000 a LOAD.
    if (_integer(v) == (SQInt32)_integer(v)) Emit(_OP_LOADINT, target, _integer(v));
    else Emit(_OP_LOAD, target, _fs->GetLiteral(v));
    break;
  case OT_FLOAT: {
    SQInt32 bits;
    SQFloat f = _float(v);
    memcpy(&bits, &f, 4);
    Emit(_OP_LOADFLOAT, target, bits);
    break;
  }
  case OT_TABLE: Error("an enum cannot be used as a value");
  default: Emit(_OP_LOAD, target, _fs->GetLiteral(v)); break;
  }
}

void Compiler::Fetch(const Exp &e, SQInteger target) {
  switch (e.k) {
  case E_VALUE:
  case E_LOCAL:
    if (e.reg != target) Emit(_OP_MOVE, target, e.reg);
    break;
  case E_OBJECT:
    if (e.key < 0) Emit(_OP_GETK, target, e.lit, e.reg);
    else Emit(_OP_GET, target, e.reg, e.key);
    break;
  case E_OUTER: Emit(_OP_GETOUTER, target, e.reg); break;
  case E_ENV: Emit(_OP_GETENV, target, e.lit); break;
  case E_CONST: LoadConst(target, e.cval); break;
  case E_VARGV: Emit(_OP_GETVARGV, target, e.reg); break;
  }
}

// The result is always the top register. The operands of e are freed first, so the result may land
// in one of them: a.b with its object in r5 gives GETK r5, literal, r5.
SQInteger Compiler::ToTemp(const Exp &e) {
  if (e.k == E_VALUE && e.reg == _fs->TopTarget() && IsTemp(e.reg)) return e.reg;
  FreeExp(e);
  SQInteger t = NewTemp();
  if (!FuseIntKeyRead(e, t) && !FuseRootRead(e, t)) Fetch(e, t);
  return t;
}

// The last instruction may be merged with the read that follows when no
// jump lands between them and the read would start no new line (so errors
// and line events stay those of the pair).
bool Compiler::CanFuseWithLast() {
  // A jump to the current position expects to find the read there; merged into the instruction
  // before it, the read would be skipped on that path.
  if (_fs->_instructions.empty() || _lastjumptarget == _fs->Pos()) return false;
  _fs->SetLine(_prevline);
  return _fs->_line == _fs->_lastline;
}

// ::name read at once: the root table's load into the object's temporary is
// the last instruction; one GETROOT takes its place.
bool Compiler::FuseRootRead(const Exp &e, SQInteger target) {
  if (e.k != E_OBJECT || e.key >= 0 || !IsTemp(e.reg) || !CanFuseWithLast()) return false;
  SQInstruction &load = _fs->_instructions.back();
  if (load.op != _OP_LOADROOT || load._arg0 != e.reg) return false;
  load.op = _OP_GETROOT;
  load._arg0 = (unsigned char)target;
  load._arg1 = (SQInt32)e.lit;
  return true;
}

// ::name.member( at once: the GETROOT of ::name into the function's register
// is the last instruction; one PREPCALLROOT takes its place (the name's
// literal in a2/a3, so only the first 65536 literals qualify).
bool Compiler::FuseRootCall(const Exp &callee, SQInteger f) {
  if (callee.k != E_OBJECT || callee.key >= 0 || callee.reg != f || !IsTemp(f) || !CanFuseWithLast()) return false;
  SQInstruction &read = _fs->_instructions.back();
  if (read.op != _OP_GETROOT || read._arg0 != f || read._arg1 < 0 || read._arg1 > 0xFFFF) return false;
  // Saved before _arg1 is overwritten with the member's literal, then split into two bytes:
  // literal 300 becomes 44 in _arg2 and 1 in _arg3, as 300 = 1 * 256 + 44.
  const SQInt32 name = read._arg1;
  read.op = _OP_PREPCALLROOT;
  read._arg1 = (SQInt32)callee.lit;
  read._arg2 = (unsigned char)(name & 0xFF);
  read._arg3 = (unsigned char)(name >> 8);
  return true;
}

// name( of a name read through the environment: the GETENV into the
// function's register is the last instruction; one PREPCALLENV takes its
// place and sets 'this' above it too.
bool Compiler::FuseEnvCall(const Exp &callee, SQInteger f) {
  if (callee.k != E_ENV || !CanFuseWithLast()) return false;
  SQInstruction &read = _fs->_instructions.back();
  if (read.op != _OP_GETENV || read._arg0 != f) return false;
  read.op = _OP_PREPCALLENV;
  return true;
}

// A read of a constant integer key (a[3]) whose key load is the last
// instruction becomes one GETI in the load's place (the key's temporary dies
// with the expression).
bool Compiler::FuseIntKeyRead(const Exp &e, SQInteger target) {
  if (e.k != E_OBJECT || e.intkeyat < 0 || e.intkeyat != _fs->Pos() - 1 || !CanFuseWithLast()) return false;
  SQInstruction &load = _fs->_instructions.back();
  if (load.op != _OP_LOADINT || load._arg0 != e.key || !IsTemp(e.key)) return false;
  // _arg1 already holds the integer, so with the array in r2, LOADINT r5, 3 turns into GETI r5, 3,
  // r2.
  load.op = _OP_GETI;
  load._arg0 = (unsigned char)target;
  load._arg2 = (unsigned char)e.reg;
  return true;
}

// A local is used in place, without a copy, so the register returned may not be a temporary;
// callers have to test it before popping or overwriting it.
SQInteger Compiler::ToAnyReg(const Exp &e) {
  if (e.k == E_LOCAL) return e.reg;
  return ToTemp(e);
}

Exp Compiler::ValueIn(SQInteger reg) {
  Exp e;
  e.k = E_VALUE;
  e.reg = reg;
  return e;
}

void Compiler::Statement() {
  Nest nest(*this);
  switch (_tok) {
  case ';': Lex(); break;
  case TK_IF: IfStatement(); break;
  case TK_WHILE: WhileStatement(); break;
  case TK_DO: DoWhileStatement(); break;
  case TK_FOR: ForStatement(); break;
  case TK_FOREACH: ForEachStatement(); break;
  case TK_SWITCH: SwitchStatement(); break;
  case TK_LOCAL: LocalDeclStatement(); break;
  case TK_RETURN:
  case TK_YIELD: ReturnStatement(); break;
  case TK_BREAK: {
    if (_breaks.empty()) Error("'break' has to be in a loop block");
    Lex();
    Loop &l = _loops.back();
    // The jump bypasses the POPTRAP at the end of each try block it leaves, so they are popped
    // here: a loop begun under one trap and left under three pops two. _traps itself stays, since
    // the code that follows is still inside those blocks.
    if (_fs->_traps > l.traps) Emit(_OP_POPTRAP, 0, _fs->_traps - l.traps);
    _breaks.back().push_back(Emit(_OP_JMP, 0, 0));
    break;
  }
  case TK_CONTINUE: {
    if (_continues.empty() || _loops.back().isswitch) {
      // continue inside a switch applies to the enclosing loop
      SQInteger i = (SQInteger)_loops.size() - 1;
      while (i >= 0 && _loops[i].isswitch) i--;
      if (i < 0) Error("'continue' has to be in a loop block");
      Lex();
      // Traps are counted from the loop found, not from the switch, so those opened between the
      // two are popped as well.
      if (_fs->_traps > _loops[i].traps) Emit(_OP_POPTRAP, 0, _fs->_traps - _loops[i].traps);
      _loops[i].continues.push_back(Emit(_OP_JMP, 0, 0));
      break;
    }
    Lex();
    Loop &l = _loops.back();
    if (_fs->_traps > l.traps) Emit(_OP_POPTRAP, 0, _fs->_traps - l.traps);
    l.continues.push_back(Emit(_OP_JMP, 0, 0));
    break;
  }
  case TK_FUNCTION: FunctionStatement(); break;
  case TK_CLASS: ClassStatement(); break;
  case TK_ENUM: EnumStatement(); break;
  case '{': {
    SQInteger n = (SQInteger)_fs->_locals.size();
    Lex();
    while (_tok != '}') {
      if (_tok == 0) Error("expression expected"); // the input ends inside the block
      Statement();
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    Lex();
    _fs->PopLocalsTo(n);
    break;
  }
  case TK_TRY: TryCatchStatement(); break;
  case TK_THROW: {
    Lex();
    Exp e = Expression();
    SQInteger r = ToAnyReg(e);
    Emit(_OP_THROW, r);
    FreeExp(ValueIn(r));
    break;
  }
  case TK_CONST: ConstStatement(); break;
  default: {
    DiscardExp(CommaExpr());
    _fs->_top = LocalsTop() < _fs->_nparameters ? _fs->_nparameters : LocalsTop();
    break;
  }
  }
}

// _loops and _breaks grow together for loops and switches, _continues only for real loops. EndLoop
// must undo the same pushes, so it reads isswitch before it pops the Loop.
void Compiler::BeginLoop(bool isswitch) {
  _loops.push_back(Loop{{}, _fs->_traps, isswitch});
  _breaks.emplace_back();
  if (!isswitch) _continues.push_back(1);
}

void Compiler::EndLoop(SQInteger continuetarget, SQInteger breaktarget) {
  for (SQInteger j : _loops.back().continues) _fs->PatchJump(j, continuetarget);
  for (SQInteger j : _breaks.back()) _fs->PatchJump(j, breaktarget);
  if (!_loops.back().isswitch) _continues.pop_back();
  _loops.pop_back();
  _breaks.pop_back();
}

// The register is given back although the jump emitted next still reads it, so the caller must
// emit that jump before anything else can take the register.
SQInteger Compiler::CondExpToReg() {
  Exp e = Expression();
  SQInteger r = ToAnyReg(e);
  if (IsTemp(r)) _fs->PopTarget();
  return r;
}

// When the comparison that made r (a temporary) is the last instruction, it
// becomes the compare-and-jump form of itself (JCMP, JCMPK, JEQ, JEQK), which
// stores r and does the jump after it at once. The jump stays in the code
// after it, so a jump that lands on the jump (the end of an && or ||) still
// finds it, and a comparison that cannot finish in place runs on into it.
SQInteger Compiler::EmitJumpIfFalse(SQInteger r) {
  SQInteger fused = -1, a3 = 0;
  if (!_fs->_instructions.empty() && IsTemp(r) && _fs->_instructions.back()._arg0 == r) {
    const SQInstruction &c = _fs->_instructions.back();
    switch (c.op) {
    case _OP_CMP: fused = _OP_JCMP, a3 = c._arg3; break;
    case _OP_CMPK: fused = _OP_JCMPK, a3 = c._arg3; break;
    case _OP_EQ: fused = _OP_JEQ; break;
    case _OP_NE: fused = _OP_JEQ, a3 = 1; break;
    case _OP_EQK: fused = _OP_JEQK; break;
    case _OP_NEK: fused = _OP_JEQK, a3 = 1; break;
    default: break;
    }
  }
  const SQInteger cmp = _fs->Pos() - 1;
  const SQInteger jz = Emit(_OP_JZ, r, 0);
  // the jump may start a line (a line event between them): then no pair
  if (fused >= 0 && jz == cmp + 1) {
    // Looked up again by position, because Emit may have grown the vector and moved its
    // instructions.
    SQInstruction &c = _fs->_instructions[cmp];
    c.op = (unsigned char)fused;
    c._arg3 = (unsigned char)a3;
  }
  return jz;
}

void Compiler::ScopedStatement() {
  SQInteger n = (SQInteger)_fs->_locals.size();
  Statement();
  _fs->PopLocalsTo(n);
}

void Compiler::IfStatement() {
  Lex();
  Expect('(');
  SQInteger r = CondExpToReg();
  Expect(')');
  SQInteger jz = EmitJumpIfFalse(r);
  ScopedStatement();
  if (_tok == ';' ) {
    // a ';' may close the statement before 'else'
  }
  SQInteger save = _tok;
  if (_tok == ';') {
    Lex();
    if (_tok != TK_ELSE) {
      _fs->PatchJump(jz, _fs->Pos());
      return;
    }
  }
  (void)save;
  if (_tok == TK_ELSE) {
    // The true branch needs its own jump over the else part, emitted before jz is patched: with
    // this JMP at 14, a false condition goes to 15, the first instruction of the else part.
    SQInteger jmp = Emit(_OP_JMP, 0, 0);
    _fs->PatchJump(jz, _fs->Pos());
    Lex();
    ScopedStatement();
    _fs->PatchJump(jmp, _fs->Pos());
  } else {
    _fs->PatchJump(jz, _fs->Pos());
  }
}

void Compiler::WhileStatement() {
  Lex();
  // Taken before the condition is compiled, so the jump back and each continue evaluate it anew.
  SQInteger start = _fs->Pos();
  Expect('(');
  SQInteger r = CondExpToReg();
  Expect(')');
  SQInteger jz = EmitJumpIfFalse(r);
  BeginLoop();
  ScopedStatement();
  SQInteger back = Emit(_OP_JMP, 0, 0);
  _fs->PatchJump(back, start);
  _fs->PatchJump(jz, _fs->Pos());
  EndLoop(start, _fs->Pos());
}

void Compiler::DoWhileStatement() {
  Lex();
  SQInteger start = _fs->Pos();
  BeginLoop();
  ScopedStatement();
  if (_tok == ';') Lex();
  Expect(TK_WHILE);
  // A continue goes to the condition, not to start, or it would run the body again without a test.
  SQInteger cont = _fs->Pos();
  Expect('(');
  SQInteger r = CondExpToReg();
  Expect(')');
  SQInteger j = Emit(_OP_JNZ, r, 0);
  _fs->PatchJump(j, start);
  EndLoop(cont, _fs->Pos());
}

void Compiler::ForStatement() {
  Lex();
  SQInteger n = (SQInteger)_fs->_locals.size();
  Expect('(');
  if (_tok == TK_LOCAL) LocalDeclStatement();
  else if (_tok != ';') {
    DiscardExp(CommaExpr());
    _fs->_top = LocalsTop();
  }
  Expect(';');
  SQInteger condpos = _fs->Pos();
  SQInteger jz = -1;
  if (_tok != ';') {
    SQInteger r = CondExpToReg();
    jz = EmitJumpIfFalse(r);
  }
  Expect(';');
  // the increment is compiled now but placed after the body
  SQInteger incstart = _fs->Pos();
  if (_tok != ')') {
    DiscardExp(CommaExpr());
    _fs->_top = LocalsTop();
  }
  Expect(')');
  std::vector<SQInstruction> inc(_fs->_instructions.begin() + incstart, _fs->_instructions.end());
  std::vector<SQLineInfo> incl;
  while (!_fs->_lineinfos.empty() && _fs->_lineinfos.back()._op >= incstart) {
    incl.insert(incl.begin(), _fs->_lineinfos.back());
    _fs->_lineinfos.pop_back();
  }
  // The last line entries are gone from the table, so -1 makes the next instruction count as the
  // start of a new line.
  _fs->_lastline = -1;
  _fs->_instructions.resize(incstart);
  BeginLoop();
  ScopedStatement();
  SQInteger contpos = _fs->Pos();
  for (auto li : incl) {
    // Shifted by the length of the body: with incstart 10 and contpos 30, an entry at 12 becomes
    // 32.
    li._op = li._op - incstart + contpos;
    _fs->_lineinfos.push_back(li);
  }
  _fs->_lastline = -1;
  for (auto &i : inc) _fs->_instructions.push_back(i);
  SQInteger back = Emit(_OP_JMP, 0, 0);
  _fs->PatchJump(back, condpos);
  if (jz >= 0) _fs->PatchJump(jz, _fs->Pos());
  EndLoop(contpos, _fs->Pos());
  _fs->PopLocalsTo(n);
}

void Compiler::ForEachStatement() {
  Lex();
  Expect('(');
  SQObjectPtr idxname, valname = Expect(TK_IDENTIFIER);
  if (_tok == ',') {
    idxname = valname;
    Lex();
    valname = Expect(TK_IDENTIFIER);
  } else {
    idxname = SQSTR(_shared, "@INDEX@");
  }
  Expect(TK_IN);
  SQInteger n = (SQInteger)_fs->_locals.size();
  Exp e = Expression();
  Expect(')');
  // FOREACH names only c, so container, iterator, index and value must sit in four registers in a
  // row, c to c + 3, with nothing allocated in between. The copy also keeps the loop on its
  // container when the body assigns to the variable it came from.
  SQInteger c = ToTemp(e);
  _fs->PushLocalVariable(SQSTR(_shared, "@CONTAINER@"));
  NewTemp();
  _fs->PushLocalVariable(SQSTR(_shared, "@ITERATOR@"));
  NewTemp();
  _fs->PushLocalVariable(idxname);
  NewTemp();
  _fs->PushLocalVariable(valname);
  // Iterator, index and value are cleared, so that nothing left in these registers by an earlier
  // run is taken for a position.
  Emit(_OP_LOADNULLS, c + 1, 3);
  SQInteger loop = Emit(_OP_FOREACH, c, 0);
  BeginLoop();
  ScopedStatement();
  SQInteger back = Emit(_OP_JMP, 0, 0);
  _fs->PatchJump(back, loop);
  _fs->PatchJump(loop, _fs->Pos());
  EndLoop(loop, _fs->Pos());
  _fs->PopLocalsTo(n);
}

void Compiler::SwitchStatement() {
  Lex();
  Expect('(');
  Exp e = Expression();
  Expect(')');
  Expect('{');
  SQInteger n = (SQInteger)_fs->_locals.size();
  SQInteger v = ToTemp(e);
  _fs->PushLocalVariable(SQSTR(_shared, "@SWITCH@"));
  BeginLoop(true);
  // Two chains link the cases: a failed test goes to the next test, and a body that runs to its
  // end jumps over that test into the next body. With cases 1 and 2 and no break, the value 1 is
  // tested once and runs both bodies.
  SQInteger nexttest = -1, fallthrough = -1;
  while (_tok == TK_CASE) {
    Lex();
    if (nexttest >= 0) _fs->PatchJump(nexttest, _fs->Pos());
    Exp ce = Expression();
    Expect(':');
    SQInteger cr = ToAnyReg(ce);
    // The comparison's result may overwrite a temporary, but not a local that serves as the case
    // value.
    SQInteger t = IsTemp(cr) ? cr : NewTemp();
    Emit(_OP_EQ, t, v, cr);
    nexttest = EmitJumpIfFalse(t);
    _fs->PopTarget();
    if (fallthrough >= 0) _fs->PatchJump(fallthrough, _fs->Pos());
    SQInteger ln = (SQInteger)_fs->_locals.size();
    while (_tok != TK_CASE && _tok != TK_DEFAULT && _tok != '}' && _tok != 0) {
      Statement();
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    _fs->PopLocalsTo(ln);
    fallthrough = Emit(_OP_JMP, 0, 0);
  }
  // After the last case both chains end at the default body, or at the end if there is none. The
  // default has to come last, since only '}' may follow its statements.
  if (nexttest >= 0) _fs->PatchJump(nexttest, _fs->Pos());
  if (fallthrough >= 0) _fs->PatchJump(fallthrough, _fs->Pos());
  if (_tok == TK_DEFAULT) {
    Lex();
    Expect(':');
    SQInteger ln = (SQInteger)_fs->_locals.size();
    while (_tok != '}' && _tok != 0) {
      Statement();
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    _fs->PopLocalsTo(ln);
  }
  Expect('}');
  EndLoop(_fs->Pos(), _fs->Pos());
  _fs->PopLocalsTo(n);
}

void Compiler::LocalDeclStatement() {
  Lex();
  if (_tok == TK_FUNCTION) {
    Lex();
    SQObjectPtr name = Expect(TK_IDENTIFIER);
    SQInteger t = NewTemp();
    // the local exists while its body compiles, so the function can call itself
    _fs->PushLocalVariable(name);
    Emit(_OP_LOADNULLS, t, 1);
    CreateFunction(name, t);
    return;
  }
  do {
    SQObjectPtr name = Expect(TK_IDENTIFIER);
    if (_tok == '=') {
      Lex();
      // The name is declared only after its initializer, so in local a = a the right side still
      // means an outer a. ToTemp leaves the value in the top register, which then becomes the
      // local itself.
      Exp e = Expression();
      ToTemp(e);
    } else {
      SQInteger t = NewTemp();
      Emit(_OP_LOADNULLS, t, 1);
    }
    _fs->PushLocalVariable(name);
    if (_tok != ',') break;
    Lex();
  } while (true);
}

void Compiler::ReturnStatement() {
  bool isyield = _tok == TK_YIELD;
  if (isyield) _fs->_bgenerator = true;
  Lex();
  if (!IsEndOfStatement()) {
    SQInteger before = _fs->Pos();
    Exp e = CommaExpr();
    SQInteger r = ToAnyReg(e);
    // A tail call is made only with no try block open, and the CALL must come from this very
    // expression: returning a local emits nothing, and the last instruction would then belong to
    // an earlier statement.
    if (!isyield && _fs->_traps == 0 && _fs->Pos() > before) {
      SQInstruction &last = _fs->_instructions.back();
      if (last.op == _OP_CALL && last._arg0 == r) last.op = _OP_TAILCALL;
    }
    Emit(isyield ? _OP_YIELD : _OP_RETURN, 1, r);
    FreeExp(ValueIn(r));
  } else {
    Emit(isyield ? _OP_YIELD : _OP_RETURN, 0);
  }
}

void Compiler::TryCatchStatement() {
  Lex();
  // The catch position and the error register are not known yet; both are filled in below. _traps
  // is raised for the body alone, so that break, continue and return inside it see the open trap.
  SQInteger trap = Emit(_OP_TRAP, 0, 0);
  _fs->_traps++;
  ScopedStatement();
  _fs->_traps--;
  Emit(_OP_POPTRAP, 0, 1);
  SQInteger jmp = Emit(_OP_JMP, 0, 0);
  _fs->PatchJump(trap, _fs->Pos());
  Expect(TK_CATCH);
  Expect('(');
  SQObjectPtr name = Expect(TK_IDENTIFIER);
  Expect(')');
  SQInteger n = (SQInteger)_fs->_locals.size();
  SQInteger r = NewTemp();
  _fs->_instructions[trap]._arg0 = (unsigned char)r;
  _fs->PushLocalVariable(name);
  ScopedStatement();
  _fs->PopLocalsTo(n);
  _fs->PatchJump(jmp, _fs->Pos());
}

// Takes one literal, not an expression, because the value is needed while compiling: in const x =
// 1 + 2 the '+' is an error.
SQObjectPtr Compiler::ConstValue() {
  bool neg = false;
  if (_tok == '-') {
    neg = true;
    Lex();
  }
  SQObjectPtr v;
  switch (_tok) {
  case TK_INTEGER: v = Expect(TK_INTEGER); if (neg) v = SQObjectPtr(-_integer(v)); break;
  case TK_FLOAT: v = Expect(TK_FLOAT); if (neg) v = SQObjectPtr(-_float(v)); break;
  case TK_STRING_LITERAL:
    if (neg) Error("scalar expected : integer,float or string");
    v = Expect(TK_STRING_LITERAL);
    break;
  case TK_TRUE: Lex(); v = SQObjectPtr(true); break;
  case TK_FALSE: Lex(); v = SQObjectPtr(false); break;
  default: Error("scalar expected : integer,float or string");
  }
  return v;
}

void Compiler::ConstStatement() {
  Lex();
  SQObjectPtr id = Expect(TK_IDENTIFIER);
  Expect('=');
  SQObjectPtr v = ConstValue();
  OptionalSemicolon();
  if (sqtype(_shared->_consts) == OT_TABLE) _table(_shared->_consts)->NewSlot(id, v);
}

void Compiler::EnumStatement() {
  Lex();
  SQObjectPtr id = Expect(TK_IDENTIFIER);
  Expect('{');
  SQTable *t = SQTable::Create(_shared, 0);
  // This reference releases the table when an error ends the parse early.
  SQObjectPtr table(t);
  SQInteger n = 0;
  while (_tok != '}') {
    SQObjectPtr key = Expect(TK_IDENTIFIER);
    SQObjectPtr val;
    if (_tok == '=') {
      Lex();
      val = ConstValue();
    } else {
      // Only members without a value advance n: { A, B = 10, C } gives A = 0, B = 10 and C = 1.
      val = SQObjectPtr(n++);
    }
    t->NewSlot(key, val);
    if (_tok == ',') Lex();
  }
  Lex();
  if (sqtype(_shared->_consts) == OT_TABLE) _table(_shared->_consts)->NewSlot(id, table);
}

void Compiler::FunctionStatement() {
  Lex();
  SQObjectPtr id = Expect(TK_IDENTIFIER);
  // function a::b::c() is a new slot in the table a.b
  SQInteger objreg;
  if (_tok != TK_DOUBLE_COLON) {
    objreg = NewTemp();
    Emit(_OP_MOVE, objreg, 0);
  } else {
    objreg = ToTemp(Identifier(id));
    while (_tok == TK_DOUBLE_COLON) {
      Lex();
      id = Expect(TK_IDENTIFIER);
      // The last name is not read but kept as the key: for a::b::c, a is loaded, b is read from
      // it, and c stays in id for the NEWSLOT.
      if (_tok == TK_DOUBLE_COLON) Emit(_OP_GETK, objreg, _fs->GetLiteral(id), objreg);
    }
  }
  SQInteger k = NewTemp();
  LoadConst(k, id);
  SQInteger f = NewTemp();
  CreateFunction(id, f);
  Emit(_OP_NEWSLOT, NO_TARGET, objreg, k, f);
  _fs->PopTarget();
  _fs->PopTarget();
  _fs->PopTarget();
}

void Compiler::ClassStatement() {
  Lex();
  // class a.b.c : the last name is a new slot in a.b
  Exp e = PrefixedNoCall();
  // The last name of the path is still unread at this point. A plain name becomes a slot of
  // 'this', which is register 0; a.b.c becomes a slot of the object already in e.reg. Other kinds
  // name no slot and are rejected.
  if (e.k == E_ENV) {
    SQInteger o = NewTemp();
    Emit(_OP_MOVE, o, 0);
    SQInteger k = NewTemp();
    Emit(_OP_LOAD, k, e.lit);
    SQInteger c = NewTemp();
    ClassExp(c);
    Emit(_OP_NEWSLOT, NO_TARGET, o, k, c);
  } else if (e.k == E_OBJECT) {
    SQInteger k = e.key;
    if (k < 0) {
      k = NewTemp();
      Emit(_OP_LOAD, k, e.lit);
    }
    SQInteger c = NewTemp();
    ClassExp(c);
    Emit(_OP_NEWSLOT, NO_TARGET, e.reg, k, c);
  } else {
    Error("invalid class name");
  }
  _fs->_top = LocalsTop();
}

void Compiler::ClassExp(SQInteger target) {
  SQInteger base = -1, attrs = NO_TARGET;
  SQInteger mark = _fs->_top;
  if (_tok == TK_EXTENDS) {
    Lex();
    Exp b = Expression();
    base = ToTemp(b);
  }
  if (_tok == TK_ATTR_OPEN) {
    Lex();
    attrs = NewTemp();
    Emit(_OP_NEWTABLE, attrs, 0);
    ParseTableSlots(attrs, TK_ATTR_CLOSE);
  }
  // A base of -1 means there is none. After this instruction the base and the attribute table are
  // no longer needed, so the top returns to mark; target must lie below it to survive.
  Emit(_OP_NEWCLASS, target, base, attrs);
  _fs->_top = mark;
  Expect('{');
  while (_tok != '}') {
    SQInteger m = _fs->_top;
    bool hasattrs = false, isstatic = false;
    if (_tok == TK_ATTR_OPEN) {
      Lex();
      SQInteger a = NewTemp();
      Emit(_OP_NEWTABLE, a, 0);
      ParseTableSlots(a, TK_ATTR_CLOSE);
      hasattrs = true;
    }
    if (_tok == TK_STATIC) {
      isstatic = true;
      Lex();
    }
    // k must come right after the attribute table: NEWSLOTA names class, key and value but not the
    // table, which sits in the register just below k, and flag 2 tells that it is there. A static
    // member with attributes has flags 1 | 2 = 3.
    SQInteger k = NewTemp(), v;
    switch (_tok) {
    case TK_FUNCTION:
    case TK_CONSTRUCTOR: {
      bool isctor = _tok == TK_CONSTRUCTOR;
      Lex();
      SQObjectPtr id = isctor ? SQSTR(_shared, "constructor") : Expect(TK_IDENTIFIER);
      LoadConst(k, id);
      v = NewTemp();
      CreateFunction(id, v);
      break;
    }
    case '[': {
      Lex();
      Exp ke = Expression();
      Fetch(ke, k);
      FreeExp(ke);
      Expect(']');
      Expect('=');
      Exp ve = Expression();
      v = ToTemp(ve);
      break;
    }
    default: {
      SQObjectPtr id = Expect(TK_IDENTIFIER);
      LoadConst(k, id);
      Expect('=');
      Exp ve = Expression();
      v = ToTemp(ve);
    }
    }
    if (_tok == ';') Lex();
    Emit(_OP_NEWSLOTA, (isstatic ? 1 : 0) | (hasattrs ? 2 : 0), target, k, v);
    _fs->_top = m;
  }
  Lex();
}

// Each pair is stored as soon as it is read and its registers are given back, so the top is the
// same on return as on entry; ClassExp depends on that for the place of its attribute tables.
// Commas between slots are optional.
void Compiler::ParseTableSlots(SQInteger t, SQInteger closer) {
  while (_tok != closer) {
    SQInteger m = _fs->_top;
    SQInteger k = NewTemp(), v;
    switch (_tok) {
    case TK_FUNCTION: {
      Lex();
      SQObjectPtr id = Expect(TK_IDENTIFIER);
      LoadConst(k, id);
      v = NewTemp();
      CreateFunction(id, v);
      break;
    }
    case '[': {
      Lex();
      Exp ke = CommaExpr();
      Fetch(ke, k);
      FreeExp(ke);
      Expect(']');
      Expect('=');
      Exp ve = Expression();
      v = ToTemp(ve);
      break;
    }
    default: {
      SQObjectPtr id = Expect(TK_IDENTIFIER);
      LoadConst(k, id);
      Expect('=');
      Exp ve = Expression();
      v = ToTemp(ve);
    }
    }
    if (_tok == ',') Lex();
    Emit(_OP_NEWSLOT, NO_TARGET, t, k, v);
    _fs->_top = m;
  }
  Lex();
}

// Default values and listed free variables are compiled in the enclosing function, so they are
// evaluated when the closure is made, not when it is called. target must be allocated beforehand,
// below mark, or these temporaries could take its register.
void Compiler::CreateFunction(const SQObjectPtr &name, SQInteger target) {
  Expect('(');
  std::vector<SQObjectPtr> params;
  SQInteger mark = _fs->_top;
  SQInteger defstart = -1, ndefaults = 0;
  bool varparams = false;
  while (_tok != ')') {
    if (_tok == TK_VARPARAMS) {
      if (ndefaults > 0) Error("function with default parameters cannot have variable number of parameters");
      varparams = true;
      Lex();
      if (_tok != ')') Error("expected ')'");
      break;
    }
    params.push_back(Expect(TK_IDENTIFIER));
    if (_tok == '=') {
      Lex();
      Exp d = Expression();
      SQInteger r = ToTemp(d);
      // Defaults land in neighbouring registers, so the first one and the count are enough: for
      // (a, b = 1, c = 2) with b's value in r5, c's is in r6 and ndefaults is 2.
      if (defstart < 0) defstart = r;
      ndefaults++;
    } else if (ndefaults > 0) {
      Error("expected '='");
    }
    if (_tok == ',') Lex();
    else if (_tok != ')') Error("expected ')' or ','");
  }
  Lex();
  std::vector<SQObjectPtr> freenames;
  std::vector<SQInteger> freeregs;
  if (_tok == ':') {
    Lex();
    Expect('(');
    while (_tok != ')') {
      SQObjectPtr id = Expect(TK_IDENTIFIER);
      Exp fe = Identifier(id);
      SQInteger r = ToTemp(fe);
      freenames.push_back(id);
      freeregs.push_back(r);
      if (_tok == ',') Lex();
      else if (_tok != ')') Error("expected ')' or ','");
    }
    Lex();
  }
  SQFuncState child(_shared, _fs);
  child._name = name;
  child._sourcename = _source;
  child.PushTarget();
  child.PushLocalVariable(SQSTR(_shared, "this"));
  for (auto &p : params) {
    child.PushTarget();
    child.PushLocalVariable(p);
  }
  child._nparameters = (SQInteger)params.size() + 1;
  child._ndefaultparams = ndefaults;
  child._varparams = varparams;
  for (size_t i = 0; i < freenames.size(); i++) {
    SQOuterVar ov;
    ov._type = otLOCAL;
    ov._name = freenames[i];
    ov._src = freeregs[i];
    child._outervalues.push_back(ov);
  }
  SQFuncState *saved = _fs;
  _fs = &child;
  // The body starts with empty loop lists, so a break in it cannot register with a loop of the
  // enclosing function, whose jumps are patched in other code.
  auto savedloops = std::move(_loops);
  auto savedbreaks = std::move(_breaks);
  auto savedconts = std::move(_continues);
  _loops.clear();
  _breaks.clear();
  _continues.clear();
  Statement();
  child.SetLine(_prevline);
  child.Emit(_OP_RETURN, 0);
  _loops = std::move(savedloops);
  _breaks = std::move(savedbreaks);
  _continues = std::move(savedconts);
  _fs = saved;
  MergeIndexReadRuns(child);
  SQObjectPtr proto(child.BuildProto());
  _fs->_functions.push_back(proto);
  Emit(_OP_CLOSURE, target, (SQInteger)_fs->_functions.size() - 1, defstart < 0 ? 0 : defstart);
  _fs->_top = mark;
}

} // namespace sqcompiler

using sqcompiler::CompileError;
using sqcompiler::Compiler;

// A CompileError stops here: the caller gets false with error, line and column set and out
// untouched. On success only out is written.
bool Compile(SQVM *vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, SQObjectPtr &out,
             std::string &error, SQInteger &line, SQInteger &column) {
  Compiler c(vm, rg, up, sourcename);
  try {
    out = c.Run();
    return true;
  } catch (const CompileError &e) {
    error = e.msg;
    line = c.Line();
    column = c.Column();
    return false;
  }
}
