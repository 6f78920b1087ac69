// A stand-in that draws nothing until the deferred pipeline's shaders replace it.
#include "minimal.glsli"
