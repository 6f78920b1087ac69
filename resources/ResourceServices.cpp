/*
 * Hands out one process-wide record, created empty on first call.
 */
#include "resources/ResourceServices.h"

SResourceServices& GetResourceServices()
{
    static SResourceServices services;
    return services;
}
