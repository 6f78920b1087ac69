// Counts of the VM's memory blocks, kept by the test program's memory hooks.
#pragma once
#include "squirrel.h"

struct SqAllocStats {
  long long liveBlocks = 0;     // blocks allocated and not yet freed
  long long sizeMismatches = 0; // frees or resizes given a size other than the block's
  long long totalAllocs = 0;
};

SqAllocStats SqAllocSnapshot();
