// The compiler's parser: a single pass from tokens to register code.
// Statements are in sqcompiler.cpp, expressions in sqcompiler_expr.cpp.
//
// Registers: the function's locals sit at the bottom of its frame; every
// expression evaluates into temporaries above them, allocated and freed in
// stack order (NewTemp/PopTarget). An Exp says where a value is before it is
// forced into a register, so reads of locals need no copy and slots can be
// assigned to.
#pragma once
#include "sqfuncstate.h"
#include "sqlexer.h"
#include "sqobject.h"
#include "sqvm.h"

#include <string>
#include <vector>

namespace sqcompiler {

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
  SQInteger intkeyat = -1; // E_OBJECT: the LOADINT that put a constant integer key in key
  SQObjectPtr cval;   // E_CONST value
  bool named = false; // E_CONST: a const or enum member (not a literal)
};

class Compiler {
public:
  Compiler(SQVM *v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *src)
      : _vm(v), _shared(v->_sharedstate), _lex(rg, up), _source(SQSTR(_shared, src)) {}
  SQObjectPtr Run();

  SQInteger Line() const { return _lex._currentline; }
  SQInteger Column() const { return _lex._currentcolumn; }

private:
  [[noreturn]] void Error(const std::string &m) { throw CompileError{m}; }
  // Bounds the parser's recursion so deeply nested source is an error, not a
  // host stack overflow.
  struct Nest {
    Compiler &c;
    explicit Nest(Compiler &cc) : c(cc) {
      if (++c._depth > kMaxNesting) c.Error("expression or block nested too deeply");
    }
    ~Nest() { c._depth--; }
  };
  static const SQInteger kMaxNesting = 400;
  SQInteger _depth = 0;
  void Lex();

  std::string TokName(SQInteger t);
  SQObjectPtr Expect(SQInteger tok);

  bool IsEndOfStatement() { return _lex._prevtoken == '\n' || _tok == 0 || _tok == '}' || _tok == ';'; }
  void OptionalSemicolon();

  SQInteger Emit(SQInteger op, SQInteger a0 = 0, SQInteger a1 = 0, SQInteger a2 = 0, SQInteger a3 = 0);
  SQInteger NewTemp();

  bool IsTemp(SQInteger reg) { return reg >= (SQInteger)LocalsTop(); }
  SQInteger LocalsTop();

  // Releases the temporaries an expression holds, top first.
  void FreeExp(const Exp &e);
  // Ends an expression whose value goes unused: a pending slot read is still
  // performed (it may run _get or fail on a missing slot), then its
  // temporaries are released.
  void DiscardExp(Exp e);
  void DropPostfixCopy(const Exp &e);
  void LoadConst(SQInteger target, const SQObjectPtr &v);

  // Emits the read of e into target.
  void Fetch(const Exp &e, SQInteger target);

  // The value in a fresh temporary on top.
  SQInteger ToTemp(const Exp &e);
  bool CanFuseWithLast();
  bool FuseIntKeyRead(const Exp &e, SQInteger target);
  bool FuseRootRead(const Exp &e, SQInteger target);
  bool FuseRootCall(const Exp &callee, SQInteger f);
  bool FuseEnvCall(const Exp &callee, SQInteger f);

  // The value in any register (a local's own register needs no copy).
  SQInteger ToAnyReg(const Exp &e);
  Exp ValueIn(SQInteger reg);

  // ---------------- statements ----------------
  void Statement();

  struct Loop {
    std::vector<SQInteger> continues;
    SQInteger traps;
    bool isswitch;
  };
  std::vector<Loop> _loops;
  std::vector<std::vector<SQInteger>> _breaks;
  std::vector<int> _continues;

  void BeginLoop(bool isswitch = false);
  void EndLoop(SQInteger continuetarget, SQInteger breaktarget);
  SQInteger CondExpToReg();
  // The jump taken when r (a condition's register) is false.
  SQInteger EmitJumpIfFalse(SQInteger r);

  void ScopedStatement();
  void IfStatement();

  void WhileStatement();
  void DoWhileStatement();

  void ForStatement();
  void ForEachStatement();

  void SwitchStatement();
  void LocalDeclStatement();

  void ReturnStatement();
  void TryCatchStatement();

  SQObjectPtr ConstValue();
  void ConstStatement();

  void EnumStatement();
  void FunctionStatement();

  void ClassStatement();

  // class body after 'class name': extends, attributes, members; result in target
  void ClassExp(SQInteger target);

  // table slots up to the closing token, into the table in reg t
  void ParseTableSlots(SQInteger t, SQInteger closer);

  // ---------------- functions ----------------

  // Parses '(params) [: (freevars)] body' and emits the closure into target.
  void CreateFunction(const SQObjectPtr &name, SQInteger target);

  // ---------------- expressions ----------------
  Exp CommaExpr();

  // assignment level
  Exp Expression();
  SQInteger ArithOp(SQInteger tok);

  Exp Assign(Exp lhs, SQInteger op, Exp rhs);

  bool LastWrites(SQInteger reg);
  SQInteger _lastjumptarget = -1;
  Exp LogicalOrExp();

  Exp LogicalAndExp();
  Exp BinaryOp(const Exp &l, SQInteger op, SQInteger sub, Exp (Compiler::*next)());

  Exp BitwiseOrExp();
  Exp BitwiseXorExp();
  Exp BitwiseAndExp();
  Exp EqExp();
  Exp CompExp();
  Exp ShiftExp();
  Exp PlusExp();
  Exp MultExp();
  Exp Unary(SQInteger op);

  Exp IncDec(Exp e, SQInteger delta, bool postfix);
  Exp PrefixedExp();

  // For 'class a.b.c': the dotted name without calls
  Exp PrefixedNoCall() { return Postfix(Factor(), false); }

  // Turns e into an E_OBJECT whose object is in a temp.
  SQInteger ObjectReg(const Exp &e);
  Exp Postfix(Exp e, bool allowcalls);

  Exp Call(const Exp &callee);
  Exp Identifier(const SQObjectPtr &id);

  Exp Const(const SQObjectPtr &v);
  Exp Factor();

  SQVM *_vm;
  SQSharedState *_shared;
  SQLexer _lex;
  SQObjectPtr _source;
  SQFuncState *_fs = nullptr;
  SQInteger _tok = 0;
  SQInteger _prevline = 1;
};

} // namespace sqcompiler
