#pragma once

// The registration list of the script symbols: one record per symbol
// {symbol, name text, next}, linked by the program's start-up list
// (globals/) in declaration order, each record at the front, so the head is
// the last symbol declared ("GetAchievementTier") and the walk runs in
// reverse declaration order down to "q_World", whose next is null. The
// script host resolves the symbols by walking this list when its machine
// starts (CScriptSymbolTable::InitList). The list never changes once linked.

#include "script/ScriptSymbol.h"

struct SScriptSymbolRecord
{
    EScriptSymbol symbol;
    const char* name;
    const SScriptSymbolRecord* next;
};

// Links every record; nothing when linked already (a host started without
// the start-up list links it itself).
void LinkScriptSymbolRecords();
// The head of the list; null before the link.
const SScriptSymbolRecord* GetScriptSymbolListHead();
