// A stand-in that draws nothing until the video player's shaders replace it.
#include "minimal.glsli"
