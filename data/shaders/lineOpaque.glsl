// The primitive drawer's opaque batches; the keywords are line.glsli's.
#include "line.glsli"
