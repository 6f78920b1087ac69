// The primitive drawer's translucent batches; the keywords are line.glsli's.
#include "line.glsli"
