// The test program's own VM memory hooks: they take the place of the
// library's defaults and check that every block is resized and freed with
// the size it was given, as a pooled host allocator needs.
#include "SqAllocCounter.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {
struct Tracker {
  std::mutex m;
  std::unordered_map<void *, SQUnsignedInteger> live;
  long long mismatches = 0;
  long long allocs = 0;
};
Tracker &T() {
  static Tracker *t = new Tracker;
  return *t;
}
} // namespace

extern "C" {
void *sq_vm_malloc(SQUnsignedInteger size) {
  void *p = std::malloc(size ? size : 1);
  std::lock_guard<std::mutex> l(T().m);
  T().live[p] = size;
  T().allocs++;
  return p;
}

void *sq_vm_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger size) {
  std::lock_guard<std::mutex> l(T().m);
  if (p) {
    auto it = T().live.find(p);
    if (it == T().live.end() || it->second != oldsize) T().mismatches++;
    if (it != T().live.end()) T().live.erase(it);
  }
  void *n = std::realloc(p, size ? size : 1);
  T().live[n] = size;
  T().allocs++;
  return n;
}

void sq_vm_free(void *p, SQUnsignedInteger size) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> l(T().m);
    auto it = T().live.find(p);
    if (it == T().live.end() || it->second != size) T().mismatches++;
    if (it != T().live.end()) T().live.erase(it);
  }
  std::free(p);
}
}

SqAllocStats SqAllocSnapshot() {
  std::lock_guard<std::mutex> l(T().m);
  SqAllocStats s;
  s.liveBlocks = (long long)T().live.size();
  s.sizeMismatches = T().mismatches;
  s.totalAllocs = T().allocs;
  return s;
}
