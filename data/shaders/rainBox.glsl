// A stand-in that draws nothing until the rain effect's shaders replace it.
#include "minimal.glsli"
