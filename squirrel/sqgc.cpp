// Cycle collector. Reference counts already free everything that is not part
// of a cycle; this finds the rest by trial deletion: for every collectable
// object, subtract the references that come from other collectable objects.
// An object whose count stays above zero is referenced from outside (a VM
// stack, a host handle, the shared state); everything reachable from such an
// object lives, and the remainder is garbage held only by cycles.
#include "sqclass.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

#include <vector>

namespace {

bool IsCollectable(const SQObject &o) {
  switch (sqtype(o)) {
  case OT_TABLE:
  case OT_ARRAY:
  case OT_USERDATA:
  case OT_CLOSURE:
  case OT_NATIVECLOSURE:
  case OT_GENERATOR:
  case OT_THREAD:
  case OT_CLASS:
  case OT_INSTANCE: return true;
  default: return false;
  }
}

SQCollectable *AsCollectable(const SQObject &o) { return static_cast<SQCollectable *>(o._unVal.pRefCounted); }

void Subtract(SQObject &o, void *) {
  if (IsCollectable(o)) AsCollectable(o)->_gcrefs--;
}

void MarkFrom(SQObject &o, void *ud) {
  if (!IsCollectable(o)) return;
  SQCollectable *c = AsCollectable(o);
  if (c->_gcmarked) return;
  c->_gcmarked = true;
  static_cast<std::vector<SQCollectable *> *>(ud)->push_back(c);
}

} // namespace

SQInteger SQSharedState::CollectGarbage(SQVM *) {
  if (_collecting) return 0;
  _collecting = true;
  for (SQCollectable *c = _gc_chain; c; c = c->_next) {
    c->_gcrefs = (SQInteger)c->_uiRef;
    c->_gcmarked = false;
  }
  for (SQCollectable *c = _gc_chain; c; c = c->_next) c->EnumChildren(Subtract, nullptr);
  // the shared state's own references count as outside references
  std::vector<SQCollectable *> work;
  for (SQCollectable *c = _gc_chain; c; c = c->_next) {
    if (c->_gcrefs > 0 && !c->_gcmarked) {
      c->_gcmarked = true;
      work.push_back(c);
    }
  }
  while (!work.empty()) {
    SQCollectable *c = work.back();
    work.pop_back();
    c->EnumChildren(MarkFrom, &work);
  }
  std::vector<SQCollectable *> garbage;
  for (SQCollectable *c = _gc_chain; c; c = c->_next)
    if (!c->_gcmarked) garbage.push_back(c);
  for (SQCollectable *c : garbage) c->_uiRef++;
  for (SQCollectable *c : garbage) c->Finalize();
  SQInteger n = (SQInteger)garbage.size();
  for (SQCollectable *c : garbage) {
    if (--c->_uiRef == 0) sq_releaseobject(c);
  }
  _collecting = false;
  return n;
}
