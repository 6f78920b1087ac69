#include "sqcompiler.h"
#include "sqarray.h"
#include "sqfuncstate.h"
#include "sqlexer.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

#include <cstring>

namespace {

struct CompileError {
  std::string msg;
};

enum EKind { E_VALUE, E_LOCAL, E_OBJECT, E_OUTER, E_ENV, E_CONST, E_VARGV };

// Where an expression's value is, before it is forced into a register.
struct Exp {
  EKind k = E_VALUE;
  SQInteger reg = -1; // value/local register, object register
  SQInteger key = -1; // key register for E_OBJECT (-1: literal key in lit)
  SQInteger lit = -1; // literal index (E_OBJECT literal key, E_ENV name)
  SQObjectPtr cval;   // E_CONST value
};

class Compiler {
public:
  Compiler(SQVM *v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *src)
      : _vm(v), _shared(v->_sharedstate), _lex(rg, up), _source(SQSTR(_shared, src)) {}

  SQObjectPtr Run() {
    SQFuncState fs(_shared, nullptr);
    _fs = &fs;
    fs._name = SQSTR(_shared, "main");
    fs._sourcename = _source;
    fs.PushTarget();
    fs.PushLocalVariable(SQSTR(_shared, "this"));
    fs._nparameters = 1;
    fs._varparams = true;
    Lex();
    while (_tok > 0) {
      Statement();
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    if (!_lex._error.empty()) throw CompileError{_lex._error};
    fs.SetLine(_lex._currentline);
    fs.Emit(_OP_RETURN, 0);
    return SQObjectPtr(fs.BuildProto());
  }

  SQInteger Line() const { return _lex._currentline; }
  SQInteger Column() const { return _lex._currentcolumn; }

private:
  [[noreturn]] void Error(const std::string &m) { throw CompileError{m}; }

  void Lex() {
    _prevline = _lex._currentline;
    _tok = _lex.Lex();
    if (_tok == 0 && !_lex._error.empty()) Error(_lex._error);
  }

  std::string TokName(SQInteger t) {
    if (t == TK_IDENTIFIER) return "IDENTIFIER";
    if (t == TK_STRING_LITERAL) return "STRING_LITERAL";
    if (t == TK_INTEGER) return "INTEGER";
    if (t == TK_FLOAT) return "FLOAT";
    if (const char *s = _lex.Tok2Str(t)) return s;
    if (t > 0 && t < 256) return std::string(1, (char)t);
    return "token";
  }

  SQObjectPtr Expect(SQInteger tok) {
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

  bool IsEndOfStatement() { return _lex._prevtoken == '\n' || _tok == 0 || _tok == '}' || _tok == ';'; }

  void OptionalSemicolon() {
    if (_tok == ';') {
      Lex();
      return;
    }
    if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
  }

  SQInteger Emit(SQInteger op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0) {
    _fs->SetLine(_prevline);
    return _fs->Emit(op, a0, a1, a2, a3);
  }

  SQInteger NewTemp() {
    SQInteger r = _fs->PushTarget();
    if (r >= 250) Error("too many local variables or temporaries");
    return r;
  }

  bool IsTemp(SQInteger reg) { return reg >= (SQInteger)LocalsTop(); }
  SQInteger LocalsTop() {
    SQInteger n = _fs->_locals.empty() ? 0 : _fs->_locals.back().reg + 1;
    return n;
  }

  // Releases the temporaries an expression holds, top first.
  void FreeExp(const Exp &e) {
    if (e.k == E_OBJECT) {
      if (e.key >= 0 && IsTemp(e.key)) _fs->PopTarget();
      if (IsTemp(e.reg)) _fs->PopTarget();
    } else if (e.k == E_VALUE || e.k == E_VARGV) {
      if (e.reg >= 0 && IsTemp(e.reg)) _fs->PopTarget();
    }
  }

  void LoadConst(SQInteger target, const SQObjectPtr &v) {
    switch (sqtype(v)) {
    case OT_NULL: Emit(_OP_LOADNULLS, target, 1); break;
    case OT_BOOL: Emit(_OP_LOADBOOL, target, _integer(v)); break;
    case OT_INTEGER:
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
    default: Emit(_OP_LOAD, target, _fs->GetLiteral(v)); break;
    }
  }

  // Emits the read of e into target.
  void Fetch(const Exp &e, SQInteger target) {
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

  // The value in a fresh temporary on top.
  SQInteger ToTemp(const Exp &e) {
    if (e.k == E_VALUE && e.reg == _fs->TopTarget() && IsTemp(e.reg)) return e.reg;
    FreeExp(e);
    SQInteger t = NewTemp();
    Fetch(e, t);
    return t;
  }

  // The value in any register (a local's own register needs no copy).
  SQInteger ToAnyReg(const Exp &e) {
    if (e.k == E_LOCAL) return e.reg;
    return ToTemp(e);
  }

  Exp ValueIn(SQInteger reg) {
    Exp e;
    e.k = E_VALUE;
    e.reg = reg;
    return e;
  }

  // ---------------- statements ----------------

  void Statement() {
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
      while (_tok != '}' && _tok != 0) {
        Statement();
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
      }
      Expect('}');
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
      Exp e = Expression();
      FreeExp(e);
      _fs->_top = LocalsTop() < _fs->_nparameters ? _fs->_nparameters : LocalsTop();
      break;
    }
    }
  }

  struct Loop {
    std::vector<SQInteger> continues;
    SQInteger traps;
    bool isswitch;
  };
  std::vector<Loop> _loops;
  std::vector<std::vector<SQInteger>> _breaks;
  std::vector<int> _continues;

  void BeginLoop(bool isswitch = false) {
    _loops.push_back(Loop{{}, _fs->_traps, isswitch});
    _breaks.emplace_back();
    if (!isswitch) _continues.push_back(1);
  }
  void EndLoop(SQInteger continuetarget, SQInteger breaktarget) {
    for (SQInteger j : _loops.back().continues) _fs->PatchJump(j, continuetarget);
    for (SQInteger j : _breaks.back()) _fs->PatchJump(j, breaktarget);
    if (!_loops.back().isswitch) _continues.pop_back();
    _loops.pop_back();
    _breaks.pop_back();
  }

  SQInteger CondExpToReg() {
    Exp e = Expression();
    SQInteger r = ToAnyReg(e);
    if (IsTemp(r)) _fs->PopTarget();
    return r;
  }

  void ScopedStatement() {
    SQInteger n = (SQInteger)_fs->_locals.size();
    Statement();
    _fs->PopLocalsTo(n);
  }

  void IfStatement() {
    Lex();
    Expect('(');
    SQInteger r = CondExpToReg();
    Expect(')');
    SQInteger jz = Emit(_OP_JZ, r, 0);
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
      SQInteger jmp = Emit(_OP_JMP, 0, 0);
      _fs->PatchJump(jz, _fs->Pos());
      Lex();
      ScopedStatement();
      _fs->PatchJump(jmp, _fs->Pos());
    } else {
      _fs->PatchJump(jz, _fs->Pos());
    }
  }

