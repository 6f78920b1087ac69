// The renderer loads this shader but no pass draws with it: a minimal program.
#include "minimal.glsli"
