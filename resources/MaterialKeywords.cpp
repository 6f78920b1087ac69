/*
 * Defines the keyword group, constant-initialized from the header's text table.
 */
#include "resources/MaterialKeywords.h"

constinit TConstantGroup<EMaterialKeyword, String, char> MaterialKeywords(kMaterialKeywordTexts);
