// Default memory hooks on the C heap. They are weak so that a host that defines
// sq_vm_malloc/sq_vm_realloc/sq_vm_free itself (e.g. a pooled allocator that
// needs the block size) takes their place at link time.
#include "squirrel.h"

#include <cstdlib>

extern "C" {

__attribute__((weak)) void *sq_vm_malloc(SQUnsignedInteger size) { return std::malloc(size ? size : 1); }

__attribute__((weak)) void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) {
  return std::realloc(p, size ? size : 1);
}

__attribute__((weak)) void sq_vm_free(void *p, SQUnsignedInteger) { std::free(p); }

void *sq_malloc(SQUnsignedInteger size) { return sq_vm_malloc(size); }
void *sq_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize) {
  return sq_vm_realloc(p, oldsize, newsize);
}
void sq_free(void *p, SQUnsignedInteger size) { sq_vm_free(p, size); }
}
