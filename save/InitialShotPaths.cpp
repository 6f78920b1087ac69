/*
 * Supplies the definitions behind the constant group that the header declares.
 */
#include "save/InitialShotPaths.h"

CORV_DEFINE_CONSTANT_GROUP(InitialShotPaths, EInitialShotPath, String, char, CORV_INITIAL_SHOT_PATHS)
