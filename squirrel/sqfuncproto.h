// Function prototypes: what the compiler makes of one function body. A
// closure pairs a prototype with its outer values and default parameters.
#pragma once
#include "sqobject.h"
#include "sqopcodes.h"

enum SQOuterType { otLOCAL = 0, otOUTER = 1, otSYMBOL = 2 };

struct SQOuterVar {
  SQOuterType _type;
  SQObjectPtr _name;
  SQObjectPtr _src; // register (otLOCAL), enclosing outer index (otOUTER)
};

struct SQLocalVarInfo {
  SQObjectPtr _name;
  SQUnsignedInteger _start_op = 0;
  SQUnsignedInteger _end_op = 0;
  SQUnsignedInteger _pos = 0;
};

struct SQLineInfo {
  SQInteger _line;
  SQInteger _op;
};

struct SQFunctionProto : public SQRefCounted {
  SQObjectPtr _sourcename;
  SQObjectPtr _name;
  sqvector<SQObjectPtr> _literals;
  sqvector<SQObjectPtr> _functions; // nested prototypes
  sqvector<SQOuterVar> _outervalues;
  sqvector<SQLocalVarInfo> _localvarinfos;
  sqvector<SQLineInfo> _lineinfos;
  sqvector<SQInstruction> _instructions;
  SQInteger _nparameters = 0; // including 'this'
  SQInteger _ndefaultparams = 0;
  SQInteger _stacksize = 0;
  bool _varparams = false;
  bool _bgenerator = false;

  static SQFunctionProto *Create() { return sq_new<SQFunctionProto>(); }
  void Release() override { sq_delete(this); }
  SQInteger GetLine(const SQInstruction *curr);
  const SQChar *GetLocal(SQVM *v, SQUnsignedInteger stackbase, SQUnsignedInteger nseq, SQUnsignedInteger nop);
};
