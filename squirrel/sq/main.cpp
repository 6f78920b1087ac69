// Standalone interpreter: placeholder until the VM runs scripts.
#include "squirrel.h"

int main() { return 0; }
