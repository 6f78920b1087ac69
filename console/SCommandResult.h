#pragma once

#include "core/String.h"

// What a command handler hands back besides success. The caller creates it
// with both texts empty; the handler and the dispatcher write it.
struct SCommandResult
{
    // Replaces the console's input line when not empty.
    String newInput;
    // An answer or an error text; the console prints it, every other caller
    // discards it.
    String message;
};