  void WhileStatement() {
    Lex();
    SQInteger start = _fs->Pos();
    Expect('(');
    SQInteger r = CondExpToReg();
    Expect(')');
    SQInteger jz = Emit(_OP_JZ, r, 0);
    BeginLoop();
    ScopedStatement();
    SQInteger back = Emit(_OP_JMP, 0, 0);
    _fs->PatchJump(back, start);
    _fs->PatchJump(jz, _fs->Pos());
    EndLoop(start, _fs->Pos());
  }

  void DoWhileStatement() {
    Lex();
    SQInteger start = _fs->Pos();
    BeginLoop();
    ScopedStatement();
    if (_tok == ';') Lex();
    Expect(TK_WHILE);
    SQInteger cont = _fs->Pos();
    Expect('(');
    SQInteger r = CondExpToReg();
    Expect(')');
    SQInteger j = Emit(_OP_JNZ, r, 0);
    _fs->PatchJump(j, start);
    EndLoop(cont, _fs->Pos());
  }

  void ForStatement() {
    Lex();
    SQInteger n = (SQInteger)_fs->_locals.size();
    Expect('(');
    if (_tok == TK_LOCAL) LocalDeclStatement();
    else if (_tok != ';') {
      Exp e = CommaExpr();
      FreeExp(e);
      _fs->_top = LocalsTop();
    }
    Expect(';');
    SQInteger condpos = _fs->Pos();
    SQInteger jz = -1;
    if (_tok != ';') {
      SQInteger r = CondExpToReg();
      jz = Emit(_OP_JZ, r, 0);
    }
    Expect(';');
    // the increment is compiled now but placed after the body
    SQInteger incstart = _fs->Pos();
    if (_tok != ')') {
      Exp e = CommaExpr();
      FreeExp(e);
      _fs->_top = LocalsTop();
    }
    Expect(')');
    std::vector<SQInstruction> inc(_fs->_instructions.begin() + incstart, _fs->_instructions.end());
    std::vector<SQLineInfo> incl;
    while (!_fs->_lineinfos.empty() && _fs->_lineinfos.back()._op >= incstart) {
      incl.insert(incl.begin(), _fs->_lineinfos.back());
      _fs->_lineinfos.pop_back();
    }
    _fs->_lastline = -1;
    _fs->_instructions.resize(incstart);
    BeginLoop();
    ScopedStatement();
    SQInteger contpos = _fs->Pos();
    for (auto li : incl) {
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

  void ForEachStatement() {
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
    SQInteger c = ToTemp(e);
    _fs->PushLocalVariable(SQSTR(_shared, "@CONTAINER@"));
    NewTemp();
    _fs->PushLocalVariable(SQSTR(_shared, "@ITERATOR@"));
    NewTemp();
    _fs->PushLocalVariable(idxname);
    NewTemp();
    _fs->PushLocalVariable(valname);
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

  void SwitchStatement() {
    Lex();
    Expect('(');
    Exp e = Expression();
    Expect(')');
    Expect('{');
    SQInteger n = (SQInteger)_fs->_locals.size();
    SQInteger v = ToTemp(e);
    _fs->PushLocalVariable(SQSTR(_shared, "@SWITCH@"));
    BeginLoop(true);
    SQInteger nexttest = -1, fallthrough = -1;
    while (_tok == TK_CASE) {
      Lex();
      if (nexttest >= 0) _fs->PatchJump(nexttest, _fs->Pos());
      Exp ce = Expression();
      Expect(':');
      SQInteger cr = ToAnyReg(ce);
      SQInteger t = IsTemp(cr) ? cr : NewTemp();
      Emit(_OP_EQ, t, v, cr);
      nexttest = Emit(_OP_JZ, t, 0);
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

  void LocalDeclStatement() {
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

  void ReturnStatement() {
    bool isyield = _tok == TK_YIELD;
    if (isyield) _fs->_bgenerator = true;
    Lex();
    if (!IsEndOfStatement()) {
      SQInteger before = _fs->Pos();
      Exp e = CommaExpr();
      SQInteger r = ToAnyReg(e);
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

  void TryCatchStatement() {
    Lex();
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

  SQObjectPtr ConstValue() {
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

  void ConstStatement() {
    Lex();
    SQObjectPtr id = Expect(TK_IDENTIFIER);
    Expect('=');
    SQObjectPtr v = ConstValue();
    OptionalSemicolon();
    if (sqtype(_shared->_consts) == OT_TABLE) _table(_shared->_consts)->NewSlot(id, v);
  }

  void EnumStatement() {
    Lex();
    SQObjectPtr id = Expect(TK_IDENTIFIER);
    Expect('{');
    SQTable *t = SQTable::Create(_shared, 0);
    SQObjectPtr table(t);
    SQInteger n = 0;
    while (_tok != '}') {
      SQObjectPtr key = Expect(TK_IDENTIFIER);
      SQObjectPtr val;
      if (_tok == '=') {
        Lex();
        val = ConstValue();
      } else {
        val = SQObjectPtr(n++);
      }
      t->NewSlot(key, val);
      if (_tok == ',') Lex();
    }
    Lex();
    if (sqtype(_shared->_consts) == OT_TABLE) _table(_shared->_consts)->NewSlot(id, table);
  }

  void FunctionStatement() {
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

  void ClassStatement() {
    Lex();
    // class a.b.c : the last name is a new slot in a.b
    Exp e = PrefixedNoCall();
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

  // class body after 'class name': extends, attributes, members; result in target
  void ClassExp(SQInteger target) {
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

  // table slots up to the closing token, into the table in reg t
  void ParseTableSlots(SQInteger t, SQInteger closer) {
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

  // ---------------- functions ----------------

  // Parses '(params) [: (freevars)] body' and emits the closure into target.
  void CreateFunction(const SQObjectPtr &name, SQInteger target) {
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
    SQObjectPtr proto(child.BuildProto());
    _fs->_functions.push_back(proto);
    Emit(_OP_CLOSURE, target, (SQInteger)_fs->_functions.size() - 1, defstart < 0 ? 0 : defstart);
    _fs->_top = mark;
  }

  // ---------------- expressions ----------------

  Exp CommaExpr() {
    Exp e = Expression();
    while (_tok == ',') {
      Lex();
      FreeExp(e);
      e = Expression();
    }
    return e;
  }

  // assignment level
  Exp Expression() {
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
      if (e.k == E_VALUE || e.k == E_CONST || e.k == E_VARGV) Error("can't assign expression");
      Lex();
      Exp rhs = Expression();
      return Assign(e, op, rhs);
    }
    case '?': {
      Lex();
      SQInteger c = ToAnyReg(e);
      if (IsTemp(c)) _fs->PopTarget();
      SQInteger jz = Emit(_OP_JZ, c, 0);
      SQInteger t = NewTemp();
      _fs->PopTarget();
      Exp a = Expression();
      SQInteger ra = ToTemp(a);
      if (ra != t) Error("internal compiler error");
      _fs->PopTarget();
      SQInteger jmp = Emit(_OP_JMP, 0, 0);
      Expect(':');
      _fs->PatchJump(jz, _fs->Pos());
      Exp b = Expression();
      ToTemp(b);
      _fs->PatchJump(jmp, _fs->Pos());
      _lastjumptarget = _fs->Pos();
      return ValueIn(t);
    }
    }
    return e;
  }

  SQInteger ArithOp(SQInteger tok) {
    switch (tok) {
    case TK_PLUSEQ: case '+': return _OP_ADD;
    case TK_MINUSEQ: case '-': return _OP_SUB;
    case TK_MULEQ: case '*': return _OP_MUL;
    case TK_DIVEQ: case '/': return _OP_DIV;
    default: return _OP_MOD;
    }
  }

  Exp Assign(Exp lhs, SQInteger op, Exp rhs) {
    switch (lhs.k) {
    case E_LOCAL: {
      if (op == TK_NEWSLOT) Error("can't 'create' a local slot");
      if (op == '=') {
        if (rhs.k == E_VALUE && IsTemp(rhs.reg) && !_fs->_instructions.empty() &&
            rhs.reg == _fs->TopTarget() && LastWrites(rhs.reg)) {
          _fs->_instructions.back()._arg0 = (unsigned char)lhs.reg;
          FreeExp(rhs);
        } else if (rhs.k == E_VALUE || rhs.k == E_LOCAL) {
          Emit(_OP_MOVE, lhs.reg, rhs.reg);
          FreeExp(rhs);
        } else {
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
    case E_OUTER: {
      if (op == TK_NEWSLOT) Error("can't 'create' a local slot");
      SQInteger r = ToTemp(rhs);
      if (op != '=') {
        SQInteger t = NewTemp();
        Emit(_OP_GETOUTER, t, lhs.reg);
        Emit(ArithOp(op), r, t, r);
        _fs->PopTarget();
      }
      Emit(_OP_SETOUTER, r, lhs.reg, r);
      return ValueIn(r);
    }
    case E_ENV: {
      SQInteger r = ToTemp(rhs);
      if (op == TK_NEWSLOT) {
        SQInteger o = NewTemp();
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
      if (key < 0) {
        key = NewTemp();
        Emit(_OP_LOAD, key, lhs.lit);
      }
      if (op != '=' && op != TK_NEWSLOT) {
        SQInteger t = NewTemp();
        Emit(_OP_GET, t, lhs.reg, key);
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

  bool LastWrites(SQInteger reg) {
    const SQInstruction &i = _fs->_instructions.back();
    switch (i.op) {
    case _OP_LOAD: case _OP_LOADINT: case _OP_LOADFLOAT: case _OP_LOADBOOL: case _OP_GET: case _OP_GETK:
    case _OP_GETENV: case _OP_GETOUTER: case _OP_ADD: case _OP_SUB: case _OP_MUL: case _OP_DIV: case _OP_MOD:
    case _OP_BITW: case _OP_CMP: case _OP_EQ: case _OP_NE: case _OP_NOT: case _OP_NEG: case _OP_BWNOT:
    case _OP_TYPEOF: case _OP_CLONE: case _OP_CLOSURE: case _OP_NEWTABLE: case _OP_NEWARRAY:
    case _OP_INSTANCEOF: case _OP_IN: case _OP_VARGC: case _OP_GETVARGV: case _OP_CALL: case _OP_MOVE:
    case _OP_RESUME:
      return i._arg0 == reg && _lastjumptarget != _fs->Pos();
    default: return false;
    }
  }
  SQInteger _lastjumptarget = -1;

  Exp LogicalOrExp() {
    Exp e = LogicalAndExp();
    while (_tok == TK_OR) {
      Lex();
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

  Exp LogicalAndExp() {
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

  Exp BinaryOp(const Exp &l, SQInteger op, SQInteger sub, Exp (Compiler::*next)()) {
    SQInteger r1 = ToAnyReg(l);
    Exp re = (this->*next)();
    SQInteger r2 = ToAnyReg(re);
    if (IsTemp(r2)) _fs->PopTarget();
    if (IsTemp(r1)) _fs->PopTarget();
    SQInteger t = NewTemp();
    Emit(op, t, r1, r2, sub);
    return ValueIn(t);
  }

  Exp BitwiseOrExp() {
    Exp e = BitwiseXorExp();
    while (_tok == '|') {
      Lex();
      e = BinaryOp(e, _OP_BITW, BW_OR, &Compiler::BitwiseXorExp);
    }
    return e;
  }
  Exp BitwiseXorExp() {
    Exp e = BitwiseAndExp();
    while (_tok == '^') {
      Lex();
      e = BinaryOp(e, _OP_BITW, BW_XOR, &Compiler::BitwiseAndExp);
    }
    return e;
  }
  Exp BitwiseAndExp() {
    Exp e = EqExp();
    while (_tok == '&') {
      Lex();
      e = BinaryOp(e, _OP_BITW, BW_AND, &Compiler::EqExp);
    }
    return e;
  }
  Exp EqExp() {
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
  Exp CompExp() {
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
  Exp ShiftExp() {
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
  Exp PlusExp() {
    Exp e = MultExp();
    for (;;) {
      switch (_tok) {
      case '+':
      case '-': {
        SQInteger op = ArithOp(_tok);
        Lex();
        e = BinaryOp(e, op, 0, &Compiler::MultExp);
        break;
      }
      default: return e;
      }
    }
  }
  Exp MultExp() {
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

  Exp Unary(SQInteger op) {
    Lex();
    Exp e = PrefixedExp();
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

  Exp IncDec(Exp e, SQInteger delta, bool postfix) {
    if (e.k == E_VALUE || e.k == E_CONST || e.k == E_VARGV) Error("can't assign expression");
    if (e.k == E_LOCAL) {
      if (postfix) {
        SQInteger t = NewTemp();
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
      Emit(_OP_MOVE, nv, old);
      Emit(_OP_INCL, nv, delta);
      Emit(_OP_SET, NO_TARGET, e.reg, key, nv);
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
    if (e.k == E_OUTER) Emit(_OP_SETOUTER, NO_TARGET, e.reg, nv);
    else Emit(_OP_SETENV, NO_TARGET, e.lit, nv);
    _fs->PopTarget();
    return ValueIn(old);
  }

  Exp PrefixedExp() {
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

  // For 'class a.b.c': the dotted name without calls
  Exp PrefixedNoCall() { return Postfix(Factor(), false); }

  // Turns e into an E_OBJECT whose object is in a temp.
  SQInteger ObjectReg(const Exp &e) {
    if (e.k == E_LOCAL) return e.reg;
    return ToTemp(e);
  }

  Exp Postfix(Exp e, bool allowcalls) {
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
          SQObjectPtr v;
          if (_table(e.cval)->Get(id, v)) {
            e.cval = v;
            break;
          }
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
        if (k.k == E_CONST && sqtype(k.cval) == OT_STRING) {
          ne.lit = _fs->GetLiteral(k.cval);
        } else {
          ne.key = ToAnyReg(k);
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

  Exp Call(const Exp &callee) {
    SQInteger f;
    if (callee.k == E_OBJECT) {
      SQInteger keyreg = callee.key;
      // function into the object's place, 'this' right above
      if (IsTemp(callee.reg)) {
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
          SQInteger k2 = NewTemp();
          Emit(_OP_MOVE, k2, keyreg);
          Emit(_OP_PREPCALL, f, k2, callee.reg, f + 1);
          goto args;
        }
        f = NewTemp();
        NewTemp();
      }
      if (keyreg >= 0) Emit(_OP_PREPCALL, f, keyreg, callee.reg, f + 1);
      else Emit(_OP_PREPCALLK, f, callee.lit, callee.reg, f + 1);
    } else {
      f = ToTemp(callee);
      SQInteger th = NewTemp();
      Emit(_OP_MOVE, th, 0);
    }
  args:
    Lex();
    SQInteger nargs = 1;
    while (_tok != ')') {
      Exp a = Expression();
      ToTemp(a);
      nargs++;
      if (_tok == ',') {
        Lex();
        if (_tok == ')') Error("expression expected, found ')'");
      } else if (_tok != ')') {
        Error("expected ')' or ','");
      }
    }
    Lex();
    Emit(_OP_CALL, f, f, f + 1, nargs);
    _fs->_top = f + 1;
    return ValueIn(f);
  }

  Exp Identifier(const SQObjectPtr &id) {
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
      return e;
    }
    e.k = E_ENV;
    e.lit = _fs->GetLiteral(id);
    return e;
  }

  Exp Const(const SQObjectPtr &v) {
    Exp e;
    e.k = E_CONST;
    e.cval = v;
    return e;
  }

  Exp Factor() {
    switch (_tok) {
    case TK_STRING_LITERAL: return Const(Expect(TK_STRING_LITERAL));
    case TK_INTEGER: return Const(Expect(TK_INTEGER));
    case TK_FLOAT: return Const(Expect(TK_FLOAT));
    case TK_NULL: Lex(); return Const(SQObjectPtr());
    case TK_TRUE: Lex(); return Const(SQObjectPtr(true));
    case TK_FALSE: Lex(); return Const(SQObjectPtr(false));
    case TK___LINE__: {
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
      if (e.k == E_CONST) return e;
      SQInteger r = ToTemp(e);
      return ValueIn(r);
    }
    case '[': {
      Lex();
      SQInteger t = NewTemp();
      SQInteger at = Emit(_OP_NEWARRAY, t, 0);
      SQInteger n = 0;
      while (_tok != ']') {
        Exp v = Expression();
        SQInteger r = ToAnyReg(v);
        Emit(_OP_APPENDARRAY, t, r);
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
      CreateFunction(SQSTR(_shared, "@lambda@"), t);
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
      if (IsTemp(cr)) _fs->PopTarget();
      if (IsTemp(pr)) _fs->PopTarget();
      SQInteger t = NewTemp();
      Emit(_OP_DELEGATE, t, pr, cr);
      return ValueIn(t);
    }
    case TK_DELETE: {
      Lex();
      Exp e = PrefixedNoCall();
      if (e.k == E_ENV) {
        SQInteger o = NewTemp();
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

  SQVM *_vm;
  SQSharedState *_shared;
  SQLexer _lex;
  SQObjectPtr _source;
  SQFuncState *_fs = nullptr;
  SQInteger _tok = 0;
  SQInteger _prevline = 1;
};

} // namespace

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
