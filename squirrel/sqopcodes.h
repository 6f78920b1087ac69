// Our instruction set: a register machine. Registers are stack slots relative
// to the frame base (0 = this, then parameters, locals, temporaries). Jump
// offsets in _arg1 are relative to the next instruction.
#pragma once
#include "squirrel.h"

#define SQ_OPCODES(X)                                                                                             \
  X(LOAD)        /* r[a0] = literal[a1] */                                                                        \
  X(LOADINT)     /* r[a0] = a1 */                                                                                 \
  X(LOADFLOAT)   /* r[a0] = float bits a1 */                                                                      \
  X(LOADNULLS)   /* r[a0 .. a0+a1-1] = null */                                                                    \
  X(LOADBOOL)    /* r[a0] = a1 != 0 */                                                                            \
  X(LOADROOT)    /* r[a0] = root table */                                                                         \
  X(MOVE)        /* r[a0] = r[a1] */                                                                              \
  X(GET)         /* r[a0] = r[a1][r[a2]] */                                                                       \
  X(GETK)        /* r[a0] = r[a2][literal a1] */                                                                  \
  X(GETENV)      /* r[a0] = this[literal a1], else root[literal a1] */                                            \
  X(SET)         /* r[a1][r[a2]] = r[a3]; r[a0] = r[a3] unless a0 == 0xFF */                                      \
  X(SETENV)      /* this or root [literal a1] = r[a2]; r[a0] = r[a2] unless 0xFF */                               \
  X(NEWSLOT)     /* r[a1][r[a2]] <- r[a3]; r[a0] = r[a3] unless 0xFF */                                           \
  X(NEWSLOTA)    /* class member: r[a1][r[a2]] <- r[a3], attrs r[a2-1] if a0&2, static if a0&1 */                 \
  X(DELETE)      /* r[a0] = delete r[a1][r[a2]] */                                                                \
  X(GETOUTER)    /* r[a0] = outer[a1] */                                                                          \
  X(SETOUTER)    /* outer[a1] = r[a2]; r[a0] = r[a2] unless 0xFF */                                               \
  X(CALL)        /* r[a0] = r[a1](r[a2] .. r[a2+a3-1]); a0 == 0xFF drops */                                       \
  X(TAILCALL)    /* as CALL, replacing the current frame */                                                       \
  X(PREPCALL)    /* r[a3] = r[a2]; r[a0] = r[a2][r[a1]] */                                                        \
  X(PREPCALLK)   /* r[a3] = r[a2]; r[a0] = r[a2][literal a1] */                                                   \
  X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) /* r[a0] = r[a1] op r[a2] */                                                 \
  X(BITW)        /* r[a0] = r[a1] bitop(a3) r[a2] */                                                              \
  X(CMP)         /* r[a0] = r[a1] cmp(a3) r[a2] */                                                                \
  X(EQ) X(NE)    /* r[a0] = r[a1] ==/!= r[a2] */                                                                  \
  X(AND)         /* if !r[a2] jump a1 */                                                                          \
  X(OR)          /* if r[a2] jump a1 */                                                                           \
  X(NOT) X(NEG) X(BWNOT) X(TYPEOF) X(CLONE) /* r[a0] = op r[a1] */                                               \
  X(JMP)         /* jump a1 */                                                                                    \
  X(JZ)          /* if !r[a0] jump a1 */                                                                          \
  X(JNZ)         /* if r[a0] jump a1 */                                                                           \
  X(RETURN)      /* return r[a1] if a0, else null */                                                              \
  X(YIELD)       /* yield r[a1] if a0, else null */                                                               \
  X(RESUME)      /* r[a0] = resume r[a1] */                                                                       \
  X(CLOSURE)     /* r[a0] = closure of function a1, default values in r[a2 ..] */                                 \
  X(NEWTABLE)    /* r[a0] = {} */                                                                                 \
  X(NEWARRAY)    /* r[a0] = [] with room for a1 */                                                                \
  X(APPENDARRAY) /* r[a0].append(r[a1]) */                                                                        \
  X(NEWCLASS)    /* r[a0] = class extends r[a1] (a1 < 0: none), attributes r[a2] (0xFF: none) */                 \
  X(INSTANCEOF)  /* r[a0] = r[a1] instanceof r[a2] */                                                             \
  X(IN)          /* r[a0] = r[a1] in r[a2] */                                                                     \
  X(DELEGATE)    /* r[a2].delegate = r[a1]; r[a0] = r[a2] */                                                      \
  X(GETPARENT)   /* r[a0] = parent of r[a1] */                                                                    \
  X(VARGC)       /* r[a0] = vargc */                                                                              \
  X(GETVARGV)    /* r[a0] = vargv[r[a1]] */                                                                       \
  X(TRAP)        /* push a handler: on error r[a0] = error, jump a1 */                                            \
  X(POPTRAP)     /* pop a1 handlers */                                                                            \
  X(THROW)       /* throw r[a0] */                                                                                \
  X(FOREACH)     /* r[a0] container, r[a0+1] position, r[a0+2] key, r[a0+3] value; done: jump a1 */              \
  X(INCL)        /* r[a0] += a1 (number) */                                                                       \
  X(LINE)        /* debug hook line event for line a1 (emitted with debug info on) */                             \
  X(ADDK) X(SUBK) X(MULK) /* r[a0] = r[a2] op integer a1 */                                                      \
  X(CMPK)        /* r[a0] = r[a2] cmp(a3) integer a1 */                                                           \
  X(EQK) X(NEK)  /* r[a0] = r[a2] ==/!= integer a1 */                                                             \
  X(NOP)                                                                                                          \
  /* appended after NOP so compiled streams of the same format keep their numbers */                            \
  X(GETI)        /* r[a0] = r[a2][integer a1] */                                                                  \
  X(GETROOT)     /* r[a0] = root[literal a1] */                                                                   \
  X(PREPCALLROOT) /* GETROOT a0, literal (a2 | a3 << 8), then PREPCALLK a0, literal a1, a0, a0 + 1 */         \
  X(GETIRUN)     /* GETI a0, a1, a2 and the a3 - 1 GETIs after it (a0 + k, a1 + k, a2), skipped when all run */ \
  X(JCMP)        /* CMP a0, a1, a2, a3 and the JZ on a0 after it, at once (the JZ is then skipped) */          \
  X(JCMPK)       /* CMPK a0, a1, a2, a3 and the JZ on a0 after it, at once */                                     \
  X(JEQ)         /* EQ (a3 0) or NE (a3 1) a0, a1, a2 and the JZ on a0 after it, at once */                      \
  X(JEQK)        /* EQK (a3 0) or NEK (a3 1) a0, a1, a2 and the JZ on a0 after it, at once */                    \
  X(PREPCALLENV) /* GETENV a0, a1, then MOVE a0 + 1, 0 (a call's function and 'this') */                        \
  X(RETURNI)     /* return the integer a1 (LOADINT into a register, then RETURN of it) */

enum SQOpcode {
#define SQ_OPENUM(name) _OP_##name,
  SQ_OPCODES(SQ_OPENUM)
#undef SQ_OPENUM
  _OP_COUNT
};

enum BitWiseOP { BW_AND = 0, BW_OR = 2, BW_XOR = 3, BW_SHIFTL = 4, BW_SHIFTR = 5, BW_USHIFTR = 6 };
enum CmpOP { CMP_G = 0, CMP_GE = 2, CMP_L = 3, CMP_LE = 4 };

struct SQInstruction {
  SQInt32 _arg1;
  unsigned char op;
  unsigned char _arg0;
  unsigned char _arg2;
  unsigned char _arg3;
};

#define NO_TARGET 0xFF
