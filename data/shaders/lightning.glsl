// A stand-in that draws nothing until the lightning entity's shaders replace it.
#include "minimal.glsli"
